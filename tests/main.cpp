#include <gmock/gmock.h>
#include <wx/init.h>

#include "doubles/Watchdog.h"

// The catalogue looks texts up through wxWidgets, which must be initialised.
int main(int argc, char** argv) {
  wxInitializer wx;
  if (!wx.IsOk()) return 1;
  ::testing::InitGoogleMock(&argc, argv);
  doubles::installTestWatchdog();
  return RUN_ALL_TESTS();
}
