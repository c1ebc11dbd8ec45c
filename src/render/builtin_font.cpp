#include "render/builtin_font.h"

#include <algorithm>
#include <climits>
#include <optional>

#include "embedded_assets.h"
#include "render/codecs/image_decode.h"

namespace tsw {
namespace {

constexpr std::string_view kSpecials = "!@#$%^&*()-_=+\\|[{]};:'\",<.>/?`~\xFF";

int WidthOf(char c) {
  switch (c) {
    case ';': case ':': return 2;
    case ' ': case '!': case '(': case ')': case '|': case '[': case ']': case '`': return 3;
    case '1': case '{': case '}': case '\'': case '"': case '.': return 4;
    case 'I': case ',': return 5;
    case '+': case '\\': return 7;
    default: break;
  }
  if (c >= 'A' && c <= 'Z') return 7;
  return 6;  // the other digits and specials, and code 255
}

std::array<GlyphEntry, 96> BuildTable() {
  std::array<GlyphEntry, 96> t{};
  const auto entry = [](char c, int stripX) {
    return GlyphEntry{static_cast<std::uint8_t>(c), stripX, static_cast<std::uint8_t>(WidthOf(c))};
  };
  t[0] = entry(' ', 553);
  for (int i = 0; i < 26; ++i) t[1 + i] = entry(static_cast<char>('A' + i), 8 * i);
  for (int i = 0; i < 10; ++i) t[27 + i] = entry(static_cast<char>('0' + i), 208 + 8 * i);
  for (int i = 0; i < 33; ++i) t[37 + i] = entry(kSpecials[static_cast<std::size_t>(i)], 8 * (36 + i));
  for (int i = 0; i < 26; ++i) {
    t[70 + i] = t[1 + i];
    t[70 + i].Character = static_cast<std::uint8_t>('a' + i);
  }
  return t;
}

// The strip decoded once for the run: decoding it on every call would give
// the same pixels, only slower.
const std::optional<Image>& GlyphStrip() {
  static const std::optional<Image> strip = DecodePng(assets::glyph_strip_png);
  return strip;
}

}  // namespace

const std::array<GlyphEntry, 96>& GlyphTable() {
  static const std::array<GlyphEntry, 96> table = BuildTable();
  return table;
}

const GlyphEntry& LookupGlyph(std::uint8_t code) {
  const auto& table = GlyphTable();
  for (const GlyphEntry& e : table)
    if (e.Character == code) return e;
  return table.back();
}

int DrawBuiltinText(DrawingContext& dc, int x, int y, std::string_view text, int transparency, int red, int green,
                    int blue) {
  const std::optional<Image>& strip = GlyphStrip();
  const RgbColor tint = MakeRgb(red, green, blue);
  Image cell(kGlyphCellWidth, kGlyphCellHeight, 32);
  // The pen runs in 64 bits: a position near the end of the int range plus
  // a few advances must not wrap round onto the picture.
  const long long targetWidth = dc.target().width;
  long long pen = x;
  for (char ch : text) {
    const GlyphEntry& glyph = LookupGlyph(static_cast<std::uint8_t>(ch));
    const bool cellOnStrip = strip && glyph.StripX >= 0 && glyph.StripX + kGlyphCellWidth <= strip->width &&
                             strip->height >= kGlyphCellHeight;
    const bool cellOnTarget = pen < targetWidth && pen + kGlyphCellWidth > 0;
    if (cellOnStrip && cellOnTarget) {
      for (int row = 0; row < kGlyphCellHeight; ++row)
        std::copy_n(strip->row(row) + glyph.StripX, kGlyphCellWidth, cell.row(row));
      DrawTinted(dc, cell, static_cast<int>(pen), y, tint, transparency);
    }
    pen += glyph.Width;
  }
  return static_cast<int>(std::clamp<long long>(pen, INT_MIN, INT_MAX));
}

}  // namespace tsw
