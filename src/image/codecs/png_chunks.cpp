/*
 * Appends big-endian numbers and whole PNG chunks to the end of a byte vector, so calls must
 * follow the order of the bytes in the file.
 */
#include "image/codecs/png_chunks.h"

#include <zlib.h>

namespace tsw::codec {

void PutBe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.insert(out.end(), {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                         static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
}

void PutBe16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.insert(out.end(), {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
}

void PutChunk(std::vector<std::uint8_t>& out, const char (&type)[5], const std::vector<std::uint8_t>& data) {
  PutBe32(out, static_cast<std::uint32_t>(data.size()));
  // Marks the type, just past the length, because the CRC leaves the length out.
  const std::size_t start = out.size();
  // Four bytes only, without the literal's terminating zero.
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32(crc32(0, nullptr, 0), out.data() + start, static_cast<uInt>(out.size() - start));
  PutBe32(out, static_cast<std::uint32_t>(crc));
}

}  // namespace tsw::codec
