#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/project.h"

namespace tsw {

// Texts with fields: "{name}" stands for the value of the field "name",
// "{{" and "}}" for a brace of their own. A field name is any text without
// braces, at least one character long, taken as written (spaces count).
//
// A text split into what it says literally and the fields between.
struct TemplatePiece {
  std::string text;    // the literal text, braces unescaped, or the field's name
  bool field = false;
  friend bool operator==(const TemplatePiece&, const TemplatePiece&) = default;
};
using TemplatePieces = std::vector<TemplatePiece>;

struct TemplateParse {
  TemplatePieces pieces;
  std::string error;  // empty when the text is well formed
};

// Splits `text`; a "{" that is never closed, a "}" that closes nothing, an
// empty "{}" and a "{" inside a field are errors.
TemplateParse ParseTemplate(std::string_view text);

// Whether the text holds any field; false for a malformed one too.
bool HasFields(const TemplatePieces& pieces);

// The value of a field, already made fit for where it goes; nothing when
// there is none (the fill then fails, naming the field).
using FieldLookup = std::function<std::optional<std::string>(const std::string& name)>;

struct TemplateFill {
  std::string text;
  std::string missingField;  // set when a field had no value; text is then unusable
};
TemplateFill FillTemplate(const TemplatePieces& pieces, const FieldLookup& lookup);

// The places in a project that may hold fields: each text layer's text and
// each image layer's picture path, parsed, for those that hold a field.
struct ProjectTemplate {
  struct Slot {
    std::size_t layer = 0;  // index into TextLayers or ImageLayers
    bool image = false;
    TemplatePieces pieces;
  };
  std::vector<Slot> slots;
  // Every field named, in order of first use (layers in stacking order,
  // the bottom first).
  std::vector<std::string> fields;
  // The first malformed text or path, naming its layer; empty when none.
  std::string error;
};
ProjectTemplate FindProjectFields(const Project& project);

// Gives the project's slots their values: texts through SetLayerText (the
// values are UTF-8), picture paths as filled (the caller loads the pictures).
// On a missing field nothing is changed and the field's name is returned.
std::optional<std::string> FillProject(Project& project, const ProjectTemplate& slots, const FieldLookup& lookup);

}  // namespace tsw
