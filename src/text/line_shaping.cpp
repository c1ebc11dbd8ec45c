// The layout of a line that needs shaping: its clusters' fonts, its runs by
// direction, script and font, each shaped with HarfBuzz, set in visual order.

#include <hb.h>

#include <algorithm>
#include <climits>
#include <iterator>
#include <map>
#include <memory>

#include "text/font.h"
#include "text/font_face.h"
#include "text/text_runs.h"

namespace tsw {
namespace {

// A stretch of the line with one direction level, one script and one face.
struct Run {
  std::size_t start = 0, end = 0;
  std::uint8_t level = 0;
  std::uint32_t script = 0;
  const Font::FaceHolder* face = nullptr;
  std::string_view language;
};


// Latin, Greek and Cyrillic are set without kerning or ligatures, as a line
// of them alone always has been, so the same words look the same in any
// line.
bool SetAsPlain(const Run& run) {
  if (run.face->colorBitmaps) return false;
  switch (static_cast<hb_script_t>(run.script)) {
    case HB_SCRIPT_LATIN:
    case HB_SCRIPT_GREEK:
    case HB_SCRIPT_CYRILLIC:
    case HB_SCRIPT_COMMON:
    case HB_SCRIPT_INHERITED: return true;
    default: return false;
  }
}

constexpr hb_feature_t kPlainFeatures[] = {
    {HB_TAG('k', 'e', 'r', 'n'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
    {HB_TAG('l', 'i', 'g', 'a'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
    {HB_TAG('c', 'l', 'i', 'g'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
    {HB_TAG('c', 'a', 'l', 't'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
};

// The runs in visual order: from the highest level down to the lowest odd
// one, every stretch of runs at that level or above is reversed.
void ToVisualOrder(std::vector<Run>& runs) {
  if (runs.empty()) return;
  std::uint8_t highest = 0, lowestOdd = 255;
  for (const Run& r : runs) {
    highest = std::max(highest, r.level);
    if (r.level % 2 == 1) lowestOdd = std::min(lowestOdd, r.level);
  }
  for (int level = highest; level >= lowestOdd && level > 0; --level) {
    for (std::size_t i = 0; i < runs.size();) {
      if (runs[i].level < level) {
        ++i;
        continue;
      }
      std::size_t end = i;
      while (end < runs.size() && runs[end].level >= level) ++end;
      std::reverse(runs.begin() + static_cast<std::ptrdiff_t>(i), runs.begin() + static_cast<std::ptrdiff_t>(end));
      i = end;
    }
  }
}

}  // namespace

std::vector<Font::PlacedGlyph> Font::shapeLine(std::u32string_view whole, bool crisp, long long* advance) const {
  std::vector<PlacedGlyph> out;
  if (advance != nullptr) *advance = 0;
  std::u32string bounded;
  const std::u32string_view text = WithoutExcessMarks(whole, bounded);
  if (text.empty() || text.size() > static_cast<std::size_t>(INT_MAX / 4)) return out;
  const std::vector<std::uint8_t> levels = BidiLevels(text);
  const std::vector<std::uint32_t> scripts = ResolvedScripts(text);
  const std::vector<std::size_t> starts = ClusterStarts(text);
  std::map<std::uint32_t, std::string_view> languages;

  std::vector<Run> runs;
  for (std::size_t k = 0; k < starts.size(); ++k) {
    const std::size_t s = starts[k], e = k + 1 < starts.size() ? starts[k + 1] : text.size();
    const std::uint32_t script = scripts[s];
    auto language = languages.find(script);
    if (language == languages.end()) language = languages.emplace(script, ScriptLanguage(script, scripts)).first;
    const FaceHolder* face = &faceForCluster(text.substr(s, e - s), language->second);
    if (!runs.empty() && runs.back().level == levels[s] && runs.back().script == script && runs.back().face == face) {
      runs.back().end = e;
      continue;
    }
    runs.push_back({s, e, levels[s], script, face, language->second});
  }
  ToVisualOrder(runs);

  if (!shapingBuffer_) shapingBuffer_ = std::make_unique<ShapingBuffer>();
  hb_buffer_t* b = shapingBuffer_->buffer;
  long long pen = 0;  // 26.6
  for (const Run& run : runs) {
    hb_buffer_clear_contents(b);
    // The whole line is the context, so letters join across fonts and runs.
    hb_buffer_add_utf32(b, reinterpret_cast<const std::uint32_t*>(text.data()), static_cast<int>(text.size()),
                        static_cast<unsigned>(run.start), static_cast<int>(run.end - run.start));
    hb_buffer_set_direction(b, run.level % 2 == 1 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_set_script(b, static_cast<hb_script_t>(run.script));
    hb_buffer_set_language(b, run.language.empty()
                                  ? hb_language_get_default()
                                  : hb_language_from_string(run.language.data(), static_cast<int>(run.language.size())));
    unsigned flags = HB_BUFFER_FLAG_REMOVE_DEFAULT_IGNORABLES;
    if (run.start == 0) flags |= HB_BUFFER_FLAG_BOT;
    if (run.end == text.size()) flags |= HB_BUFFER_FLAG_EOT;
    hb_buffer_set_flags(b, static_cast<hb_buffer_flags_t>(flags));
    const bool plain = SetAsPlain(run);
    hb_shape(run.face->shapingFont(*this, crisp), b, plain ? kPlainFeatures : nullptr,
             plain ? static_cast<unsigned>(std::size(kPlainFeatures)) : 0);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(b, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(b, &count);
    for (unsigned i = 0; i < count; ++i) {
      out.push_back({run.face, infos[i].codepoint, RoundedPixels(pen + positions[i].x_offset),
                     RoundedPixels(positions[i].y_offset), infos[i].cluster});
      pen += positions[i].x_advance;
    }
  }
  if (advance != nullptr) *advance = RoundedPixels(pen);
  return out;
}

}  // namespace tsw
