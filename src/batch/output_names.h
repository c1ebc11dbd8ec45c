#pragma once

#include <string>
#include <string_view>

#include "model/template_fields.h"

namespace tsw {

// A field's value as it may stand in a file name: it can never lead out of
// the folders the output pattern names. Slashes, backslashes, NUL and the
// other control characters become "_", and so does each dot of "..".
std::string FileNameSafe(std::string_view value);

struct OutputName {
  std::string path;
  std::string error;  // set when the name cannot be made; path is then unusable
};

// Fills the output pattern with values already made FileNameSafe. A folder
// or file name that a field helped make may not end up empty ("a row's
// fields give an empty name"); one that ends up "." or ".." gets "_" for
// each dot. Only the pattern's own "/" separate folders.
OutputName FillOutputPattern(const TemplatePieces& pattern, const FieldLookup& safeValues);

}  // namespace tsw
