#pragma once

#include <string>

namespace tsw {

// Whether the environment names a display for windows: DISPLAY,
// WAYLAND_DISPLAY or QT_QPA_PLATFORM set and not empty.
bool GraphicalDisplayNamed();

// Makes `folder` the working folder of the process, against which relative
// paths are taken. False when it cannot; the working folder is then as it was.
bool ChangeWorkingFolder(const std::string& folder);

}  // namespace tsw
