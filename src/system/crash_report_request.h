#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tsw {

// What the crashed program hands to the crash-report program, on its command
// line (the crashed program cannot allocate or format freely, and a command
// line needs neither a pipe nor a file):
//   [--print] [--own FOLDER]... [--release FD] --pid N --code HEX --date SECONDS
//   --time SECONDS --frames HEX...
// Numbers are written without prefixes; the frames come last.
struct CrashReportRequest {
  bool printOnly = false;                     // print the log on stdout instead of showing it
  std::vector<std::string> ownSourceFolders;  // source files below these are our modules
  // The crashed process waits for a byte or the end of this descriptor
  // before it ends; none: it waits for the report program to end.
  int releaseFd = -1;
  long pid = 0;                               // the crashed process, still alive and waiting
  std::uint32_t code = 0;                     // exception code of the failure
  std::int64_t dateSeconds = 0;               // two readings of the clock, the date first
  std::int64_t timeSeconds = 0;
  // The faulting instruction first, then the return addresses of its callers
  // outwards, each address once (a deep recursion repeats a few).
  std::vector<std::uint64_t> frames;
};

inline constexpr const char* kPrintOption = "--print";
inline constexpr const char* kOwnOption = "--own";
inline constexpr const char* kReleaseOption = "--release";
inline constexpr const char* kPidOption = "--pid";
inline constexpr const char* kCodeOption = "--code";
inline constexpr const char* kDateOption = "--date";
inline constexpr const char* kTimeOption = "--time";
inline constexpr const char* kFramesOption = "--frames";

// The arguments after the program's name; nothing when one is missing,
// unknown or not a number, or when a clock reading lies outside the years
// 1970 to 9999.
std::optional<CrashReportRequest> ParseCrashReportRequest(const std::vector<std::string>& arguments);

}  // namespace tsw
