#pragma once

#include <string>
#include <string_view>

namespace tsw {

// What names the window systems in the environment; an empty value counts
// as unset.
struct WindowSystemNames {
  std::string qtPlatform;      // QT_QPA_PLATFORM, the user's own choice
  std::string display;         // DISPLAY: an X server, XWayland too
  std::string waylandDisplay;  // WAYLAND_DISPLAY: a Wayland compositor
};

// The names in this process's environment.
WindowSystemNames WindowSystemNamesOfEnvironment();

// The toolkit platforms to ask for at start-up, most wanted first and
// separated by ';'; empty to leave the choice to the toolkit. Where an X
// server is named the program runs on X11, XWayland on a Wayland desktop:
// only X11 lets a program place its windows and find the desktop's other
// windows. Wayland stays the fallback when the X server cannot be reached.
// With Wayland alone the toolkit starts natively; a platform the user chose
// is never overridden.
std::string PreferredWindowPlatforms(const WindowSystemNames& names);

// Whether windows on the toolkit platform of that name go where the program
// puts them: not on native Wayland, where the compositor alone places
// windows and decides which one is in front.
bool PlatformPlacesWindows(std::string_view platformName);

}  // namespace tsw
