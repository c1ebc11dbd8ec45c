#pragma once

#include <cstdint>
#include <string>

namespace tsw {

// The address the About window's Donate button opens.
std::string DonationAddress();
// The About window's text, Windows-1252 bytes: two opening lines, the
// version, the credits and the memory size, lines ended by "\r\n" and none
// after the last.
std::string AboutText(bool portable, std::uint64_t totalMemoryBytes);

// The machine's total physical memory in bytes; 0 when it cannot be told.
std::uint64_t TotalPhysicalMemory();

}  // namespace tsw
