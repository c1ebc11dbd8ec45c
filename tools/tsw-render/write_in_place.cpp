#include "write_in_place.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/atomic_write.h"

namespace tsw {

bool WriteFileInPlace(const std::string& path, std::span<const std::uint8_t> bytes) {
  // Not truncated on opening: a FIFO or device named by mistake is seen for
  // what it is before anything happens to it. Not created either: with no
  // file there, nothing holds one open, and a new file is saved the ordinary
  // way, which also replaces a link that leads nowhere instead of making a
  // file wherever it points.
  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT && WriteFileAtomically(path, bytes);
  struct stat info {};
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::ftruncate(fd, 0) == 0;
  std::size_t done = 0;
  while (ok && done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  return ::close(fd) == 0 && ok;
}

}  // namespace tsw
