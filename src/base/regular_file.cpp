#include "base/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace tsw {
namespace {

struct FileDescriptor {
  int fd = -1;
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

FileReadResult ReadRegularFile(const std::string& path, std::uint64_t maxBytes) {
  FileReadResult result;
  // Looked at before opening too: opening some devices already does something.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return result;
  if (!S_ISREG(info.st_mode)) {
    result.status = FileReadStatus::NotRegularFile;
    return result;
  }
  FileDescriptor file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
  if (file.fd < 0) return result;
  // The name may have been swapped for something else in between.
  if (::fstat(file.fd, &info) != 0) return result;
  if (!S_ISREG(info.st_mode)) {
    result.status = FileReadStatus::NotRegularFile;
    return result;
  }
  if (static_cast<std::uint64_t>(info.st_size) > maxBytes) {
    result.status = FileReadStatus::TooLarge;
    return result;
  }
  std::vector<std::uint8_t>& bytes = result.bytes;
  bytes.resize(static_cast<std::size_t>(info.st_size));
  std::size_t used = 0;
  while (true) {
    if (used == bytes.size()) {
      // All the size fstat gave is in. The end is nearly always here: find
      // out with a small read before making room for a file that grew.
      std::uint8_t probe[512];
      const ssize_t extra = ::read(file.fd, probe, sizeof probe);
      if (extra == 0) break;
      if (extra < 0 && errno == EINTR) continue;
      if (extra < 0 || bytes.size() + static_cast<std::uint64_t>(extra) > maxBytes) {
        result.status = extra < 0 ? FileReadStatus::CannotOpen : FileReadStatus::TooLarge;
        result.bytes.clear();
        return result;
      }
      bytes.insert(bytes.end(), probe, probe + extra);
      used = bytes.size();
      // The file grew since fstat; keep reading, within the limit.
      bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(maxBytes, bytes.size() + 65536)));
      if (used == bytes.size()) continue;
    }
    const ssize_t n = ::read(file.fd, bytes.data() + used, bytes.size() - used);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      result.bytes.clear();
      return result;
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  bytes.resize(used);
  result.status = FileReadStatus::Ok;
  return result;
}

std::optional<std::uint64_t> RegularFileSize(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

bool PathExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

}  // namespace tsw
