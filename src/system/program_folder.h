#pragma once

#include <string>

namespace tsw {

// The folder that holds the running executable, ending in "/". The effect
// catalogs and a portable "Config.ini" live there. Empty when the system
// cannot say.
std::string ExecutableFolder();

}  // namespace tsw

namespace tsw {

// A base folder of the XDG layout: the absolute path in `variable`, else
// $HOME/`underHome`; empty when neither is known.
std::string XdgBaseFolder(const char* variable, const char* underHome);

// The base of the per-user settings folders: $XDG_CONFIG_HOME, or
// $HOME/.config; empty when neither is known.
std::string PerUserConfigBase();

}  // namespace tsw
