#include "text/font_fallback.h"

#include <fontconfig/fontconfig.h>

#include "text/font_match.h"

namespace tsw {

struct FontFallbacks::Candidates {
  struct Entry {
    FontFace face;
    FcCharSet* charset = nullptr;
  };
  std::vector<Entry> entries;
  ~Candidates() {
    for (Entry& e : entries) FcCharSetDestroy(e.charset);
  }
};

FontFallbacks::FontFallbacks(FontRequest request) : request_(std::move(request)) {}
FontFallbacks::~FontFallbacks() = default;

namespace {

// fontconfig's sorted list for the request, trimmed to the fonts that add
// characters the ones before them lack.
void ListCandidates(const FontRequest& request, std::vector<FontFallbacks::Candidates::Entry>& out);

}  // namespace

std::optional<FontFace> FontFallbacks::fontFor(char32_t c) {
  if (!candidates_) {
    candidates_ = std::make_unique<Candidates>();
    ListCandidates(request_, candidates_->entries);
  }
  for (const auto& e : candidates_->entries)
    if (FcCharSetHasChar(e.charset, static_cast<FcChar32>(c))) return e.face;
  return std::nullopt;
}

namespace {

void ListCandidates(const FontRequest& request, std::vector<FontFallbacks::Candidates::Entry>& out) {
  if (!FcInit()) return;
  // A foundry tag ("Family [foundry]") only narrows the first choice; the
  // fallbacks follow the family.
  FcPattern* pattern = FontPattern(request, SplitFoundryTag(request.family), false);
  if (pattern == nullptr) return;
  FcResult result = FcResultNoMatch;
  FcFontSet* set = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result);
  FcPatternDestroy(pattern);
  if (set == nullptr) return;
  for (int i = 0; i < set->nfont; ++i) {
    FcChar8* file = nullptr;
    FcCharSet* charset = nullptr;
    if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch || file == nullptr) continue;
    if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &charset) != FcResultMatch || charset == nullptr) continue;
    FontFallbacks::Candidates::Entry e;
    e.face.file = reinterpret_cast<const char*>(file);
    FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &e.face.index);
    e.charset = FcCharSetCopy(charset);
    out.push_back(std::move(e));
  }
  FcFontSetDestroy(set);
}

}  // namespace
}  // namespace tsw
