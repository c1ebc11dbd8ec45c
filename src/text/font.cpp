#include "text/font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H
#include FT_OUTLINE_H

#include <algorithm>
#include <climits>
#include <cmath>

#include <mutex>

#include "text/font_fallback.h"
#include "text/font_match.h"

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

// FreeType wants faces of one library opened and closed one at a time; fonts
// of different threads (a batch's workers) open fallback faces as they draw.
std::mutex& FaceLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

struct Font::FaceHolder {
  FT_Face face = nullptr;
  // Slant and weight made up for a face that lacks the asked-for style.
  bool emboldenSynthetic = false;
  bool obliqueSynthetic = false;
  ~FaceHolder() {
    if (face == nullptr) return;
    const std::lock_guard<std::mutex> hold(FaceLock());
    FT_Done_Face(face);
  }
};

namespace {

// Opens the face at the pixel height, with the synthetic styles the request
// needs and the face lacks.
std::unique_ptr<Font::FaceHolder> OpenFace(const std::string& file, int index, int pixelHeight, int style,
                                           bool matchBold, bool matchItalic) {
  FT_Library lib = Library();
  if (lib == nullptr) return nullptr;
  auto holder = std::make_unique<Font::FaceHolder>();
  {
    const std::lock_guard<std::mutex> hold(FaceLock());
    if (FT_New_Face(lib, file.c_str(), index, &holder->face) != 0) return nullptr;
  }
  FT_Face face = holder->face;
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelHeight)) != 0) return nullptr;
  FT_Select_Charmap(face, FT_ENCODING_UNICODE);
  const bool faceBold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0 || matchBold;
  const bool faceItalic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0 || matchItalic;
  holder->emboldenSynthetic = (style & kFontStyleBold) && !faceBold;
  holder->obliqueSynthetic = (style & kFontStyleItalic) && !faceItalic;
  return holder;
}

// Control characters keep the font's own missing-glyph box, as they always
// have; no other font is asked for them.
bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

}  // namespace

int FontPixelHeight(int pointSize, int dpi) {
  // Rounds half away from zero, as the platform's MulDiv does.
  const double px = static_cast<double>(pointSize) * dpi / 72.0;
  return static_cast<int>(std::lround(px));
}

Font::Font() = default;
Font::~Font() = default;

std::unique_ptr<Font> Font::Load(const FontRequest& request) {
  const auto match = MatchFont(request);
  if (!match) return nullptr;
  std::unique_ptr<Font> font(new Font());
  font->request_ = request;
  font->file_ = match->file;
  font->pixelHeight_ = std::clamp(FontPixelHeight(request.pointSize, request.dpi), 1, 2048);
  font->face_ = OpenFace(match->file, match->index, font->pixelHeight_, request.style, match->bold, match->italic);
  if (!font->face_) return nullptr;
  FT_Face face = font->face_->face;
  // The text cell's top lies the font's ascent above the baseline. Windows
  // takes it from the OS/2 table, so do the same where the table exists.
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (os2 != nullptr && os2->usWinAscent > 0 && face->units_per_EM > 0)
    font->ascent_ = static_cast<int>(std::lround(static_cast<double>(os2->usWinAscent) * font->pixelHeight_ /
                                                 face->units_per_EM));
  else
    font->ascent_ = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
  return font;
}

const Font::FaceHolder& Font::faceFor(char32_t c) const {
  if (IsControl(c) || FT_Get_Char_Index(face_->face, c) != 0) return *face_;
  if (const auto known = fallbackFor_.find(c); known != fallbackFor_.end()) return *known->second;
  if (!fallbacks_) fallbacks_ = std::make_unique<FontFallbacks>(request_);
  const FaceHolder* chosen = face_.get();
  if (const auto other = fallbacks_->fontFor(c)) {
    const std::string key = other->file + '\n' + std::to_string(other->index);
    auto& holder = fallbackFaces_[key];
    if (!holder) holder = OpenFace(other->file, other->index, pixelHeight_, request_.style, false, false);
    // fontconfig's character sets can claim what the face's cmap lacks.
    if (holder && FT_Get_Char_Index(holder->face, c) != 0) chosen = holder.get();
  }
  fallbackFor_.emplace(c, chosen);
  return *chosen;
}

// Loads the glyph into its face's slot, with any synthetic slant and weight
// applied; false when the face has no usable glyph. Smoothed glyphs always
// come from the outline; crisp ones are hinted for black and white and may
// come from the face's bitmaps.
bool Font::loadGlyph(const Glyph& g, bool crisp) const {
  FT_Face face = g.face->face;
  const FT_Int32 flags = crisp ? (FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) : (FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP);
  if (FT_Load_Glyph(face, g.index, flags) != 0) return false;
  if (g.face->obliqueSynthetic) FT_GlyphSlot_Oblique(face->glyph);
  if (g.face->emboldenSynthetic) FT_GlyphSlot_Embolden(face->glyph);
  return true;
}

Font::Bitmap Font::renderBitmap(const Glyph& g, bool crisp) const {
  Bitmap out;
  if (!loadGlyph(g, crisp)) return out;
  const FT_GlyphSlot slot = g.face->face->glyph;
  if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
      FT_Render_Glyph(slot, crisp ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0)
    return out;
  const FT_Bitmap& bm = slot->bitmap;
  const bool mono = bm.pixel_mode == FT_PIXEL_MODE_MONO;
  if ((!mono && bm.pixel_mode != FT_PIXEL_MODE_GRAY) || (mono && !crisp) || bm.width == 0 || bm.rows == 0) return out;
  out.left = slot->bitmap_left;
  out.top = slot->bitmap_top;
  out.width = static_cast<int>(bm.width);
  out.height = static_cast<int>(bm.rows);
  out.values.resize(static_cast<std::size_t>(out.width) * out.height);
  for (int y = 0; y < out.height; ++y) {
    const unsigned char* src = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
    std::uint8_t* dst = out.values.data() + static_cast<std::ptrdiff_t>(y) * out.width;
    if (mono) {
      for (int x = 0; x < out.width; ++x) dst[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
    } else if (crisp) {
      // A grey bitmap of the face's own, made black and white at half coverage.
      for (int x = 0; x < out.width; ++x) dst[x] = src[x] >= 128 ? 255 : 0;
    } else {
      std::copy(src, src + out.width, dst);
    }
  }
  return out;
}

Font::Glyph& Font::glyph(char32_t c, bool crisp) const {
  std::optional<Glyph>* slot = nullptr;
  if (c < 256) {
    slot = &glyphs_[crisp][c];
    if (*slot) return **slot;
  } else if (const auto found = moreGlyphs_[crisp].find(c); found != moreGlyphs_[crisp].end()) {
    return found->second;
  }
  Glyph made;
  made.face = &faceFor(c);
  made.index = FT_Get_Char_Index(made.face->face, c);
  Glyph& out = slot ? slot->emplace(std::move(made)) : moreGlyphs_[crisp].emplace(c, std::move(made)).first->second;
  if (!loadGlyph(out, crisp)) return out;
  const FT_GlyphSlot g = out.face->face->glyph;
  out.advance = static_cast<int>((g->advance.x + 32) >> 6);
  if (g->format != FT_GLYPH_FORMAT_OUTLINE) {
    // No outline to measure: render it now and take the bitmap's own box.
    Bitmap bitmap = renderBitmap(out, crisp);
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

CoverageMask Font::rasterize(std::u32string_view text, long long cellX, long long cellY, int width, int height,
                             bool crisp) const {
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
  for (char32_t c : text) {
    Glyph& g = glyph(c, crisp);
    const bool mayTouch = g.hasInk && pen + g.inkRight > 0 && pen + g.inkLeft < width &&
                          baseline - g.inkTop < height && baseline - g.inkBottom > 0;
    if (mayTouch) {
      std::optional<Bitmap> fresh;
      if (!g.bitmap) {
        fresh = renderBitmap(g, crisp);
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
