#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace tsw {

// Where the failure happened in our own code: the source file as it was
// recorded when the program was built, and the line. Empty and 0 when no
// frame of ours was found.
struct CrashLocation {
  std::string module;
  unsigned line = 0;
};

// The text the crash log gives for an exception code; "Unknown error code"
// for a code it does not know.
std::string_view ErrorDescription(std::uint32_t code);

// The system's name in the crash log. The names only tell Windows versions
// apart, so every other system has the catch-all name.
std::string_view OperatingSystemName();

// "yyyy/mm/dd" and "hh:mm:ss" (hours 0 to 23), each part with leading zeros.
std::string LogDate(const std::tm& local);
std::string LogTime(const std::tm& local);

// What the crash log is made of. The date and the time come from two
// separate readings of the local clock, the date first.
struct CrashLogFacts {
  std::tm dateReading{};
  std::tm timeReading{};
  std::uint32_t code = 0;
  CrashLocation location;
};

// The six lines of the crash log, each ended by CR LF, the last one too.
std::string BuildCrashLog(const CrashLogFacts& facts);

}  // namespace tsw
