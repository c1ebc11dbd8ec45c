#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tsw {

// Writes `bytes` into the file at `path` itself, cut to the new length,
// rather than putting a new file in its place: a program that holds the file
// open (a thumbnail service hands out an open scratch file) reads what was
// written. A link to a file writes that file. Only a regular file is
// written. Where there is no file yet, or only a link that leads nowhere,
// the picture is saved as any new file is (WriteFileAtomically): the link
// is replaced, and nothing is made where it pointed. False when the file
// cannot be opened or written whole.
bool WriteFileInPlace(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace tsw
