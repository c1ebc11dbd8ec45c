// Which window system the programs ask the toolkit for, and where the
// programs may place their windows themselves.
#include <gtest/gtest.h>

#include "private_x_server.h"
#include "system/window_platform.h"

namespace tsw::test {
namespace {

TEST(WindowPlatform, AnXServerIsPreferredUnlessTheUserChoseAPlatform) {
  const struct {
    WindowSystemNames names;
    const char* platforms;
  } cases[] = {
      // A Wayland desktop with XWayland: X11, falling back to Wayland.
      {{"", ":0", "wayland-0"}, "xcb;wayland"},
      {{"", ":1", ""}, "xcb"},
      // Wayland alone: the toolkit starts natively.
      {{"", "", "wayland-0"}, ""},
      // The user's choice stands, whatever else is set.
      {{"wayland", ":0", "wayland-0"}, ""},
      {{"offscreen", ":0", ""}, ""},
      {{"", "", ""}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.names.qtPlatform + " | " + c.names.display + " | " + c.names.waylandDisplay);
    EXPECT_EQ(PreferredWindowPlatforms(c.names), c.platforms);
  }
}

TEST(WindowPlatform, NamesComeFromTheEnvironment) {
  ScopedEnvironment platform("QT_QPA_PLATFORM", nullptr), display("DISPLAY", ":7"),
      wayland("WAYLAND_DISPLAY", "wayland-3");
  const WindowSystemNames names = WindowSystemNamesOfEnvironment();
  EXPECT_EQ(names.qtPlatform, "");
  EXPECT_EQ(names.display, ":7");
  EXPECT_EQ(names.waylandDisplay, "wayland-3");
}

TEST(WindowPlatform, OnlyNativeWaylandKeepsThePlacingToItself) {
  for (const char* name : {"xcb", "offscreen", "minimal"}) EXPECT_TRUE(PlatformPlacesWindows(name)) << name;
  for (const char* name : {"wayland", "wayland-egl"}) EXPECT_FALSE(PlatformPlacesWindows(name)) << name;
}

}  // namespace
}  // namespace tsw::test
