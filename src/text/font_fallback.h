#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/font.h"

namespace tsw {

// A font file and the face in it.
struct FontFace {
  std::string file;
  int index = 0;
};

// The fonts fontconfig falls back on for characters a font lacks, in its
// order of preference for the font's request. The list is asked of
// fontconfig on the first character that needs it, and only then.
class FontFallbacks {
 public:
  explicit FontFallbacks(FontRequest request);
  ~FontFallbacks();
  FontFallbacks(const FontFallbacks&) = delete;
  FontFallbacks& operator=(const FontFallbacks&) = delete;

  // The most preferred font that has `c`; none when no installed font has it.
  std::optional<FontFace> fontFor(char32_t c);

  // The fonts to try for a cluster of a shaped line, most preferred first:
  // those that have every character of it that needs a glyph, then those
  // that have its first. With a language ("ja"), fonts made for it come
  // first; fonts that draw every script in one style (Unifont) come last;
  // for an emoji, colour fonts come first.
  std::vector<FontFace> fontsFor(std::u32string_view cluster, std::string_view language, bool emoji);

  struct Candidates;  // fontconfig's list, with each font's characters

 private:
  Candidates& candidates(std::string_view language);

  FontRequest request_;
  std::unique_ptr<Candidates> candidates_;
  std::map<std::string, std::unique_ptr<Candidates>, std::less<>> byLanguage_;
};

}  // namespace tsw
