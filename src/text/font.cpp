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

#include "text/color_glyph.h"
#include "text/font_face.h"
#include "text/font_fallback.h"
#include "text/font_match.h"
#include "text/text_runs.h"

namespace tsw {
namespace {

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

namespace {

// The text cell's top lies the font's ascent above the baseline. Windows
// takes it from the OS/2 table, so do the same where the table exists.
int CellAscent(FT_Face face, int pixelHeight) {
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (os2 != nullptr && os2->usWinAscent > 0 && face->units_per_EM > 0)
    return static_cast<int>(std::lround(static_cast<double>(os2->usWinAscent) * pixelHeight / face->units_per_EM));
  return static_cast<int>((face->size->metrics.ascender + 63) >> 6);
}

// Glyph bitmaps up to this size are kept for the next render; larger ones
// (huge point sizes) are rendered when visible and let go at once.
constexpr std::size_t kCachedBitmapBytes = 64 * 1024;

}  // namespace

std::unique_ptr<Font> Font::Load(const FontRequest& request) {
  const auto match = MatchFont(request);
  if (!match) return nullptr;
  std::unique_ptr<Font> font(new Font());
  font->request_ = request;
  font->file_ = match->file;
  font->faceIndex_ = match->index;
  font->matchBold_ = match->bold;
  font->matchItalic_ = match->italic;
  font->pixelHeight_ = std::clamp(FontPixelHeight(request.pointSize, request.dpi), 1, 2048);
  font->face_ = OpenFace(match->file, match->index, font->pixelHeight_, request.style, match->bold, match->italic);
  if (!font->face_) return nullptr;
  font->ascent_ = CellAscent(font->face_->face, font->pixelHeight_);
  return font;
}

std::shared_ptr<const Font> Font::resized(int pixelHeight) const {
  pixelHeight = std::clamp(pixelHeight, 1, 2048);
  auto& kept = resized_[pixelHeight];
  if (kept) return kept;
  std::shared_ptr<Font> font(new Font());
  font->request_ = request_;
  font->file_ = file_;
  font->faceIndex_ = faceIndex_;
  font->matchBold_ = matchBold_;
  font->matchItalic_ = matchItalic_;
  font->pixelHeight_ = pixelHeight;
  font->face_ = OpenFace(file_, faceIndex_, pixelHeight, request_.style, matchBold_, matchItalic_);
  if (!font->face_) return nullptr;
  font->ascent_ = CellAscent(font->face_->face, pixelHeight);
  if (!fallbacks_) fallbacks_ = std::make_shared<FontFallbacks>(request_);
  font->fallbacks_ = fallbacks_;
  kept = std::move(font);
  return kept;
}

bool Font::hasGlyph(char32_t c) const { return FT_Get_Char_Index(face_->face, c) != 0; }

const Font::FaceHolder* Font::fallbackFace(const std::string& file, int index) const {
  const std::string key = file + '\n' + std::to_string(index);
  auto& holder = fallbackFaces_[key];
  if (!holder) holder = OpenFace(file, index, pixelHeight_, request_.style, false, false);
  return holder.get();
}

const Font::FaceHolder& Font::faceFor(char32_t c) const {
  if (IsControl(c) || FT_Get_Char_Index(face_->face, c) != 0) return *face_;
  if (const auto known = fallbackFor_.find(c); known != fallbackFor_.end()) return *known->second;
  if (!fallbacks_) fallbacks_ = std::make_shared<FontFallbacks>(request_);
  const FaceHolder* chosen = face_.get();
  if (const auto other = fallbacks_->fontFor(c)) {
    const FaceHolder* holder = fallbackFace(other->file, other->index);
    // fontconfig's character sets can claim what the face's cmap lacks.
    if (holder && FT_Get_Char_Index(holder->face, c) != 0) chosen = holder;
  }
  fallbackFor_.emplace(c, chosen);
  return *chosen;
}

namespace {

// Whether the face has a glyph for every character of the cluster that
// needs one.
bool FaceHasCluster(FT_Face face, std::u32string_view cluster) {
  bool any = false;
  for (const char32_t c : cluster) {
    if (IsDefaultIgnorable(c)) continue;
    if (FT_Get_Char_Index(face, c) == 0) return false;
    any = true;
  }
  return any;
}

}  // namespace

bool Font::ownFaceHas(char32_t c) const {
  if (c >= 0x10000) return FT_Get_Char_Index(face_->face, c) != 0;
  if (ownCoverage_.empty()) ownCoverage_.assign(0x10000, 0);
  std::uint8_t& known = ownCoverage_[c];  // 0 not asked yet, 1 has it, 2 lacks it
  if (known == 0) known = FT_Get_Char_Index(face_->face, c) != 0 ? 1 : 2;
  return known == 1;
}

const Font::FaceHolder& Font::faceForCluster(std::u32string_view cluster, std::string_view language) const {
  // Most clusters are one character of the font's own, below the emoji.
  if (cluster.size() == 1 && cluster[0] >= 0x20 && cluster[0] < 0x2000 && !IsControl(cluster[0]) &&
      ownFaceHas(cluster[0]))
    return *face_;
  const bool emoji = PrefersEmoji(cluster);
  if (cluster.empty() || IsControl(cluster.front())) return *face_;
  if (!emoji && FaceHasCluster(face_->face, cluster)) return *face_;
  std::u32string key(cluster);
  key += static_cast<char32_t>(0x110000);  // what the choice depends on beyond the characters
  for (const char ch : language) key += static_cast<char32_t>(static_cast<unsigned char>(ch));
  if (const auto known = clusterFaces_.find(key); known != clusterFaces_.end()) return *known->second;
  if (!fallbacks_) fallbacks_ = std::make_shared<FontFallbacks>(request_);
  const FaceHolder* chosen = nullptr;
  const FaceHolder* forBase = nullptr;
  for (const FontFace& other : fallbacks_->fontsFor(cluster, language, emoji)) {
    const FaceHolder* holder = fallbackFace(other.file, other.index);
    if (holder == nullptr) continue;
    if (FaceHasCluster(holder->face, cluster)) {
      chosen = holder;
      break;
    }
    if (forBase == nullptr && FT_Get_Char_Index(holder->face, cluster.front()) != 0) forBase = holder;
  }
  // An emoji without a colour font keeps the font's own glyph if it has one.
  if (chosen == nullptr && FaceHasCluster(face_->face, cluster)) chosen = face_.get();
  if (chosen == nullptr) chosen = forBase != nullptr ? forBase : face_.get();
  clusterFaces_.emplace(std::move(key), chosen);
  return *chosen;
}

// Loads the glyph into its face's slot, with any synthetic slant and weight
// applied; false when the face has no usable glyph. Smoothed glyphs always
// come from the outline; crisp ones are hinted for black and white and may
// come from the face's bitmaps; colour glyphs come from the face's colour
// bitmaps.
bool Font::loadGlyph(const Glyph& g, bool crisp) const {
  FT_Face face = g.face->face;
  FT_Int32 flags = crisp ? (FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) : (FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP);
  if (g.face->colorBitmaps) flags = FT_LOAD_DEFAULT | FT_LOAD_COLOR;
  if (FT_Load_Glyph(face, g.index, flags) != 0) return false;
  if (g.face->obliqueSynthetic) FT_GlyphSlot_Oblique(face->glyph);
  if (g.face->emboldenSynthetic) FT_GlyphSlot_Embolden(face->glyph);
  return true;
}

Font::Bitmap Font::renderBitmap(const Glyph& g, bool crisp) const {
  Bitmap out;
  if (!loadGlyph(g, crisp)) return out;
  const FT_GlyphSlot slot = g.face->face->glyph;
  if (g.face->colorBitmaps) {
    if (slot->format != FT_GLYPH_FORMAT_BITMAP || slot->bitmap.pixel_mode != FT_PIXEL_MODE_BGRA) return out;
    const ColorGlyph scaled = ScaleColorGlyph(slot->bitmap, slot->bitmap_left, slot->bitmap_top, g.face->bitmapScale);
    out.left = scaled.left;
    out.top = scaled.top;
    out.width = scaled.width;
    out.height = scaled.height;
    out.values = scaled.alpha;
    out.colors = scaled.colors;
    return out;
  }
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

// The glyph's advance and the box its ink can reach, from its face's slot.
void Font::measureGlyph(Glyph& out, bool crisp) const {
  if (!loadGlyph(out, crisp)) return;
  const FT_GlyphSlot g = out.face->face->glyph;
  const double scale = out.face->colorBitmaps ? out.face->bitmapScale : 1.0;
  out.advance = static_cast<int>(std::lround(static_cast<double>(g->advance.x) * scale / 64.0));
  if (!out.face->colorBitmaps) out.advance = static_cast<int>((g->advance.x + 32) >> 6);
  if (g->format != FT_GLYPH_FORMAT_OUTLINE) {
    // No outline to measure: render it now and take the bitmap's own box.
    Bitmap bitmap = renderBitmap(out, crisp);
    out.hasInk = bitmap.width > 0;
    out.inkLeft = bitmap.left;
    out.inkRight = static_cast<long long>(bitmap.left) + bitmap.width;
    out.inkTop = bitmap.top;
    out.inkBottom = static_cast<long long>(bitmap.top) - bitmap.height;
    if (bitmap.values.size() <= kCachedBitmapBytes) out.bitmap = std::move(bitmap);
    return;
  }
  if (g->outline.n_points == 0) return;
  FT_BBox box{};
  FT_Outline_Get_CBox(&g->outline, &box);
  // A pixel of slack on every side of the outward-rounded box.
  constexpr long long kSlack = 2;
  out.hasInk = true;
  out.inkLeft = (box.xMin >> 6) - kSlack;
  out.inkRight = ((box.xMax + 63) >> 6) + kSlack;
  out.inkBottom = (box.yMin >> 6) - kSlack;
  out.inkTop = ((box.yMax + 63) >> 6) + kSlack;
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
  measureGlyph(out, crisp);
  return out;
}

Font::Glyph& Font::glyphAt(const FaceHolder& face, unsigned index, bool crisp) const {
  const auto made = [&](Glyph& out) -> Glyph& {
    out.face = &face;
    out.index = index;
    measureGlyph(out, crisp);
    return out;
  };
  if (&face == face_.get() && index < static_cast<unsigned>(face_->face->num_glyphs)) {
    auto& table = ownIndexedGlyphs_[crisp];
    if (table.empty()) table.resize(static_cast<std::size_t>(face_->face->num_glyphs));
    std::unique_ptr<Glyph>& slot = table[index];
    if (slot) return *slot;
    slot = std::make_unique<Glyph>();
    return made(*slot);
  }
  // Fallback faces live as long as the font, so their addresses tell them
  // apart; glyph indexes are below 2^24 in every font format.
  const std::uint64_t key = (static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&face)) << 24) ^ index;
  auto& glyphs = indexedGlyphs_[crisp];
  if (const auto found = glyphs.find(key); found != glyphs.end() && found->second.face == &face &&
                                           found->second.index == index)
    return found->second;
  Glyph& out = glyphs.insert_or_assign(key, Glyph()).first->second;
  return made(out);
}

int Font::glyphAdvance(const FaceHolder& face, unsigned index, bool crisp) const {
  return glyphAt(face, index, crisp).advance;
}

void Font::blit(CoverageMask& mask, Glyph& g, long long penX, long long baseline, bool crisp) const {
  const bool mayTouch = g.hasInk && penX + g.inkRight > 0 && penX + g.inkLeft < mask.width &&
                        baseline - g.inkTop < mask.height && baseline - g.inkBottom > 0;
  if (!mayTouch) return;
  std::optional<Bitmap> fresh;
  if (!g.bitmap) {
    fresh = renderBitmap(g, crisp);
    if (fresh->values.size() <= kCachedBitmapBytes) g.bitmap = std::move(fresh);
  }
  const Bitmap& bm = g.bitmap ? *g.bitmap : *fresh;
  const long long left = penX + bm.left, top = baseline - bm.top;
  const long long x0 = std::max<long long>(left, 0), x1 = std::min<long long>(left + bm.width, mask.width);
  const long long y0 = std::max<long long>(top, 0), y1 = std::min<long long>(top + bm.height, mask.height);
  if (x0 >= x1 || y0 >= y1) return;
  const bool first = mask.left >= mask.right;
  mask.left = static_cast<int>(first ? x0 : std::min<long long>(mask.left, x0));
  mask.right = static_cast<int>(first ? x1 : std::max<long long>(mask.right, x1));
  mask.top = static_cast<int>(first ? y0 : std::min<long long>(mask.top, y0));
  mask.bottom = static_cast<int>(first ? y1 : std::max<long long>(mask.bottom, y1));
  const bool colored = !bm.colors.empty();
  if (colored && mask.colors.empty()) mask.colors.resize(mask.values.size());
  for (long long y = y0; y < y1; ++y) {
    const std::size_t from = static_cast<std::size_t>((y - top) * bm.width + (x0 - left));
    const std::size_t to = static_cast<std::size_t>(y * mask.width + x0);
    const std::uint8_t* src = bm.values.data() + from;
    std::uint8_t* dst = mask.values.data() + to;
    if (!colored) {
      for (long long x = x0; x < x1; ++x, ++src, ++dst) *dst = std::max(*dst, *src);
      continue;
    }
    // A colour glyph shows its own colours where it covers more than what
    // lies under it.
    const GlyphColor* color = bm.colors.data() + from;
    GlyphColor* dstColor = mask.colors.data() + to;
    for (long long x = x0; x < x1; ++x, ++src, ++dst, ++color, ++dstColor) {
      if (*src <= *dst) continue;
      *dst = *src;
      *dstColor = *color;
    }
  }
}

const std::vector<Font::PlacedGlyph>& Font::shapedLine(std::u32string_view text, bool crisp, long long* advance) const {
  ShapedLine& last = lastShaped_[crisp ? 1 : 0];
  if (!last.made || last.text != text) {
    last.made = false;
    last.glyphs = shapeLine(text, crisp, &last.advance);
    last.text.assign(text);
    last.made = true;
  }
  if (advance != nullptr) *advance = last.advance;
  return last.glyphs;
}

std::vector<Font::PlacedGlyph> Font::layout(std::u32string_view text, bool crisp, long long* advance) const {
  if (NeedsShaping(text)) return shapedLine(text, crisp, advance);
  std::vector<PlacedGlyph> out;
  out.reserve(text.size());
  long long pen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const Glyph& g = glyph(text[i], crisp);
    out.push_back({g.face, g.index, pen, 0, i});
    pen += g.advance;
  }
  if (advance != nullptr) *advance = pen;
  return out;
}

long long Font::advance(std::u32string_view text, bool crisp) const {
  long long pen = 0;
  if (!NeedsShaping(text)) {
    for (const char32_t c : text) pen += glyph(c, crisp).advance;
    return pen;
  }
  shapedLine(text, crisp, &pen);
  return pen;
}

CoverageMask Font::rasterize(std::u32string_view text, long long cellX, long long cellY, int width, int height,
                             bool crisp) const {
  CoverageMask mask;
  if (width <= 0 || height <= 0) return mask;
  mask.width = width;
  mask.height = height;
  mask.values.assign(static_cast<std::size_t>(width) * height, 0);
  const long long baseline = cellY + ascent_;
  if (!NeedsShaping(text)) {
    long long pen = cellX;
    for (const char32_t c : text) {
      Glyph& g = glyph(c, crisp);
      blit(mask, g, pen, baseline, crisp);
      pen += g.advance;
    }
    return mask;
  }
  for (const PlacedGlyph& p : shapedLine(text, crisp, nullptr))
    blit(mask, glyphAt(*p.face, p.index, crisp), cellX + p.x, baseline - p.y, crisp);
  return mask;
}

}  // namespace tsw
