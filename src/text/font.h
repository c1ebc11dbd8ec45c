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

// A colour of a colour glyph: red, green, blue, and 255 in `a` where a
// colour glyph covers the pixel.
struct GlyphColor {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
};

// Grey coverage of a piece of rasterised text over a window of a picture:
// what a white-on-black rendering gives in each channel, 0 where no glyph is.
struct CoverageMask {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> values;
  // The box outside which every value is 0: columns left..right-1, rows
  // top..bottom-1; empty when no glyph lands in the window.
  int left = 0, top = 0, right = 0, bottom = 0;
  // The colours of colour glyphs (emoji), one for each value; empty when the
  // text has none. A pixel whose entry has alpha 255 shows that colour, at the
  // opacity its value gives, instead of the text's colour.
  std::vector<GlyphColor> colors;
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
//
// A line of the Latin, Greek or Cyrillic alphabets is set glyph after glyph,
// each advancing the pen by its hinted width. Any other line is laid out as a
// browser lays out one line: its runs ordered by the bidirectional
// algorithm, each shaped with HarfBuzz (joined letters, ligatures, marks
// placed on their bases, emoji sequences), each cluster drawn from the first
// font that has all of it (the font's own, then fallbacks that prefer fonts
// made for the script, colour fonts for emoji). Shaping uses the same hinted
// widths as the drawing, so no glyph drifts from where it is drawn.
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

  // The pen's advance over the whole line, in pixels.
  long long advance(std::u32string_view text, bool crisp = false) const;

  // The hinted width of a glyph of one of this font's faces, in pixels.
  int glyphAdvance(const FaceHolder& face, unsigned index, bool crisp) const;

  // Whether the font's own face has a glyph for `c`.
  bool hasGlyph(char32_t c) const;

  // The same font at another pixel height (from 1), with the same faces and
  // fallbacks; made on first use and kept with this font.
  std::shared_ptr<const Font> resized(int pixelHeight) const;

  // A glyph of the laid-out line: which face, which glyph, and where its pen
  // and baseline are, in pixels from the cell's left and the baseline (y up).
  struct PlacedGlyph {
    const FaceHolder* face = nullptr;
    unsigned index = 0;
    long long x = 0;
    long long y = 0;
    std::size_t cluster = 0;  // the first character of its cluster
  };
  // The line as drawn, in visual order from left to right, and the pen's
  // advance after it. Marks beyond kMostMarksInARow on one character are
  // left out, and clusters then count in the line without them.
  std::vector<PlacedGlyph> layout(std::u32string_view text, bool crisp, long long* advance = nullptr) const;

 private:
  struct Bitmap {
    int left = 0, top = 0, width = 0, height = 0;  // left of the pen, above the baseline
    std::vector<std::uint8_t> values;
    std::vector<GlyphColor> colors;  // a colour glyph's, else empty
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
  // The glyph of a face by its index, as shaping names it.
  Glyph& glyphAt(const FaceHolder& face, unsigned index, bool crisp) const;
  void measureGlyph(Glyph& g, bool crisp) const;
  const FaceHolder& faceFor(char32_t c) const;
  // The face that draws a cluster of a shaped line.
  const FaceHolder& faceForCluster(std::u32string_view cluster, std::string_view language) const;
  const FaceHolder* fallbackFace(const std::string& file, int index) const;
  bool ownFaceHas(char32_t c) const;
  bool loadGlyph(const Glyph& g, bool crisp) const;
  Bitmap renderBitmap(const Glyph& g, bool crisp) const;
  // Adds the glyph's bitmap with its pen at (penX, baseline) to the mask.
  void blit(CoverageMask& mask, Glyph& g, long long penX, long long baseline, bool crisp) const;
  std::vector<PlacedGlyph> shapeLine(std::u32string_view text, bool crisp, long long* advance) const;
  // The last line shaped, smoothed [0] and crisp [1], kept: a line is often
  // measured and then drawn.
  const std::vector<PlacedGlyph>& shapedLine(std::u32string_view text, bool crisp, long long* advance) const;

  std::unique_ptr<FaceHolder> face_;
  FontRequest request_;
  std::string file_;
  int pixelHeight_ = 0;
  int ascent_ = 0;
  // Glyphs by character, smoothed [0] and crisp [1]: the first 256
  // characters in a table, the others in a map.
  mutable std::array<std::array<std::optional<Glyph>, 256>, 2> glyphs_;
  mutable std::array<std::unordered_map<char32_t, Glyph>, 2> moreGlyphs_;
  // Glyphs of shaped lines by face and index, smoothed [0] and crisp [1]:
  // the own face's in a table, the fallbacks' in a map.
  mutable std::array<std::vector<std::unique_ptr<Glyph>>, 2> ownIndexedGlyphs_;
  mutable std::array<std::unordered_map<std::uint64_t, Glyph>, 2> indexedGlyphs_;
  // Other fonts, opened for the characters this one lacks; the list is shared
  // with the resized copies of this font.
  mutable std::shared_ptr<FontFallbacks> fallbacks_;
  mutable std::unordered_map<std::string, std::unique_ptr<FaceHolder>> fallbackFaces_;
  mutable std::unordered_map<char32_t, const FaceHolder*> fallbackFor_;
  mutable std::unordered_map<std::u32string, const FaceHolder*> clusterFaces_;
  // Whether the own face has each character of the first plane, asked once.
  mutable std::vector<std::uint8_t> ownCoverage_;
  mutable std::unordered_map<int, std::shared_ptr<const Font>> resized_;
  struct ShapedLine {
    std::u32string text;
    std::vector<PlacedGlyph> glyphs;
    long long advance = 0;
    bool made = false;
  };
  mutable std::array<ShapedLine, 2> lastShaped_;
  // HarfBuzz's buffer, kept from one line to the next.
  struct ShapingBuffer;
  mutable std::unique_ptr<ShapingBuffer> shapingBuffer_;
  int faceIndex_ = 0;
  bool matchBold_ = false, matchItalic_ = false;
};

}  // namespace tsw
