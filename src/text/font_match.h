#pragma once

#include <fontconfig/fontconfig.h>

#include <optional>
#include <string>
#include <string_view>

#include "text/font.h"

namespace tsw {

// Font choosers name a family that several foundries ship as "Family
// [foundry]"; fontconfig knows only "Family".
struct FamilyName {
  std::string family;
  std::string foundry;
};
FamilyName SplitFoundryTag(const std::string& name);

// The pattern fontconfig matches and sorts fonts by for the request's style
// and `name` (with its foundry when `withFoundry`), its configuration's
// substitutions made; the caller destroys it. Null when fontconfig cannot
// make one. With a language ("ja"), fonts made for it rank first.
FcPattern* FontPattern(const FontRequest& request, const FamilyName& name, bool withFoundry,
                       std::string_view language = {});

// The font file fontconfig chooses for a request, and whether that face is
// bold or italic of its own.
struct FontMatch {
  std::string file;
  int index = 0;
  bool bold = false;
  bool italic = false;
};

// Asks fontconfig for the best face for the request's family and style;
// nothing when fontconfig cannot start or has no match.
std::optional<FontMatch> MatchFont(const FontRequest& request);

}  // namespace tsw
