#include "render/builtin_font.h"

#include <algorithm>
#include <climits>
#include <optional>

#include "base/text_encoding.h"
#include "embedded_assets.h"
#include "image/codecs/image_decode.h"
#include "render/blend_span.h"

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

// The strip decoded once for the run, with the table row of every character
// code and, for every cell, the box around its ink: drawing a glyph blends
// just that box, straight from the strip, which gives the pixels of tinting
// and drawing the whole cell (the pixels without ink leave the target as it
// is). The box is widened to whole groups of four columns, which the blend
// takes at once.
struct GlyphInk {
  int top = 0, bottom = 0, left = 0, right = 0;  // rows top..bottom-1, columns left..right-1
};

struct BuiltinGlyphs {
  std::optional<Image> strip;
  std::array<std::uint8_t, 256> rowOfCode{};
  std::array<bool, 96> onStrip{};
  std::array<GlyphInk, 96> ink{};
};

GlyphInk InkOf(const Image& strip, int stripX) {
  GlyphInk box{kGlyphCellHeight, 0, kGlyphCellWidth, 0};
  for (int y = 0; y < kGlyphCellHeight; ++y)
    for (int x = 0; x < kGlyphCellWidth; ++x)
      if (strip.at(stripX + x, y).a != 0) {
        box.top = std::min(box.top, y);
        box.bottom = std::max(box.bottom, y + 1);
        box.left = std::min(box.left, x);
        box.right = std::max(box.right, x + 1);
      }
  if (box.top >= box.bottom) return {};
  box.left &= ~3;
  box.right = std::min((box.right + 3) & ~3, kGlyphCellWidth);
  return box;
}

BuiltinGlyphs LoadGlyphs() {
  BuiltinGlyphs g;
  g.strip = DecodePng(assets::glyph_strip_png);
  const auto& table = GlyphTable();
  g.rowOfCode.fill(static_cast<std::uint8_t>(table.size() - 1));
  for (std::size_t row = table.size(); row-- > 0;) g.rowOfCode[table[row].Character] = static_cast<std::uint8_t>(row);
  for (std::size_t row = 0; row < table.size(); ++row) {
    const int stripX = table[row].StripX;
    g.onStrip[row] =
        g.strip && stripX >= 0 && stripX + kGlyphCellWidth <= g.strip->width && g.strip->height >= kGlyphCellHeight;
    if (g.onStrip[row]) g.ink[row] = InkOf(*g.strip, stripX);
  }
  return g;
}

const BuiltinGlyphs& Glyphs() {
  static const BuiltinGlyphs glyphs = LoadGlyphs();
  return glyphs;
}

// The glyph of table row `row` with its cell's top-left at (x, y), clipped
// to the target.
void DrawGlyph(Image& target, const BuiltinGlyphs& g, std::size_t row, long long x, int y, unsigned opacity,
               RgbColor tint) {
  const GlyphInk& ink = g.ink[row];
  const int top = std::max(ink.top, -y), bottom = std::min(ink.bottom, target.height - y);
  const long long left = std::max<long long>(ink.left, -x), right = std::min<long long>(ink.right, target.width - x);
  if (top >= bottom || left >= right) return;
  BlendRect(target.row(y + top) + (x + left), target.width, target.hasAlpha(),
            g.strip->row(top) + GlyphTable()[row].StripX + left, g.strip->width, static_cast<int>(right - left),
            bottom - top, opacity, tint, true);
}

}  // namespace

const std::array<GlyphEntry, 96>& GlyphTable() {
  static const std::array<GlyphEntry, 96> table = BuildTable();
  return table;
}

const GlyphEntry& LookupGlyph(std::uint8_t code) { return GlyphTable()[Glyphs().rowOfCode[code]]; }

int DrawBuiltinText(DrawingContext& dc, int x, int y, std::string_view text, int transparency, int red, int green,
                    int blue) {
  const BuiltinGlyphs& g = Glyphs();
  const RgbColor tint = MakeRgb(red, green, blue);
  const auto opacity = static_cast<unsigned>(255 - std::clamp(transparency, 0, 255));
  Image& target = dc.target();
  const bool rowsOnTarget = !target.empty() && opacity > 0 && y < target.height && y > -kGlyphCellHeight;
  // The pen runs in 64 bits: a position near the end of the int range plus
  // a few advances must not wrap round onto the picture. Once it has passed
  // the right edge no later glyph can land; the rest only moves it.
  const long long targetWidth = target.width;
  long long pen = x;
  for (char ch : text) {
    const std::size_t row = g.rowOfCode[static_cast<std::uint8_t>(ch)];
    if (rowsOnTarget && g.onStrip[row] && pen < targetWidth && pen + kGlyphCellWidth > 0)
      DrawGlyph(target, g, row, pen, y, opacity, tint);
    pen += GlyphTable()[row].Width;
  }
  return static_cast<int>(std::clamp<long long>(pen, INT_MIN, INT_MAX));
}

std::vector<BuiltinFontGap> BuiltinFontGaps(std::string_view utf8) {
  std::vector<BuiltinFontGap> gaps;
  for (const char32_t c : Utf8ToUnicode(utf8)) {
    const std::string byte = Utf8ToCp1252(UnicodeToUtf8(std::u32string_view(&c, 1)));
    BuiltinFontGap gap{c, 'Z'};
    if (byte.size() != 1 || (byte[0] == '?' && c != U'?')) {
      gap.drawnAs = '?';
    } else {
      const auto code = static_cast<std::uint8_t>(byte[0]);
      if (LookupGlyph(code).Character == code) continue;
    }
    if (std::find(gaps.begin(), gaps.end(), gap) == gaps.end()) gaps.push_back(gap);
  }
  return gaps;
}

}  // namespace tsw
