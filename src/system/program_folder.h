#pragma once

#include <string>

namespace tsw {

// The folder that holds the running executable, ending in "/". The effect
// catalogs and a portable "Config.ini" live there. Empty when the system
// cannot say.
std::string ExecutableFolder();

}  // namespace tsw
