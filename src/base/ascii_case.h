#pragma once

#include <string>

namespace tsw {

// Letter case folded as the file formats and the registry fold it: A to Z
// only, so that other bytes of any code page stay as they are.
constexpr char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string AsciiLowered(std::string text) {
  for (char& c : text) c = AsciiLower(c);
  return text;
}

}  // namespace tsw
