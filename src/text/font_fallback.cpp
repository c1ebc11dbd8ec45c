/*
 * Finds the fonts that can stand in for characters another font lacks. The fonts fontconfig sorts
 * for the request are listed once for each language and kept with their character sets, so later
 * lookups only test those sets. fontFor takes the first font that has a character, while fontsFor
 * ranks the fonts for a whole cluster in rounds of falling preference.
 */
#include "text/font_fallback.h"

#include <fontconfig/fontconfig.h>

#include "text/font_match.h"
#include "text/text_runs.h"

#include <algorithm>

namespace tsw {

// Each entry holds one reference to its character set, released here and not by Entry itself. A
// copied Entry shares that reference and must not outlive the list.
struct FontFallbacks::Candidates {
  struct Entry {
    FontFace face;
    FcCharSet* charset = nullptr;
    bool color = false;
    bool lastResort = false;  // one style for every script
  };
  std::vector<Entry> entries;
  ~Candidates() {
    for (Entry& e : entries) FcCharSetDestroy(e.charset);
  }
};

FontFallbacks::FontFallbacks(FontRequest request) : request_(std::move(request)) {}
// Defined here, where Candidates is complete, because the unique_ptr has to delete it.
FontFallbacks::~FontFallbacks() = default;

namespace {

// fontconfig's sorted list for the request, trimmed to the fonts that add
// characters the ones before them lack.
void ListCandidates(const FontRequest& request, std::string_view language,
                    std::vector<FontFallbacks::Candidates::Entry>& out);

}  // namespace

// Uses the list made without a language; nullopt when no listed font has the character or the list
// is empty.
std::optional<FontFace> FontFallbacks::fontFor(char32_t c) {
  for (const auto& e : candidates({}).entries)
    if (FcCharSetHasChar(e.charset, static_cast<FcChar32>(c))) return e.face;
  return std::nullopt;
}

FontFallbacks::Candidates& FontFallbacks::candidates(std::string_view language) {
  std::unique_ptr<Candidates>* slot = &candidates_;
  if (!language.empty()) {
    auto found = byLanguage_.find(language);
    // The key string is built only for a language not met before.
    if (found == byLanguage_.end()) found = byLanguage_.emplace(std::string(language), nullptr).first;
    slot = &found->second;
  }
  if (!*slot) {
    *slot = std::make_unique<Candidates>();
    // If listing fails, the empty list is kept and not tried again. Lists live on the heap, so a
    // returned reference survives the adding of other languages.
    ListCandidates(request_, language, (*slot)->entries);
  }
  return **slot;
}

std::vector<FontFace> FontFallbacks::fontsFor(std::u32string_view cluster, std::string_view language, bool emoji) {
  std::vector<FontFace> out;
  // Also protects hasFirst, which reads the cluster's front.
  if (cluster.empty()) return out;
  const auto& entries = candidates(language).entries;
  // Characters that IsDefaultIgnorable accepts do not count, so a font is not passed over for
  // lacking them; a cluster of nothing else suits every entry.
  const auto hasAll = [&cluster](const Candidates::Entry& e) {
    for (const char32_t c : cluster)
      if (!IsDefaultIgnorable(c) && !FcCharSetHasChar(e.charset, static_cast<FcChar32>(c))) return false;
    return true;
  };
  const auto hasFirst = [&cluster](const Candidates::Entry& e) {
    return FcCharSetHasChar(e.charset, static_cast<FcChar32>(cluster.front())) != 0;
  };
  // Rounds of preference: what each round takes, in fontconfig's order.
  const auto take = [&](auto&& wanted) {
    for (const auto& e : entries) {
      if (!wanted(e)) continue;
      // Later rounds accept fonts that earlier ones took, so a face, known by file and index,
      // keeps its first and best place.
      const bool known = std::any_of(out.begin(), out.end(), [&e](const FontFace& f) {
        return f.file == e.face.file && f.index == e.face.index;
      });
      if (!known) out.push_back(e.face);
    }
  };
  // Say the list holds A, plain with the whole cluster, B, in colour with the whole cluster, and C
  // with its first character only. For an emoji the rounds add B, then A, then nothing, then C;
  // otherwise A comes before B.
  if (emoji) take([&](const auto& e) { return e.color && hasAll(e); });
  take([&](const auto& e) { return !e.lastResort && hasAll(e); });
  take([&](const auto& e) { return hasAll(e); });
  take([&](const auto& e) { return hasFirst(e); });
  return out;
}

namespace {

// Fonts that give every script the same look, drawn from a grid of pixels,
// cover almost everything; a font made for the script is better.
bool IsLastResort(FcPattern* font) {
  FcChar8* family = nullptr;
  if (FcPatternGetString(font, FC_FAMILY, 0, &family) != FcResultMatch || family == nullptr) return false;
  const std::string_view name(reinterpret_cast<const char*>(family));
  // Matching the first seven letters also takes in families whose names go on after "Unifont";
  // substr copes with shorter names.
  return name.substr(0, 7) == "Unifont" || name == "Last Resort";
}

void ListCandidates(const FontRequest& request, std::string_view language,
                    std::vector<FontFallbacks::Candidates::Entry>& out) {
  // Each early return leaves `out` empty, which callers see as no fallback at all.
  if (!FcInit()) return;
  // A foundry tag ("Family [foundry]") only narrows the first choice; the
  // fallbacks follow the family.
  FcPattern* pattern = FontPattern(request, SplitFoundryTag(request.family), false, language);
  if (pattern == nullptr) return;
  FcResult result = FcResultNoMatch;
  FcFontSet* set = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result);
  FcPatternDestroy(pattern);
  if (set == nullptr) return;
  for (int i = 0; i < set->nfont; ++i) {
    FcChar8* file = nullptr;
    FcCharSet* charset = nullptr;
    // The path and character set fetched here still belong to the font set. A font without either
    // is skipped, as it could not be opened or tested.
    if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch || file == nullptr) continue;
    if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &charset) != FcResultMatch || charset == nullptr) continue;
    FontFallbacks::Candidates::Entry e;
    e.face.file = reinterpret_cast<const char*>(file);
    FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &e.face.index);
    // Takes a reference of its own, so the character set outlives FcFontSetDestroy below.
    e.charset = FcCharSetCopy(charset);
    FcBool color = FcFalse;
    // A font that does not state the property counts as not coloured.
    e.color = FcPatternGetBool(set->fonts[i], FC_COLOR, 0, &color) == FcResultMatch && color == FcTrue;
    e.lastResort = IsLastResort(set->fonts[i]);
    out.push_back(std::move(e));
  }
  FcFontSetDestroy(set);
}

}  // namespace
}  // namespace tsw
