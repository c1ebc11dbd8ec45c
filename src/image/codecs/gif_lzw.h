#pragma once

// The LZW coder of GIF image data; not part of the public interface.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tsw::codec {

struct LzwPixels {
  const std::uint8_t* indices = nullptr;  // one palette index per pixel, row after row
  // nullptr, or one flag per pixel: nonzero where the pixel may be written as
  // `freeIndex` instead (a transparent index over an unchanged pixel).
  const std::uint8_t* free = nullptr;
  std::size_t count = 0;
  int freeIndex = -1;
  int minCodeSize = 8;  // 2..8; every index written lies below 1 << minCodeSize
};

// Codes images into the variable-length code stream of a GIF image (the bytes
// that follow the code size byte, before they are cut into sub-blocks). The
// dictionary is kept between calls so that its memory is set up once.
//
// Each step takes, of the strings in the dictionary that the pixels spell,
// the one that lets the next step reach furthest (the longest, or one a few
// pixels shorter); where no pixel has a choice of index, plain longest-first
// matching is tried as well. Where a pixel may take either of two indices the search
// follows both, the free index first, so that equally long strings prefer
// it and its runs grow. When the dictionary fills up the coder either starts
// a new one or keeps coding with the full one, whichever gives fewer bytes.
class LzwCoder {
 public:
  LzwCoder();
  std::vector<std::uint8_t> Encode(const LzwPixels& pixels);

 private:
  struct Match {
    int code = -1;
    std::size_t length = 0;
    int first = -1;
  };
  std::vector<std::uint8_t> EncodeWith(const LzwPixels& pixels, bool clearWhenFull, bool lookAhead, bool* filled);
  Match Longest(const LzwPixels& pixels, std::size_t pos, int prev, int pending, std::vector<int>* path);
  void Reset();

  int Child(int code, int index) const;  // the code of the string one index longer, 0 for none
  void AddChild(int code, int index, int child);

  std::vector<std::uint32_t> slots_;  // the dictionary: see gif_lzw.cpp
  std::vector<std::uint32_t> used_;   // the slots in use
  // The search's tree of candidate strings and its work list.
  struct Node {
    int code;
    std::size_t depth;
    int first;
    int parent;
  };
  std::vector<Node> nodes_;
  std::vector<int> stack_;
  std::vector<int> path_;
};

}  // namespace tsw::codec
