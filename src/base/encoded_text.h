#pragma once

#include <string>
#include <string_view>

namespace tsw {

// A few texts are kept in the program encoded, four characters standing for
// three: the uuencode alphabet without its length characters and lines.
// Decoded characters whose code is 0 are dropped; a position past the end
// counts as code 0. Bytes of Windows-1252.
std::string DecodeText(std::string_view encoded);
// The inverse, for the build: whole groups of four, a short last group
// padded with code 0, which decodes to nothing.
std::string EncodeText(std::string_view bytes);

}  // namespace tsw
