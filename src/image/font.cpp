#include "image/font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H
#include FT_OUTLINE_H

#include <algorithm>
#include <climits>
#include <cmath>

#include "base/text_encoding.h"
#include "image/font_match.h"

namespace tsw {
namespace {

// One FreeType library for the whole run. It is never released: faces may be
// owned by objects that live until exit.
FT_Library Library() {
  static FT_Library library = [] {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
    return lib;
  }();
  return library;
}

}  // namespace

struct Font::FaceHolder {
  FT_Face face = nullptr;
  ~FaceHolder() {
    if (face != nullptr) FT_Done_Face(face);
  }
};

int FontPixelHeight(int pointSize, int dpi) {
  // Rounds half away from zero, as the platform's MulDiv does.
  const double px = static_cast<double>(pointSize) * dpi / 72.0;
  return static_cast<int>(std::lround(px));
}

Font::~Font() = default;

std::unique_ptr<Font> Font::Load(const FontRequest& request) {
  FT_Library lib = Library();
  if (lib == nullptr) return nullptr;
  const auto match = MatchFont(request);
  if (!match) return nullptr;
  std::unique_ptr<Font> font(new Font());
  font->face_ = std::make_unique<FaceHolder>();
  if (FT_New_Face(lib, match->file.c_str(), match->index, &font->face_->face) != 0) return nullptr;
  FT_Face face = font->face_->face;
  font->request_ = request;
  font->file_ = match->file;
  font->pixelHeight_ = std::clamp(FontPixelHeight(request.pointSize, request.dpi), 1, 2048);
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(font->pixelHeight_)) != 0) return nullptr;
  FT_Select_Charmap(face, FT_ENCODING_UNICODE);
  // The text cell's top lies the font's ascent above the baseline. Windows
  // takes it from the OS/2 table, so do the same where the table exists.
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (os2 != nullptr && os2->usWinAscent > 0 && face->units_per_EM > 0)
    font->ascent_ = static_cast<int>(std::lround(static_cast<double>(os2->usWinAscent) * font->pixelHeight_ /
                                                 face->units_per_EM));
  else
    font->ascent_ = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
  const bool faceBold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0 || match->bold;
  const bool faceItalic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0 || match->italic;
  font->emboldenSynthetic_ = (request.style & kFontStyleBold) && !faceBold;
  font->obliqueSynthetic_ = (request.style & kFontStyleItalic) && !faceItalic;
  return font;
}

// Loads the glyph's outline into the face's slot, with any synthetic
// slant and weight applied; false when the font has no usable glyph.
bool Font::loadOutline(std::uint8_t code) const {
  FT_Face face = face_->face;
  const FT_UInt index = FT_Get_Char_Index(face, Cp1252ToUnicode(code));
  if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) return false;
  if (obliqueSynthetic_) FT_GlyphSlot_Oblique(face->glyph);
  if (emboldenSynthetic_) FT_GlyphSlot_Embolden(face->glyph);
  return true;
}

Font::Bitmap Font::renderBitmap(std::uint8_t code) const {
  Bitmap out;
  FT_Face face = face_->face;
  if (!loadOutline(code) || FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) return out;
  const FT_GlyphSlot g = face->glyph;
  const FT_Bitmap& bm = g->bitmap;
  if (bm.pixel_mode != FT_PIXEL_MODE_GRAY || bm.width == 0 || bm.rows == 0) return out;
  out.left = g->bitmap_left;
  out.top = g->bitmap_top;
  out.width = static_cast<int>(bm.width);
  out.height = static_cast<int>(bm.rows);
  out.values.resize(static_cast<std::size_t>(out.width) * out.height);
  for (int y = 0; y < out.height; ++y) {
    const unsigned char* src = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
    std::copy(src, src + out.width, out.values.begin() + static_cast<std::ptrdiff_t>(y) * out.width);
  }
  return out;
}

Font::Glyph& Font::glyph(std::uint8_t code) const {
  std::optional<Glyph>& slot = glyphs_[code];
  if (slot) return *slot;
  slot.emplace();
  if (!loadOutline(code)) return *slot;
  const FT_GlyphSlot g = face_->face->glyph;
  Glyph& out = *slot;
  out.advance = static_cast<int>((g->advance.x + 32) >> 6);
  if (g->format != FT_GLYPH_FORMAT_OUTLINE) {
    // No outline to measure: render it now and take the bitmap's own box.
    Bitmap bitmap = renderBitmap(code);
    out.hasInk = bitmap.width > 0;
    out.inkLeft = bitmap.left;
    out.inkRight = static_cast<long long>(bitmap.left) + bitmap.width;
    out.inkTop = bitmap.top;
    out.inkBottom = static_cast<long long>(bitmap.top) - bitmap.height;
    out.bitmap = std::move(bitmap);
    return out;
  }
  if (g->outline.n_points == 0) return out;
  FT_BBox box{};
  FT_Outline_Get_CBox(&g->outline, &box);
  // A pixel of slack on every side of the outward-rounded box.
  constexpr long long kSlack = 2;
  out.hasInk = true;
  out.inkLeft = (box.xMin >> 6) - kSlack;
  out.inkRight = ((box.xMax + 63) >> 6) + kSlack;
  out.inkBottom = (box.yMin >> 6) - kSlack;
  out.inkTop = ((box.yMax + 63) >> 6) + kSlack;
  return out;
}

CoverageMask Font::rasterize(std::string_view text, long long cellX, long long cellY, int width, int height) const {
  CoverageMask mask;
  if (width <= 0 || height <= 0) return mask;
  mask.width = width;
  mask.height = height;
  mask.values.assign(static_cast<std::size_t>(width) * height, 0);
  // Glyph bitmaps up to this size are kept for the next render; larger ones
  // (huge point sizes) are rendered when visible and let go at once.
  constexpr std::size_t kCachedBitmapBytes = 64 * 1024;
  const long long baseline = cellY + ascent_;
  long long pen = cellX;
  for (char ch : text) {
    const auto code = static_cast<std::uint8_t>(ch);
    Glyph& g = glyph(code);
    const bool mayTouch = g.hasInk && pen + g.inkRight > 0 && pen + g.inkLeft < width &&
                          baseline - g.inkTop < height && baseline - g.inkBottom > 0;
    if (mayTouch) {
      std::optional<Bitmap> fresh;
      if (!g.bitmap) {
        fresh = renderBitmap(code);
        if (fresh->values.size() <= kCachedBitmapBytes) g.bitmap = std::move(fresh);
      }
      const Bitmap& bm = g.bitmap ? *g.bitmap : *fresh;
      const long long left = pen + bm.left, top = baseline - bm.top;
      const long long x0 = std::max<long long>(left, 0), x1 = std::min<long long>(left + bm.width, width);
      const long long y0 = std::max<long long>(top, 0), y1 = std::min<long long>(top + bm.height, height);
      if (x0 < x1 && y0 < y1) {
        const bool first = mask.left >= mask.right;
        mask.left = static_cast<int>(first ? x0 : std::min<long long>(mask.left, x0));
        mask.right = static_cast<int>(first ? x1 : std::max<long long>(mask.right, x1));
        mask.top = static_cast<int>(first ? y0 : std::min<long long>(mask.top, y0));
        mask.bottom = static_cast<int>(first ? y1 : std::max<long long>(mask.bottom, y1));
      }
      for (long long y = y0; y < y1; ++y) {
        const std::uint8_t* src = bm.values.data() + (y - top) * bm.width + (x0 - left);
        std::uint8_t* dst = mask.values.data() + y * width + x0;
        for (long long x = x0; x < x1; ++x, ++src, ++dst) *dst = std::max(*dst, *src);
      }
    }
    pen += g.advance;
  }
  return mask;
}

}  // namespace tsw
