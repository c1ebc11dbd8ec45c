#include "storage/atomic_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

namespace tsw {
namespace {

// umask() can only be read by setting it, which races with other threads
// creating files; the kernel publishes it in /proc, so ask there first.
mode_t CurrentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) {
      try {
        return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8) & 0777);
      } catch (...) {
        break;
      }
    }
  }
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;  // would loop forever otherwise
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The rename itself lives in the folder's entry list; without this a power
// cut right after saving can bring the old file back. Best effort: the new
// file is already in place, so a failure here is not a failed save.
void SyncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

bool WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes) {
  if (path.empty()) return false;
  namespace fs = std::filesystem;

  fs::path target(path);
  struct stat linkInfo {};
  if (::lstat(target.c_str(), &linkInfo) == 0 && S_ISLNK(linkInfo.st_mode)) {
    // Renaming over the link would turn it into a plain file and leave the
    // real picture stale; write where the link points instead. A dangling
    // link has nothing to protect, so it is simply replaced.
    std::error_code ec;
    const fs::path resolved = fs::canonical(target, ec);
    if (!ec) target = resolved;
  }

  mode_t mode = 0666 & ~CurrentUmask();
  struct stat targetInfo {};
  if (::stat(target.c_str(), &targetInfo) == 0) {
    // rename() would happily replace a device node or an empty folder.
    if (!S_ISREG(targetInfo.st_mode)) return false;
    mode = targetInfo.st_mode & 0777;
  } else if (errno != ENOENT) {
    return false;
  }

  // Same folder as the target so that rename() never crosses file systems.
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  std::string pattern = target.string() + ".tmp-XXXXXX";
  if (target.filename().string().size() + 11 > NAME_MAX) pattern = (folder / ".tsw.tmp-XXXXXX").string();

  std::vector<char> tempName(pattern.begin(), pattern.end());
  tempName.push_back('\0');
  const int fd = ::mkostemp(tempName.data(), O_CLOEXEC);
  if (fd < 0) return false;

  // mkstemp creates 0600; a picture saved by the user should be as readable
  // as anything else they save.
  bool ok = ::fchmod(fd, mode) == 0;
  ok = ok && WriteAll(fd, bytes.data(), bytes.size());
  ok = ok && ::fsync(fd) == 0;
  // close() can report a delayed write error (NFS, quota); it must be heard.
  ok = (::close(fd) == 0) && ok;
  ok = ok && ::rename(tempName.data(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(tempName.data());
    return false;
  }
  SyncFolder(folder);
  return true;
}

bool WriteFileAtomically(const std::string& path, std::string_view text) {
  return WriteFileAtomically(
      path, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace tsw
