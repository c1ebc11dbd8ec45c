/*
 * Builds per-user folder paths from environment variables as text only, without creating or
 * checking a folder.
 */
#include "system/xdg_folders.h"

#include <cstdlib>

namespace tsw {

std::string XdgBaseFolder(const char* variable, const char* underHome) {
  const char* xdg = std::getenv(variable);
  // A relative value such as "cache" is passed over like an unset one.
  if (xdg != nullptr && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return std::string(home) + "/" + underHome;
  return {};
}

std::string PerUserConfigBase() { return XdgBaseFolder("XDG_CONFIG_HOME", ".config"); }

namespace {

std::string ProgramFolderUnder(const char* variable, const char* underHome) {
  const std::string base = XdgBaseFolder(variable, underHome);
  // An empty base must stay empty, or the result would be a path from the file system's root.
  return base.empty() ? base : base + "/Tandrel/Tandrel Stripewright";
}

}  // namespace

std::string ProgramCacheFolder() { return ProgramFolderUnder("XDG_CACHE_HOME", ".cache"); }

std::string UserEffectsFolder() { return ProgramFolderUnder("XDG_DATA_HOME", ".local/share"); }

}  // namespace tsw
