#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tsw {

enum class FileReadStatus {
  Ok,
  CannotOpen,      // missing, no permission, or a read failed
  NotRegularFile,  // a folder, FIFO, socket or device
  TooLarge,        // more bytes than the caller accepts
};

struct FileReadResult {
  FileReadStatus status = FileReadStatus::CannotOpen;
  std::vector<std::uint8_t> bytes;
};

// Reads a whole file, but only a regular one: a FIFO would block the program
// forever and a device can be endless, so anything else is refused before a
// byte is read, and opening never waits for a writer. At most `maxBytes` are
// read; a file that is (or grows) larger is refused. The path is UTF-8.
FileReadResult ReadRegularFile(const std::string& path, std::uint64_t maxBytes);

// The size of the regular file at `path`, links followed; nothing when there
// is nothing at `path` or something other than a regular file.
std::optional<std::uint64_t> RegularFileSize(const std::string& path);

// Whether there is anything at `path` (a file, a folder...), links followed.
bool PathExists(const std::string& path);

}  // namespace tsw
