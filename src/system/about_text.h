#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tsw {

// The About window's texts. Three of them are kept in the program encoded,
// four characters standing for three (the uuencode alphabet without its
// length characters and lines); the build encodes them from its settings.
// Decoded characters whose code is 0 are dropped. Bytes of Windows-1252.
std::string DecodeText(std::string_view encoded);
// The inverse, for the build: whole groups of four, padded with code 0.
std::string EncodeText(std::string_view bytes);

// The address the Donate button opens.
std::string DonationAddress();
// The text of the About window, lines ended by "\r\n", with no line end after
// the memory size; Windows-1252 bytes.
std::string AboutText(bool portable, std::uint64_t totalMemoryBytes);

// The machine's total physical memory in bytes; 0 when it cannot be told.
std::uint64_t TotalPhysicalMemory();

}  // namespace tsw
