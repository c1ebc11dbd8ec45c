#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tsw {

// Saves `bytes` at `path` so that a reader (or a crash) never sees a half
// written file: the data goes to a temporary file next to the target, is
// flushed to disk, and only then renamed over the target.
//
// A new file gets the permissions an ordinary open() would give it
// (0666 minus the umask); a file that is replaced keeps its permission bits.
// When `path` is a symbolic link the file it points to is replaced and the
// link is kept. A target that exists but is not a regular file (a folder, a
// device) is refused.
//
// Returns false on any failure; the temporary file is then removed and
// whatever was at `path` before is left exactly as it was.
bool WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes);
bool WriteFileAtomically(const std::string& path, std::string_view text);

}  // namespace tsw
