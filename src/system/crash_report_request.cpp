#include "system/crash_report_request.h"

#include <charconv>
#include <string_view>

namespace tsw {
namespace {

template <typename Number>
bool ParseNumber(std::string_view text, int base, Number& value) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, base);
  return !text.empty() && error == std::errc() && stop == end;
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
      for (++i; i < arguments.size(); ++i) {
        std::uint64_t frame = 0;
        if (!ParseNumber(arguments[i], 16, frame)) return std::nullopt;
        request.frames.push_back(frame);
      }
      break;
    }
    if (i + 1 >= arguments.size()) return std::nullopt;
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
      parsed = date = ParseNumber(value, 10, request.dateSeconds);
    else if (option == kTimeOption)
      parsed = time = ParseNumber(value, 10, request.timeSeconds);
    else
      return std::nullopt;
    if (!parsed) return std::nullopt;
  }
  if (!pid || !code || !date || !time) return std::nullopt;
  return request;
}

}  // namespace tsw
