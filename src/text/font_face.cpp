/*
 * Opens FreeType faces at a pixel height and builds the HarfBuzz fonts that shape with them.
 * OpenFace sets the size or picks a bitmap strike, then notes which styles must be made up. On
 * demand, shapingFont adds the HarfBuzz objects, whose width callbacks go back to
 * Font::glyphAdvance. The holder owns them all and frees them in reverse order, and FaceLock is
 * held just while a face is opened or closed.
 */
#include "text/font_face.h"

#include <hb-ft.h>

#include <cmath>
#include <cstdlib>

namespace tsw {
namespace {

// One FreeType library for the whole run. It is never released: faces may be
// owned by objects that live until exit.
FT_Library Library() {
  // Made once, on the first call; a failed start stays null for the whole run, and OpenFace then
  // returns null each time.
  static FT_Library library = [] {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
    return lib;
  }();
  return library;
}

// The strike of a colour bitmap face that scales best to the pixel height:
// the smallest at least as large, else the largest.
int NearestStrike(FT_Face face, int pixelHeight) {
  int best = -1;
  for (int i = 0; i < face->num_fixed_sizes; ++i) {
    const FT_Pos ppem = face->available_sizes[i].y_ppem;
    if (best < 0) {
      best = i;
      continue;
    }
    const FT_Pos bestPpem = face->available_sizes[best].y_ppem;
    const FT_Pos want = static_cast<FT_Pos>(pixelHeight) * 64;
    const bool fits = ppem >= want, bestFits = bestPpem >= want;
    // For a height of 20 and strikes of 16, 32 and 24 pixels, 32 replaces 16 because it is large
    // enough, then 24 replaces 32 because it is the smaller that still fits. A tie keeps the
    // earlier strike, and a face without strikes gives -1.
    if ((fits && (!bestFits || ppem < bestPpem)) || (!fits && !bestFits && ppem > bestPpem)) best = i;
  }
  return best;
}

// HarfBuzz asks the width of each glyph here: the hinted width the glyph is
// drawn with, so the shaped line sets glyphs exactly where they are drawn.
hb_position_t GlyphWidth(hb_font_t*, void* data, hb_codepoint_t glyph, void*) {
  const auto* widths = static_cast<const ShapingWidths*>(data);
  // Whole pixels become 26.6 units to match the scale set in shapingFont: 12 pixels give 768.
  return static_cast<hb_position_t>(widths->font->glyphAdvance(*widths->face, glyph, widths->crisp) * 64);
}

void GlyphWidths(hb_font_t*, void* data, unsigned count, const hb_codepoint_t* glyphs, unsigned glyphStride,
                 hb_position_t* advances, unsigned advanceStride, void*) {
  const auto* widths = static_cast<const ShapingWidths*>(data);
  for (unsigned i = 0; i < count; ++i) {
    *advances = static_cast<hb_position_t>(widths->font->glyphAdvance(*widths->face, *glyphs, widths->crisp) * 64);
    // HarfBuzz gives strides in bytes, not elements, hence the steps through char pointers.
    glyphs = reinterpret_cast<const hb_codepoint_t*>(reinterpret_cast<const char*>(glyphs) + glyphStride);
    advances = reinterpret_cast<hb_position_t*>(reinterpret_cast<char*>(advances) + advanceStride);
  }
}

hb_font_funcs_t* WidthFuncs() {
  static hb_font_funcs_t* funcs = [] {
    hb_font_funcs_t* f = hb_font_funcs_create();
    // Just the horizontal advances are replaced; HarfBuzz passes what is not set here on to the
    // parent font, shapingBase.
    hb_font_funcs_set_glyph_h_advance_func(f, GlyphWidth, nullptr, nullptr);
    hb_font_funcs_set_glyph_h_advances_func(f, GlyphWidths, nullptr, nullptr);
    hb_font_funcs_make_immutable(f);
    return f;
  }();
  return funcs;
}

}  // namespace

std::mutex& FaceLock() {
  static std::mutex lock;
  return lock;
}

Font::FaceHolder::~FaceHolder() {
  // The HarfBuzz objects go first, since their tables are read through the FreeType face.
  // Destroying a null one does nothing, so a face that never shaped a line needs no check.
  for (hb_font_t* f : shapingFonts) hb_font_destroy(f);
  hb_font_destroy(shapingBase);
  hb_face_destroy(shapingFace);
  if (face == nullptr) return;
  const std::lock_guard<std::mutex> hold(FaceLock());
  FT_Done_Face(face);
}

hb_font_t* Font::FaceHolder::shapingFont(const Font& font, bool crisp) const {
  // Made once for each kind and then returned whatever `font` is passed, so a holder must serve
  // one Font at one pixel height.
  hb_font_t*& made = shapingFonts[crisp ? 1 : 0];
  if (made != nullptr) return made;
  if (shapingBase == nullptr) {
    // The tables are read through the FreeType face, which outlives both.
    shapingFace = hb_ft_face_create(face, nullptr);
    shapingBase = hb_font_create(shapingFace);
    const int scale = font.pixelHeight() * 64;
    hb_font_set_scale(shapingBase, scale, scale);
    hb_font_set_ppem(shapingBase, static_cast<unsigned>(font.pixelHeight()),
                     static_cast<unsigned>(font.pixelHeight()));
  }
  // HarfBuzz keeps the address of this entry, not a copy, so it has to live in the holder, and
  // `font` must outlive its use for shaping.
  ShapingWidths& w = widths[crisp ? 1 : 0];
  w = {&font, this, crisp};
  made = hb_font_create_sub_font(shapingBase);
  hb_font_set_funcs(made, WidthFuncs(), &w, nullptr);
  return made;
}

std::unique_ptr<Font::FaceHolder> OpenFace(const std::string& file, int index, int pixelHeight, int style,
                                           bool matchBold, bool matchItalic) {
  FT_Library lib = Library();
  if (lib == nullptr) return nullptr;
  auto holder = std::make_unique<Font::FaceHolder>();
  {
    // The lock ends with this block: the failing returns below destroy the holder, whose
    // destructor takes the same non-recursive mutex.
    const std::lock_guard<std::mutex> hold(FaceLock());
    if (FT_New_Face(lib, file.c_str(), index, &holder->face) != 0) return nullptr;
  }
  FT_Face face = holder->face;
  if (FT_HAS_COLOR(face) && FT_HAS_FIXED_SIZES(face) && !FT_IS_SCALABLE(face)) {
    const int strike = NearestStrike(face, pixelHeight);
    if (strike < 0 || FT_Select_Size(face, strike) != 0) return nullptr;
    const double ppem = static_cast<double>(face->available_sizes[strike].y_ppem) / 64.0;
    if (ppem <= 0) return nullptr;
    holder->colorBitmaps = true;
    // A 32-pixel strike drawn at a height of 20 gives 20 / 32 = 0.625.
    holder->bitmapScale = pixelHeight / ppem;
  } else if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelHeight)) != 0) {
    return nullptr;
  }
  FT_Select_Charmap(face, FT_ENCODING_UNICODE);
  const bool faceBold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0 || matchBold;
  const bool faceItalic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0 || matchItalic;
  // A style is made up when it is asked for and neither the face's flags nor the match arguments
  // report it. Style 768 on a face flagged bold, with both match arguments false, sets only the
  // slant.
  holder->emboldenSynthetic = (style & kFontStyleBold) && !faceBold && !holder->colorBitmaps;
  holder->obliqueSynthetic = (style & kFontStyleItalic) && !faceItalic && !holder->colorBitmaps;
  return holder;
}

}  // namespace tsw
