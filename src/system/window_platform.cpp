/*
 * Reads the environment's window system names and turns them into a start-up platform list,
 * working on strings alone.
 */
#include "system/window_platform.h"

#include <cstdlib>

namespace tsw {

WindowSystemNames WindowSystemNamesOfEnvironment() {
  const auto value = [](const char* name) {
    const char* text = std::getenv(name);
    // std::string must not be built from a null pointer, so an unset variable becomes empty text.
    return std::string(text != nullptr ? text : "");
  };
  return {value("QT_QPA_PLATFORM"), value("DISPLAY"), value("WAYLAND_DISPLAY")};
}

std::string PreferredWindowPlatforms(const WindowSystemNames& names) {
  if (!names.qtPlatform.empty() || names.display.empty()) return {};
  return names.waylandDisplay.empty() ? "xcb" : "xcb;wayland";
}

bool PlatformPlacesWindows(std::string_view platformName) { return !platformName.starts_with("wayland"); }

}  // namespace tsw
