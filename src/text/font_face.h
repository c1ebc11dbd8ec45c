#pragma once

// The inside of a Font's faces, for the files of the text level that draw
// and shape with them.

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <memory>
#include <mutex>
#include <string>

#include "text/font.h"

namespace tsw {

// FreeType wants faces of one library opened and closed one at a time; fonts
// of different threads (a batch's workers) open fallback faces as they draw.
std::mutex& FaceLock();

// What the shaper's glyph widths are asked of: the font whose glyphs they
// are, the face, and whether the glyphs are crisp.
struct ShapingWidths {
  const Font* font = nullptr;
  const Font::FaceHolder* face = nullptr;
  bool crisp = false;
};

struct Font::FaceHolder {
  FT_Face face = nullptr;
  // Slant and weight made up for a face that lacks the asked-for style.
  bool emboldenSynthetic = false;
  bool obliqueSynthetic = false;
  // A face of colour bitmaps (emoji) at fixed sizes: drawn from its strike,
  // scaled smoothly by this much to the font's pixel height.
  bool colorBitmaps = false;
  double bitmapScale = 1.0;
  // HarfBuzz's view of the face, made on the first shaped line, and a font
  // for each kind of glyph (smoothed, crisp) that takes its widths from the
  // drawn glyphs.
  mutable hb_face_t* shapingFace = nullptr;
  mutable hb_font_t* shapingBase = nullptr;
  mutable hb_font_t* shapingFonts[2] = {nullptr, nullptr};
  mutable ShapingWidths widths[2];

  FaceHolder() = default;
  FaceHolder(const FaceHolder&) = delete;
  FaceHolder& operator=(const FaceHolder&) = delete;
  ~FaceHolder();

  // The HarfBuzz font for shaping with this face in `font`'s size.
  hb_font_t* shapingFont(const Font& font, bool crisp) const;
};

struct Font::ShapingBuffer {
  hb_buffer_t* buffer = hb_buffer_create();
  ShapingBuffer() = default;
  ShapingBuffer(const ShapingBuffer&) = delete;
  ShapingBuffer& operator=(const ShapingBuffer&) = delete;
  ~ShapingBuffer() { hb_buffer_destroy(buffer); }
};

// A position in 26.6 fixed point to the nearest pixel, halves upwards.
inline long long RoundedPixels(long long v) { return v >= 0 ? (v + 32) / 64 : -((-v + 31) / 64); }

// Opens the face at the pixel height, with the synthetic styles the request
// needs and the face lacks; a face of colour bitmaps takes its nearest strike.
std::unique_ptr<Font::FaceHolder> OpenFace(const std::string& file, int index, int pixelHeight, int style,
                                           bool matchBold, bool matchItalic);

}  // namespace tsw
