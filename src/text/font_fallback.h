#pragma once

#include <memory>
#include <optional>
#include <string>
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

  struct Candidates;  // fontconfig's list, with each font's characters

 private:
  FontRequest request_;
  std::unique_ptr<Candidates> candidates_;
};

}  // namespace tsw
