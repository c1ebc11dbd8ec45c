/*
 * Splits texts with brace fields into pieces, joins the pieces again with looked-up values, and
 * does both for the layers of a project. FindProjectFields remembers layers by their index, so
 * FillProject needs a project whose two layer collections are still arranged as they were when
 * searched. A copy of the project serves as well, as nothing points back into the first one.
 */
#include "model/template_fields.h"

#include <algorithm>

namespace tsw {

// "a{{b{x}" yields the literal "a{b" and the field "x". An error returns a fresh result, so pieces
// found before it are not handed out.
TemplateParse ParseTemplate(std::string_view text) {
  TemplateParse result;
  std::string literal;
  const auto flushLiteral = [&] {
    if (!literal.empty()) result.pieces.push_back({std::move(literal), false});
    // A moved-from string has no specified content, so it is emptied before the next literal is
    // gathered.
    literal.clear();
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '}') {
      if (i + 1 < text.size() && text[i + 1] == '}') {
        literal += '}';
        ++i;
        continue;
      }
      return {{}, "a \"}\" closes no field (write \"}}\" for a brace of its own)"};
    }
    if (c != '{') {
      literal += c;
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '{') {
      literal += '{';
      ++i;
      continue;
    }
    // Looks for either brace, so that a second "{" inside a field is caught before any "}" behind
    // it.
    const std::size_t close = text.find_first_of("{}", i + 1);
    if (close == std::string_view::npos || text[close] == '{')
      return {{}, "a \"{\" is not closed (write \"{{\" for a brace of its own)"};
    if (close == i + 1) return {{}, "\"{}\" names no field"};
    flushLiteral();
    result.pieces.push_back({std::string(text.substr(i + 1, close - i - 1)), true});
    // Resumes behind the closing brace, so "{a}}}" reads as the field "a" and then a literal "}".
    i = close;
  }
  flushLiteral();
  return result;
}

bool HasFields(const TemplatePieces& pieces) {
  return std::any_of(pieces.begin(), pieces.end(), [](const TemplatePiece& p) { return p.field; });
}

TemplateFill FillTemplate(const TemplatePieces& pieces, const FieldLookup& lookup) {
  TemplateFill fill;
  for (const TemplatePiece& piece : pieces) {
    if (!piece.field) {
      fill.text += piece.text;
      continue;
    }
    const std::optional<std::string> value = lookup(piece.text);
    if (!value) {
      // The name doubles as the sign of failure. That works because ParseTemplate never produces a
      // field with an empty name.
      fill.missingField = piece.text;
      return fill;
    }
    fill.text += *value;
  }
  return fill;
}

ProjectTemplate FindProjectFields(const Project& project) {
  ProjectTemplate found;
  const auto addSlot = [&found](const LayerBase& layer, std::size_t index, bool image, std::string_view text) {
    TemplateParse parse = ParseTemplate(text);
    if (!parse.error.empty()) {
      found.error = std::string(image ? "the picture path" : "the text") + " of layer \"" + layer.Name + "\": " +
                    parse.error;
      return false;
    }
    // A text without fields gets no slot, so FillProject leaves it as written, doubled braces
    // included.
    if (!HasFields(parse.pieces)) return true;
    for (const TemplatePiece& piece : parse.pieces)
      if (piece.field && std::find(found.fields.begin(), found.fields.end(), piece.text) == found.fields.end())
        found.fields.push_back(piece.text);
    found.slots.push_back({index, image, std::move(parse.pieces)});
    return true;
  };
  // An id in the order that matches no layer is passed over. At the first malformed text the
  // search ends with the slots found so far, so the error has to be checked before the slots are
  // used.
  for (const LayerId id : project.LayerOrder) {
    const ConstLayerRef layer = FindLayer(project, id);
    const bool ok = layer.text
                        ? addSlot(*layer.text, static_cast<std::size_t>(layer.text - project.TextLayers.data()), false,
                                  LayerText(*layer.text))
                    : layer.image ? addSlot(*layer.image,
                                            static_cast<std::size_t>(layer.image - project.ImageLayers.data()), true,
                                            layer.image->ImagePath)
                                  : true;
    if (!ok) return found;
  }
  return found;
}

std::optional<std::string> FillProject(Project& project, const ProjectTemplate& slots, const FieldLookup& lookup) {
  std::vector<std::string> filled;
  filled.reserve(slots.slots.size());
  // All values are looked up before the first layer is written; a missing field can then return
  // with the project untouched.
  for (const ProjectTemplate::Slot& slot : slots.slots) {
    TemplateFill fill = FillTemplate(slot.pieces, lookup);
    if (!fill.missingField.empty()) return fill.missingField;
    filled.push_back(std::move(fill.text));
  }
  for (std::size_t i = 0; i < filled.size(); ++i) {
    const ProjectTemplate::Slot& slot = slots.slots[i];
    if (slot.image)
      project.ImageLayers[slot.layer].ImagePath = std::move(filled[i]);
    else
      SetLayerText(project.TextLayers[slot.layer], filled[i]);
  }
  return std::nullopt;
}

}  // namespace tsw
