/*
 * Reads the /proc/self/exe link to learn where the running program lies; a failed read ends in an
 * empty string, not an exception.
 */
#include "system/program_folder.h"

#include <sys/stat.h>

#include <filesystem>
#include <string_view>

namespace tsw {

std::string ExecutableFolder() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return {};
  std::string folder = exe.parent_path().string();
  // For a program directly in "/" the parent is already "/", so no second slash is added.
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

std::string ProgramPath() {
  std::error_code ec;
  return InstalledProgramPath(std::filesystem::read_symlink("/proc/self/exe", ec).string());
}

std::string InstalledProgramPath(const std::string& linkText) {
  constexpr std::string_view kGone = " (deleted)";
  struct stat info {};
  // A program whose own name ends that way, still in place, keeps it.
  if (!linkText.ends_with(kGone) || ::lstat(linkText.c_str(), &info) == 0) return linkText;
  // "/opt/tsw (deleted)" becomes "/opt/tsw" when lstat finds nothing at the longer path.
  return linkText.substr(0, linkText.size() - kGone.size());
}

}  // namespace tsw
