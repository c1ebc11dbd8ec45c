#pragma once

// zopfli for PNG image data; not part of the public interface.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tsw::codec {

// What zopfli's own cost model says one deflate block of `data` takes, in
// bits, on a quick greedy parse. It ranks filtered streams much as zopfli's
// full work on them does, which zlib's sizes often do not.
double GreedyDeflateBits(const std::vector<std::uint8_t>& data);

// The zlib stream of filtered PNG rows (`lineBytes` each, the filter type
// byte included) compressed by zopfli with `iterations`. Deflate blocks
// start only where rows start: where the cost of the blocks, estimated from
// a quick parse, says a new block pays for its own code tables. Empty on
// failure.
std::vector<std::uint8_t> ZopfliCompressRows(const std::vector<std::uint8_t>& filtered, std::size_t lineBytes,
                                             int iterations);

}  // namespace tsw::codec
