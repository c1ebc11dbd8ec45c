#pragma once

// Writing PNG chunks by hand, for the encoders that need more than libpng
// writes (the smallest PNG, the animated PNG); not part of the public
// interface.

#include <cstdint>
#include <vector>

namespace tsw::codec {

inline constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Big-endian numbers, as PNG stores them.
void PutBe32(std::vector<std::uint8_t>& out, std::uint32_t v);
void PutBe16(std::vector<std::uint8_t>& out, std::uint32_t v);

// A whole chunk: its length, its four-letter type, the data and the CRC of
// type and data.
void PutChunk(std::vector<std::uint8_t>& out, const char (&type)[5], const std::vector<std::uint8_t>& data);

}  // namespace tsw::codec
