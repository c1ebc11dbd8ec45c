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

// Grey coverage of a piece of rasterised text: what a white-on-black
// rendering gives in each channel. `left` and `top` place the mask relative to
// the top-left corner of the text cell.
struct CoverageMask {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> values;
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

  CoverageMask rasterize(std::string_view text) const;

 private:
  struct Glyph {
    int left = 0, top = 0, width = 0, height = 0, advance = 0;
    std::vector<std::uint8_t> values;
  };
  Font() = default;
  const Glyph& glyph(std::uint8_t code) const;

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
