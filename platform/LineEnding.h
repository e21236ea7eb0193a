/*
 * The line ending for text: CRLF on Windows, LF elsewhere.
 */
#pragma once

namespace platform {

#ifdef _WIN32
inline constexpr const char* kLineEnding = "\r\n";
#else
inline constexpr const char* kLineEnding = "\n";
#endif

}  // namespace platform
