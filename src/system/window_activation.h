#pragma once

#include <string>

namespace tsw {

// Looks through the desktop's top-level windows from the topmost down for a
// visible one whose title contains `title`, letter case ignored; a minimised
// window counts as visible. The first found is shown, restored when it is
// minimised or maximised, and brought to the front. False when none was found,
// and always on a desktop without X11 (Wayland clients, no display).
bool ActivateWindowByTitle(const std::string& title);

}  // namespace tsw
