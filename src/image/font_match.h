#pragma once

#include <optional>
#include <string>

#include "image/font.h"

namespace tsw {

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
