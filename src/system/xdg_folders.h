#pragma once

#include <string>

namespace tsw {

// A base folder of the XDG layout: the absolute path in `variable`, else
// $HOME/`underHome`; empty when neither is known.
std::string XdgBaseFolder(const char* variable, const char* underHome);

// The base of the per-user settings folders: $XDG_CONFIG_HOME, or
// $HOME/.config; empty when neither is known.
std::string PerUserConfigBase();

// The program's own folder for files it can make again (the font matches of
// the renderer): under $XDG_CACHE_HOME, or $HOME/.cache; empty when neither
// is known.
std::string ProgramCacheFolder();

// The user's own effect catalogs (Glows, Scanlines, Highlights folders in
// the shipped catalogs' format): under $XDG_DATA_HOME, or
// $HOME/.local/share; empty when neither is known.
std::string UserEffectsFolder();

}  // namespace tsw
