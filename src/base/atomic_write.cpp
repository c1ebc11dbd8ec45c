#include "base/atomic_write.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>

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

struct Target {
  std::filesystem::path path;    // the file to replace, links resolved
  std::filesystem::path folder;  // where its temporary files go
  bool exists = false;
  struct stat info {};           // when it exists
};

std::optional<Target> ResolveTarget(const std::string& path) {
  if (path.empty()) return std::nullopt;
  namespace fs = std::filesystem;
  Target target;
  target.path = path;
  struct stat linkInfo {};
  if (::lstat(target.path.c_str(), &linkInfo) == 0 && S_ISLNK(linkInfo.st_mode)) {
    // Renaming over the link would turn it into a plain file and leave the
    // real picture stale; write where the link points instead. A dangling
    // link has nothing to protect, so it is simply replaced.
    std::error_code ec;
    const fs::path resolved = fs::canonical(target.path, ec);
    if (!ec) target.path = resolved;
  }
  if (::stat(target.path.c_str(), &target.info) == 0) {
    // rename() would happily replace a device node or an empty folder.
    if (!S_ISREG(target.info.st_mode)) return std::nullopt;
    target.exists = true;
  } else if (errno != ENOENT) {
    return std::nullopt;
  }
  // Same folder as the target so that rename() never crosses file systems.
  target.folder = target.path.parent_path();
  if (target.folder.empty()) target.folder = ".";
  return target;
}

constexpr std::string_view kTempMarker = ".tsw-save-";
constexpr std::size_t kTempRandomLength = 6;  // the XXXXXX of mkstemp

// What the names of a target's temporary files start with: hidden, and
// telling whose they are. A very long name is shortened to fit NAME_MAX.
std::string TempPrefix(const Target& target) {
  std::string name = target.path.filename().string();
  const std::size_t room = NAME_MAX - 1 - kTempMarker.size() - kTempRandomLength;
  if (name.size() > room) name.resize(room);
  return "." + name + std::string(kTempMarker);
}

bool IsTempName(std::string_view name, std::string_view prefix) {
  if (name.size() != prefix.size() + kTempRandomLength || name.substr(0, prefix.size()) != prefix) return false;
  for (const char c : name.substr(prefix.size()))
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

// Creates a temporary file for `target` and returns its descriptor, or -1.
int CreateTemp(const Target& target, std::string& tempPath) {
  tempPath = (target.folder / (TempPrefix(target) + std::string(kTempRandomLength, 'X'))).string();
  return ::mkostemp(tempPath.data(), O_CLOEXEC);
}

std::string RandomLetters() {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char random[kTempRandomLength] = {};
  if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    // Only the names' clashes depend on it; linkat refuses a name in use.
    struct timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    for (std::size_t i = 0; i < sizeof random; ++i) random[i] ^= static_cast<unsigned char>(now.tv_nsec >> (4 * i));
  }
  std::string letters;
  for (const unsigned char byte : random) letters += kLetters[byte % (sizeof kLetters - 1)];
  return letters;
}

// A temporary file for a save, locked before its name appears in the
// folder, so that another save's clean-up (RemoveStaleTemps) can never take
// it: the file is made without a name, locked, and then given one.
int CreateLockedTempWithoutGap(const Target& target, std::string& tempPath) {
  const int fd = ::open(target.folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 16; ++attempt) {
      tempPath = (target.folder / (TempPrefix(target) + RandomLetters())).string();
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, tempPath.c_str(), AT_SYMLINK_FOLLOW) == 0) return fd;
      if (errno != EEXIST) break;
    }
  }
  ::close(fd);
  return -1;
}

// A locked temporary file for a save; -1 when none can be made. Where the
// file system cannot make a file without a name, the lock follows the
// making; a clean-up that took the file in between has removed it or is
// about to, so another is made.
int CreateLockedTemp(const Target& target, std::string& tempPath) {
  const int born = CreateLockedTempWithoutGap(target, tempPath);
  if (born >= 0) return born;
  for (int attempt = 0; attempt < 16; ++attempt) {
    const int fd = CreateTemp(target, tempPath);
    if (fd < 0) return -1;
    struct stat info {};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &info) == 0 && info.st_nlink > 0) return fd;
    ::close(fd);
  }
  return -1;
}

bool Earlier(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// Removes what saves to the same target left behind when they were killed
// before their rename: regular files named exactly like our temporary files,
// last written before this save began. A save still running holds a lock on
// its temporary file, taken before the file had its name, and is left
// alone; a killed one no longer does. Links are never followed.
template <typename IsTemp>
void RemoveTempsIn(const std::filesystem::path& folder, const struct timespec& saveStart, IsTemp isTemp) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  const int dirFd = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    if (!isTemp(std::string_view(entry->d_name))) continue;
    struct stat info {};
    if (::fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) continue;
    if (!Earlier(info.st_mtim, saveStart)) continue;
    const int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat opened {};
    if (::fstat(fd, &opened) == 0 && opened.st_dev == info.st_dev && opened.st_ino == info.st_ino &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0)
      ::unlinkat(dirFd, entry->d_name, 0);
    ::close(fd);
  }
  ::closedir(dir);
}

void RemoveStaleTemps(const Target& target, std::string_view ownName, const struct timespec& saveStart) {
  const std::string prefix = TempPrefix(target);
  RemoveTempsIn(target.folder, saveStart,
                [&](std::string_view name) { return name != ownName && IsTempName(name, prefix); });
}

// Opens the existing target for a rewrite in place; -1 when it cannot be
// written. Opening neither creates nor truncates.
int OpenForRewrite(const Target& target) {
  const int fd = ::open(target.path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The plain way of saving, for files that a temporary file cannot replace.
// Space is reserved first, so that a full disk usually fails the save before
// the old content is touched. Takes over `fd`.
bool RewriteInPlace(int fd, std::span<const std::uint8_t> bytes, bool sync) {
  bool ok = true;
  if (!bytes.empty() &&
      ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes.size())) != 0)
    ok = errno != ENOSPC && errno != EDQUOT && errno != EFBIG;  // else the file system cannot reserve
  ok = ok && WriteAll(fd, bytes.data(), bytes.size());  // fd is at offset 0
  ok = ok && ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0;
  ok = ok && (!sync || ::fsync(fd) == 0);
  ok = (::close(fd) == 0) && ok;
  return ok;
}

bool RewriteInPlace(const Target& target, std::span<const std::uint8_t> bytes, bool sync) {
  const int fd = OpenForRewrite(target);
  return fd >= 0 && RewriteInPlace(fd, bytes, sync);
}

// `sync`: flush the file and its folder, and clear the target's leftovers.
bool SaveAtomically(const std::string& path, std::span<const std::uint8_t> bytes, bool sync) {
  const std::optional<Target> target = ResolveTarget(path);
  if (!target) return false;
  // Renaming a new file over one name of several would split them apart.
  if (target->exists && target->info.st_nlink > 1) return RewriteInPlace(*target, bytes, sync);

  std::string tempName;
  // Locked, which marks the file as in use (see RemoveStaleTemps) until it
  // has been renamed.
  const int fd = CreateLockedTemp(*target, tempName);
  // Writing the file may be allowed where creating one in its folder is not.
  if (fd < 0) return target->exists && RewriteInPlace(*target, bytes, sync);
  // The second descriptor holds the lock past the checked close().
  const int lockHolder = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  const auto discardTemp = [&] {
    ::close(fd);
    ::unlink(tempName.c_str());
    if (lockHolder >= 0) ::close(lockHolder);
  };

  // The temporary file's own time stamp marks the start of this save, in the
  // file system's clock.
  struct stat tempInfo {};
  if (::fstat(fd, &tempInfo) != 0) {
    discardTemp();
    return false;
  }
  if (sync) RemoveStaleTemps(*target, std::filesystem::path(tempName).filename().string(), tempInfo.st_mtim);

  mode_t mode = 0666 & ~CurrentUmask();
  if (target->exists) {
    mode = target->info.st_mode & 0777;
    const bool sameOwner = tempInfo.st_uid == target->info.st_uid && tempInfo.st_gid == target->info.st_gid;
    if (!sameOwner && ::fchown(fd, target->info.st_uid, target->info.st_gid) != 0) {
      // Only the superuser may give a file away; rewriting it keeps its
      // owner. A file that may not be written is still replaced, under our
      // name, as the folder allows.
      const int inPlace = OpenForRewrite(*target);
      if (inPlace >= 0) {
        discardTemp();
        return RewriteInPlace(inPlace, bytes, sync);
      }
    }
  }

  // mkstemp creates 0600; a picture saved by the user should be as readable
  // as anything else they save.
  bool ok = ::fchmod(fd, mode) == 0;
  ok = ok && WriteAll(fd, bytes.data(), bytes.size());
  ok = ok && (!sync || ::fsync(fd) == 0);
  // close() can report a delayed write error (NFS, quota); it must be heard.
  ok = (::close(fd) == 0) && ok;
  ok = ok && ::rename(tempName.c_str(), target->path.c_str()) == 0;
  if (!ok) ::unlink(tempName.c_str());
  if (lockHolder >= 0) ::close(lockHolder);
  if (!ok) return false;
  if (sync) SyncFolder(target->folder);
  return true;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes) {
  return SaveAtomically(path, bytes, true);
}

bool WriteFileAtomicallyUnsynced(const std::string& path, std::span<const std::uint8_t> bytes) {
  return SaveAtomically(path, bytes, false);
}

void RemoveLeftoverTemps(const std::string& folder) {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  RemoveTempsIn(folder.empty() ? std::filesystem::path(".") : std::filesystem::path(folder), now,
                [](std::string_view name) {
                  // ".<name>.tsw-save-XXXXXX", <name> at least one character
                  const std::size_t marker = name.size() - std::min(name.size(), kTempMarker.size() + kTempRandomLength);
                  return name.size() > 1 + kTempMarker.size() + kTempRandomLength && name[0] == '.' &&
                         IsTempName(name.substr(marker), kTempMarker);
                });
}

bool WriteFileAtomically(const std::string& path, std::string_view text) {
  return WriteFileAtomically(
      path, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

bool CanWriteFile(const std::string& path) {
  const std::optional<Target> target = ResolveTarget(path);
  if (!target) return false;
  if (target->exists) {
    // A save may rewrite it in place where no temporary file can be made, so
    // being allowed to write it is enough.
    const int fd = OpenForRewrite(*target);
    if (fd < 0) return false;
    ::close(fd);
    return true;
  }
  // A new file arrives by renaming a temporary file: try making one.
  std::string tempName;
  const int fd = CreateTemp(*target, tempName);
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(tempName.c_str());
  return true;
}

}  // namespace tsw
