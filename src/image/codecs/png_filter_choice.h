#pragma once

// PNG row filters and the ways of choosing one per row, for the smallest PNG
// encoder; not part of the public interface.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tsw::codec {

// Unfiltered PNG rows: `height` rows of `rowBytes` bytes each, samples packed
// at the image's bit depth.
struct PngRows {
  std::vector<std::uint8_t> bytes;
  std::size_t rowBytes = 0;
  int height = 0;
  // Bytes per whole pixel, at least 1: how far Sub, Average and Paeth look back.
  int pixelBytes = 1;

  const std::uint8_t* row(int y) const { return bytes.data() + static_cast<std::size_t>(y) * rowBytes; }
};

// One filter for every row (None .. Paeth are PNG's filter types 0 .. 4), or a
// rule picking each row's filter:
//  MinimumSum  the smallest sum of the filtered bytes read as signed values
//  Entropy     the filtered bytes with the least Shannon entropy
//  Compressed  the filter after which zlib stores everything so far in the
//              fewest bytes (one zlib run per row and filter: see
//              CompressedChoiceIsCheap)
enum class FilterRule { None, Sub, Up, Average, Paeth, MinimumSum, Entropy, Compressed };
inline constexpr FilterRule kFilterRules[] = {FilterRule::None,    FilterRule::Sub,        FilterRule::Up,
                                              FilterRule::Average, FilterRule::Paeth,      FilterRule::MinimumSum,
                                              FilterRule::Entropy, FilterRule::Compressed};

// The image data before compression: each row's filter type byte, then the
// row filtered with it.
std::vector<std::uint8_t> FilterRows(const PngRows& rows, FilterRule rule);

// True when the Compressed rule costs little for rows this size.
bool CompressedChoiceIsCheap(const PngRows& rows);

// Improves a filtered stream of `rows` (FilterRows' output) row by row: each
// row takes the filter that makes zlib store the whole stream in the fewest
// bytes, the others as they are; up to `passes` times over all rows, fewer
// when a pass changes nothing.
void RefineFilters(const PngRows& rows, std::vector<std::uint8_t>& filtered, int passes);

// True when RefineFilters costs little for rows this size, with `passes`.
bool RefiningIsCheap(const PngRows& rows, int passes);

// The zlib stream of `data` at `level` (maximum compression unless given);
// empty on failure.
std::vector<std::uint8_t> ZlibCompress(const std::vector<std::uint8_t>& data, int level = 9);

}  // namespace tsw::codec
