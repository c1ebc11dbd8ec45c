#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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

// A system font opened through fontconfig and FreeType. Owns its face; text
// is taken as bytes of the Windows-1252 code page, which is what project
// files hold.
class Font {
 public:
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  static std::unique_ptr<Font> Load(const FontRequest& request);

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
  CoverageMask rasterize(std::string_view text, long long cellX, long long cellY, int width, int height) const;

 private:
  struct Bitmap {
    int left = 0, top = 0, width = 0, height = 0;  // left of the pen, above the baseline
    std::vector<std::uint8_t> values;
  };
  struct Glyph {
    // Declared, so that whether a Glyph can be made is known inside Font,
    // where its member initialisers are not read yet (clang asks there).
    Glyph() noexcept {}
    int advance = 0;
    // Where the bitmap can lie at most, in pixels from the pen and the
    // baseline (y up); rendering rounds the outline's box outwards, never
    // beyond these.
    long long inkLeft = 0, inkRight = 0, inkBottom = 0, inkTop = 0;
    bool hasInk = false;
    std::optional<Bitmap> bitmap;  // kept when small, rendered anew otherwise
  };
  Font() = default;
  Glyph& glyph(std::uint8_t code) const;
  bool loadOutline(std::uint8_t code) const;
  Bitmap renderBitmap(std::uint8_t code) const;

  struct FaceHolder;
  std::unique_ptr<FaceHolder> face_;
  FontRequest request_;
  std::string file_;
  int pixelHeight_ = 0;
  int ascent_ = 0;
  bool emboldenSynthetic_ = false;
  bool obliqueSynthetic_ = false;
  mutable std::array<std::optional<Glyph>, 256> glyphs_;
};

}  // namespace tsw
