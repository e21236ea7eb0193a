// The application object: version data, automatic quit, its events.

#include <gmock/gmock.h>

#include "gui/GuiSupport.h"

using ::testing::ElementsAre;

TEST(AppObject, CarriesItsVersionData) {
  const VersionData& v = wxGetApp().versionData();
  EXPECT_EQ(v.majorVersion, 4);
  EXPECT_EQ(v.minorVersion, 0);
  EXPECT_EQ(v.bugVersion, 0);
  EXPECT_EQ(v.nonReleaseVersion, 0);
  EXPECT_EQ(v.stageCode, 3);
  EXPECT_THAT(v.longVersion, ::testing::HasSubstr("Ostrel Software"));
  EXPECT_EQ(v.shortVersion, "4.0.0");
  EXPECT_EQ(v.packageInfo, "");
}

TEST(AppObject, OpeningSwitchesAutomaticQuitOn) {
  TestApp& app = wxGetApp();
  EXPECT_TRUE(app.GetExitOnFrameDelete());  // start-up ran Opening already
  // Only handlers the application defines count as implemented: Opening does, Close does not.
  EXPECT_TRUE(App::IsEventImplemented("Opening"));
  EXPECT_FALSE(App::IsEventImplemented("Close"));
}

TEST(AppObject, AnOpeningErrorIsLoggedOnceAndDropped) {
  TestApp& app = wxGetApp();
  app.log.lines.clear();
  // SetAllowAutoQuit throws code 9 while this is set, and Opening must catch it, log it once under
  // its own name and not rethrow; resetting right after keeps later tests unaffected.
  app.refuseAutoQuit = true;
  app.Event_Opening();
  app.refuseAutoQuit = false;
  EXPECT_THAT(app.log.lines, ElementsAre("App.Opening Error (9): auto quit refused"));
}
