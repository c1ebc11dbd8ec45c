#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tsw {

// Style flags as a project stores them.
inline constexpr int kFontStyleBold = 256;
inline constexpr int kFontStyleItalic = 512;

// Grey coverage of a piece of rasterised text over a window of a picture:
// what a white-on-black rendering gives in each channel, 0 where no glyph is.
struct CoverageMask {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> values;
  // The box outside which every value is 0: columns left..right-1, rows
  // top..bottom-1; empty when no glyph lands in the window.
  int left = 0, top = 0, right = 0, bottom = 0;
  const std::uint8_t* row(int y) const { return values.data() + static_cast<std::size_t>(y) * width; }
};

struct FontRequest {
  std::string family;  // face name; the system substitutes a close match when absent
  int pointSize = 8;
  int style = 0;  // kFontStyleBold | kFontStyleItalic
  int dpi = 96;
};

// Pixel height of the em square for a size in points at a resolution: the
// point size scaled by dpi / 72 and rounded to the nearest pixel.
int FontPixelHeight(int pointSize, int dpi);

class FontFallbacks;

// A system font opened through fontconfig and FreeType. Owns its face. Text
// is Unicode; a character the face lacks is drawn from the font fontconfig
// falls back on for it, and as the face's missing-glyph box when no font has
// it.
class Font {
 public:
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  static std::unique_ptr<Font> Load(const FontRequest& request);
  struct FaceHolder;  // one FreeType face, opened once

  const FontRequest& request() const { return request_; }
  // The file fontconfig chose for the request.
  const std::string& file() const { return file_; }
  int pixelHeight() const { return pixelHeight_; }
  int ascent() const { return ascent_; }

  // The coverage of `text` with the top-left corner of its cell at (cellX,
  // cellY), over the window from (0, 0) to (width, height). Where glyphs
  // overlap the brighter coverage wins, as when the text is painted white on
  // black in one go. Only glyphs that can touch the window are rasterised, so
  // text far larger than the window costs neither time nor memory.
  //
  // Crisp glyphs are hinted for and rendered in black and white, every value
  // 0 or 255, using the font's own bitmaps where it has them for this size:
  // a pixel font at its design size gives its design.
  CoverageMask rasterize(std::u32string_view text, long long cellX, long long cellY, int width, int height,
                         bool crisp = false) const;

 private:
  struct Bitmap {
    int left = 0, top = 0, width = 0, height = 0;  // left of the pen, above the baseline
    std::vector<std::uint8_t> values;
  };
  struct Glyph {
    // Declared, so that whether a Glyph can be made is known inside Font,
    // where its member initialisers are not read yet (clang asks there).
    Glyph() noexcept {}
    const FaceHolder* face = nullptr;  // the font's own, or a fallback
    unsigned index = 0;                // the glyph's index in that face
    int advance = 0;
    // Where the bitmap can lie at most, in pixels from the pen and the
    // baseline (y up); rendering rounds the outline's box outwards, never
    // beyond these.
    long long inkLeft = 0, inkRight = 0, inkBottom = 0, inkTop = 0;
    bool hasInk = false;
    std::optional<Bitmap> bitmap;  // kept when small, rendered anew otherwise
  };
  Font();
  Glyph& glyph(char32_t c, bool crisp) const;
  const FaceHolder& faceFor(char32_t c) const;
  bool loadGlyph(const Glyph& g, bool crisp) const;
  Bitmap renderBitmap(const Glyph& g, bool crisp) const;

  std::unique_ptr<FaceHolder> face_;
  FontRequest request_;
  std::string file_;
  int pixelHeight_ = 0;
  int ascent_ = 0;
  // Glyphs by character, smoothed [0] and crisp [1]: the first 256
  // characters in a table, the others in a map.
  mutable std::array<std::array<std::optional<Glyph>, 256>, 2> glyphs_;
  mutable std::array<std::unordered_map<char32_t, Glyph>, 2> moreGlyphs_;
  // Other fonts, opened for the characters this one lacks.
  mutable std::unique_ptr<FontFallbacks> fallbacks_;
  mutable std::unordered_map<std::string, std::unique_ptr<FaceHolder>> fallbackFaces_;
  mutable std::unordered_map<char32_t, const FaceHolder*> fallbackFor_;
};

}  // namespace tsw
