/*
 * Cleans field values and joins them with the pattern's literal text into one path. The path grows
 * by segments, each checked when a literal slash or the pattern's end closes it; the first fault
 * ends the filling.
 */
#include "batch/output_names.h"

namespace tsw {

std::string FileNameSafe(std::string_view value) {
  std::string safe(value);
  for (char& c : safe) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == '/' || c == '\\') c = '_';
  }
  for (std::size_t at = safe.find(".."); at != std::string::npos; at = safe.find("..", at)) safe.replace(at, 2, "__");
  return safe;
}

OutputName FillOutputPattern(const TemplatePieces& pattern, const FieldLookup& safeValues) {
  OutputName name;
  std::string segment;
  bool segmentHasField = false;
  const auto endSegment = [&]() {
    if (segmentHasField) {
      if (segment.empty()) {
        name.error = "the fields give an empty file or folder name";
        return false;
      }
      // FileNameSafe leaves a lone "." as it is, so "{x}." can still add up to "..", which only
      // the whole segment shows; it becomes "__".
      if (segment == "." || segment == "..") segment.assign(segment.size(), '_');
    }
    name.path += segment;
    segment.clear();
    segmentHasField = false;
    return true;
  };
  for (const TemplatePiece& piece : pattern) {
    if (piece.field) {
      const std::optional<std::string> value = safeValues(piece.text);
      if (!value) {
        name.error = "no value for the field \"" + piece.text + "\"";
        return name;
      }
      segment += *value;
      segmentHasField = true;
      continue;
    }
    for (const char c : piece.text) {
      if (c != '/') {
        segment += c;
        continue;
      }
      if (!endSegment()) return name;
      name.path += '/';
    }
  }
  // No slash closes the last segment; if it fails, name.error is already set.
  endSegment();
  return name;
}

}  // namespace tsw
