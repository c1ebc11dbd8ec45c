#pragma once

// The order of a GIF palette; not part of the public interface.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tsw::codec {

// A new order for a palette of `entries` entries (order[k] is the entry that
// moves to index k) such that many frames after the first draw their changed
// pixels with low indices only: such a frame is coded with a smaller code
// size, which shortens every code. Such a frame's transparent index is the
// lowest index it does not draw, and counts too. A few orders are built and the one whose frames need the
// fewest code bits, as estimated from each frame's changed rectangle, is
// kept. `frames` hold one index per pixel, width x height each.
std::vector<int> OrderForSmallCodes(const std::vector<std::vector<std::uint8_t>>& frames, std::size_t entries,
                                    int width, int height);

}  // namespace tsw::codec
