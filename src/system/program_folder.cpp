#include "system/program_folder.h"

#include <filesystem>

namespace tsw {

std::string ExecutableFolder() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return {};
  std::string folder = exe.parent_path().string();
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace tsw

#include <cstdlib>

namespace tsw {

std::string XdgBaseFolder(const char* variable, const char* underHome) {
  const char* xdg = std::getenv(variable);
  if (xdg != nullptr && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return std::string(home) + "/" + underHome;
  return {};
}

std::string PerUserConfigBase() { return XdgBaseFolder("XDG_CONFIG_HOME", ".config"); }

}  // namespace tsw
