/*
 * Turns the crash-report program's argument list into a CrashReportRequest, or into nothing at the
 * first argument it cannot accept. One pass over the list reads each option with its value, and
 * the frames option takes everything after it. Four flags record which required values were read,
 * and they are checked at the end.
 */
#include "system/crash_report_request.h"

#include <charconv>
#include <cstdint>
#include <string_view>

namespace tsw {
namespace {

// The whole text must be one number that fits the type. In base 16 "1f" gives 31, but "0x1f" stops
// at the x and is refused. On failure `value` may already hold the digits read so far.
template <typename Number>
bool ParseNumber(std::string_view text, int base, Number& value) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, base);
  return !text.empty() && error == std::errc() && stop == end;
}

// Clock readings whose local date, in any time zone, has a year of four
// digits, as the log writes it: from 1970 to two days before the year
// 10000 begins.
constexpr std::int64_t kLatestSeconds = 253402300800 - 2 * 86400 - 1;

bool ParseSeconds(std::string_view text, std::int64_t& value) {
  return ParseNumber(text, 10, value) && value >= 0 && value <= kLatestSeconds;
}

}  // namespace

std::optional<CrashReportRequest> ParseCrashReportRequest(const std::vector<std::string>& arguments) {
  CrashReportRequest request;
  bool pid = false, code = false, date = false, time = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& option = arguments[i];
    if (option == kPrintOption) {
      request.printOnly = true;
      continue;
    }
    if (option == kFramesOption) {
      // Every remaining argument is a frame, so an option placed after this one fails as a bad
      // number. An empty list is accepted.
      for (++i; i < arguments.size(); ++i) {
        std::uint64_t frame = 0;
        if (!ParseNumber(arguments[i], 16, frame)) return std::nullopt;
        request.frames.push_back(frame);
      }
      break;
    }
    if (i + 1 >= arguments.size()) return std::nullopt;
    // The next argument is taken as the value even if it looks like an option.
    const std::string& value = arguments[++i];
    bool parsed = true;
    if (option == kOwnOption)
      request.ownSourceFolders.push_back(value);
    else if (option == kReleaseOption)
      parsed = ParseNumber(value, 10, request.releaseFd) && request.releaseFd >= 0;
    else if (option == kPidOption)
      parsed = pid = ParseNumber(value, 10, request.pid);
    else if (option == kCodeOption)
      parsed = code = ParseNumber(value, 16, request.code);
    else if (option == kDateOption)
      parsed = date = ParseSeconds(value, request.dateSeconds);
    else if (option == kTimeOption)
      parsed = time = ParseSeconds(value, request.timeSeconds);
    else
      return std::nullopt;
    if (!parsed) return std::nullopt;
  }
  // Folders, release descriptor, print option and frames may be absent; these four may not.
  if (!pid || !code || !date || !time) return std::nullopt;
  return request;
}

}  // namespace tsw
