#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tsw {

// Saves `bytes` at `path` so that a reader (or a crash) never sees a half
// written file: the data goes to a temporary file next to the target, is
// flushed to disk, and only then renamed over the target. Nothing appears at
// `path` before the whole content is in place.
//
// The temporary files are hidden and named after the target,
// ".<name>.tsw-save-XXXXXX"; one left behind by a save that was killed is
// removed by the next save to the same target. Saves of one target may run
// at the same time, in threads or processes: none takes another's file.
//
// A new file gets the permissions an ordinary open() would give it
// (0666 minus the umask); a file that is replaced keeps its permission bits,
// its owner and its group. When `path` is a symbolic link the file it points
// to is replaced and the link is kept; a link that leads nowhere is replaced
// by the new file, so nothing is created at a place the caller never named. A target that exists but is not a
// regular file (a folder, a device) is refused.
//
// A temporary file cannot stand in for every file: when none can be made in
// the folder (the user may write the file but not the folder), when the file
// has further hard links, or when its owner cannot be passed on, the file is
// rewritten in place instead, as a plain save would do.
//
// Returns false on any failure; the temporary file is then removed and, save
// for a rewrite in place that fails half way, whatever was at `path` before
// is left exactly as it was.
bool WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes);
bool WriteFileAtomically(const std::string& path, std::string_view text);

// The same save without waiting for the disk: the file is complete before it
// appears at `path`, but neither it nor its folder is flushed, and leftover
// temporary files are not looked for. For a program that writes many files
// and then flushes them all at once (syncfs) and that clears leftovers once
// per folder (RemoveLeftoverTemps).
bool WriteFileAtomicallyUnsynced(const std::string& path, std::span<const std::uint8_t> bytes);

// Removes the temporary files that saves into `folder` left behind when they
// were killed before their rename, whatever file they were for: those no
// save holds any longer, last written before this call.
void RemoveLeftoverTemps(const std::string& folder);

// Whether WriteFileAtomically could save at `path` now. Finds out without
// creating, changing or truncating anything at `path`.
bool CanWriteFile(const std::string& path);

}  // namespace tsw
