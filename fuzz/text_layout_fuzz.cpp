// The fuzz target of line layout: any bytes, read as UTF-8 and laid out and
// drawn in an installed font, plain and crisp, and at a smaller size. Every
// glyph must come from a face of the font, its cluster must lie inside the
// text and never run past the line's end, and drawing must stay inside the
// window with its ink box around every inked pixel. A broken promise traps.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "base/text_encoding.h"
#include "text/font.h"
#include "text/text_runs.h"

namespace {

void Require(bool promise) {
  if (!promise) __builtin_trap();
}

const tsw::Font& TheFont() {
  static const std::unique_ptr<tsw::Font> font = tsw::Font::Load({"DejaVu Sans", 9, 0, 96});
  Require(font != nullptr);
  return *font;
}

void Check(const tsw::Font& font, std::u32string_view text, bool crisp) {
  long long advance = -1;
  const auto glyphs = font.layout(text, crisp, &advance);
  Require(glyphs.empty() || advance != -1);
  for (const auto& g : glyphs) {
    Require(g.face != nullptr);
    Require(g.cluster < text.size());
  }
  const auto starts = tsw::ClusterStarts(text);
  Require(text.empty() ? starts.empty() : starts.front() == 0);
  for (std::size_t i = 1; i < starts.size(); ++i) Require(starts[i] > starts[i - 1] && starts[i] < text.size());
  const tsw::CoverageMask mask = font.rasterize(text, 2, 1, 120, 19, crisp);
  Require(mask.values.size() == 120u * 19u);
  Require(mask.colors.empty() || mask.colors.size() == mask.values.size());
  for (int y = 0; y < mask.height; ++y)
    for (int x = 0; x < mask.width; ++x)
      if (mask.row(y)[x] != 0) Require(x >= mask.left && x < mask.right && y >= mask.top && y < mask.bottom);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Lines longer than a project's text fields hold teach nothing new.
  if (size > 4096) return 0;
  const std::u32string text =
      tsw::Utf8ToUnicode(std::string_view(reinterpret_cast<const char*>(data), size));
  const tsw::Font& font = TheFont();
  Check(font, text, false);
  Check(font, text, true);
  if (const auto smaller = font.resized(6)) Check(*smaller, text, false);
  return 0;
}
