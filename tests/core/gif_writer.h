#pragma once

// Small GIF files for the tests, written with giflib's encoder. Pictures are
// drawn with letters: each letter is a palette index (its place in kLetters),
// so a frame reads as the rows of its picture.

#include <gif_lib.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "image/image.h"

namespace tsw::test {

// R red, G green, B blue, W white, K black, Y yellow, C cyan, M magenta.
inline constexpr char kLetters[] = "RGBWKYCM";
inline constexpr Pixel kLetterColours[8] = {{255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255},
                                            {255, 255, 255, 255}, {0, 0, 0, 255},     {255, 255, 0, 255},
                                            {0, 255, 255, 255}, {255, 0, 255, 255}};
inline constexpr int kMagentaIndex = 7;

struct GifFrame {
  int left = 0;
  int top = 0;
  std::vector<std::string> rows;  // top row first; all of one width
  int disposal = 0;
  int delayHundredths = 0;
  int transparentIndex = -1;
  bool interlaced = false;
};

struct GifPicture {
  int width = 0;
  int height = 0;
  std::vector<GifFrame> frames;
  std::vector<std::vector<std::uint8_t>> comments;  // comment blocks before the first frame
};

inline int WriteToVector(GifFileType* gif, const GifByteType* data, int count) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + count);
  return count;
}

inline std::vector<std::uint8_t> WriteGif(const GifPicture& picture) {
  std::vector<std::uint8_t> bytes;
  int error = 0;
  GifFileType* gif = EGifOpen(&bytes, WriteToVector, &error);
  if (gif == nullptr) throw std::runtime_error("EGifOpen failed");
  GifColorType colours[8];
  for (int i = 0; i < 8; ++i) colours[i] = {kLetterColours[i].r, kLetterColours[i].g, kLetterColours[i].b};
  ColorMapObject* map = GifMakeMapObject(8, colours);
  bool ok = map != nullptr;
  EGifSetGifVersion(gif, true);
  ok = ok && EGifPutScreenDesc(gif, picture.width, picture.height, 8, 0, map) == GIF_OK;
  for (const auto& comment : picture.comments)
    ok = ok && EGifPutExtension(gif, COMMENT_EXT_FUNC_CODE, static_cast<int>(comment.size()), comment.data()) == GIF_OK;
  for (const GifFrame& f : picture.frames) {
    const GraphicsControlBlock control{f.disposal, false, f.delayHundredths, f.transparentIndex};
    GifByteType extension[4];
    const std::size_t length = EGifGCBToExtension(&control, extension);
    ok = ok && EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) == GIF_OK;
    const int w = f.rows.empty() ? 0 : static_cast<int>(f.rows[0].size());
    const int h = static_cast<int>(f.rows.size());
    ok = ok && EGifPutImageDesc(gif, f.left, f.top, w, h, f.interlaced, nullptr) == GIF_OK;
    // The encoder takes the rows in the order they are stored.
    std::vector<int> order;
    if (f.interlaced) {
      static constexpr int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass)
        for (int y = kStart[pass]; y < h; y += kStep[pass]) order.push_back(y);
    } else {
      for (int y = 0; y < h; ++y) order.push_back(y);
    }
    for (int y : order) {
      std::vector<GifPixelType> line;
      for (char c : f.rows[y]) line.push_back(static_cast<GifPixelType>(std::string(kLetters).find(c)));
      ok = ok && EGifPutLine(gif, line.data(), w) == GIF_OK;
    }
  }
  ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
  GifFreeMapObject(map);
  if (!ok) throw std::runtime_error("writing the GIF failed");
  return bytes;
}

}  // namespace tsw::test
