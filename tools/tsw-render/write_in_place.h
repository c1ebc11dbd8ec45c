#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tsw {

// Writes `bytes` into the file at `path` itself, created when missing and
// cut to the new length otherwise, rather than putting a new file in its
// place: a program that holds the file open (a thumbnail service hands out
// an open scratch file) reads what was written. Only a regular file is
// written. False when the file cannot be opened or written whole.
bool WriteFileInPlace(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace tsw
