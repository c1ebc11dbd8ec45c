/*
 * Packs three bytes into four printable characters of six bits each, stored as value plus 32, and
 * unpacks them again.
 */
#include "base/encoded_text.h"

#include <cstdint>

namespace tsw {

std::string DecodeText(std::string_view encoded) {
  std::string decoded;
  const auto code = [&](std::size_t i) -> int {
    return i < encoded.size() ? static_cast<unsigned char>(encoded[i]) : 0;
  };
  for (std::size_t i = 0; i < encoded.size(); i += 4) {
    const int c1 = code(i), c2 = code(i + 1), c3 = code(i + 2), c4 = code(i + 3);
    // Divisions truncate towards zero, as they did where these texts were
    // first encoded; only the low 8 bits of each result count.
    const int characters[] = {(c1 - 32) * 4 + (c2 - 32) / 16, (c2 & 15) * 16 + (c3 - 32) / 4,
                              (c3 & 3) * 64 + c4 - 32};
    // Zero characters are skipped because they may be padding: "C" encodes to "0P" and two spaces,
    // which unpacks to 67, 0, 0.
    for (const int c : characters)
      if ((c & 0xFF) != 0) decoded += static_cast<char>(static_cast<std::uint8_t>(c & 0xFF));
  }
  return decoded;
}

std::string EncodeText(std::string_view bytes) {
  std::string encoded;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const auto byte = [&](std::size_t k) -> unsigned {
      return k < bytes.size() ? static_cast<unsigned char>(bytes[k]) : 0u;
    };
    // "Cat" is 67, 97, 116; its six-bit values 16, 54, 5, 52 give "0V%T".
    const unsigned b1 = byte(i), b2 = byte(i + 1), b3 = byte(i + 2);
    for (const unsigned six : {b1 >> 2, ((b1 & 3u) << 4) | (b2 >> 4), ((b2 & 15u) << 2) | (b3 >> 6), b3 & 63u})
      encoded += static_cast<char>(32 + six);
  }
  return encoded;
}

}  // namespace tsw
