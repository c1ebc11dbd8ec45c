#pragma once

#include <string>
#include <string_view>

#include "model/layer_ids.h"
#include "model/program_text.h"
#include "model/project.h"

namespace tsw {

// Messages of the project commands, word for word.
inline constexpr std::string_view kProjectEmptyFileMessage =
    TSW_PROGRAM_TEXT("tsw::CoreText", "The file you have chosen is empty. Please choose a valid project file.");
inline constexpr std::string_view kProjectCannotReadMessage =
    TSW_PROGRAM_TEXT("tsw::CoreText", "Could not read the project file. Please check the path and try again.");
inline constexpr std::string_view kProjectNotValidMessage =
    TSW_PROGRAM_TEXT("tsw::CoreText", "This is not a valid Tandrel Stripewright file!");
inline constexpr std::string_view kProjectWrongVersionMessage = TSW_PROGRAM_TEXT(
    "tsw::CoreText",
    "This is a valid Tandrel Stripewright file, but the version seems to be different and cannot be loaded.");
inline constexpr std::string_view kProjectCannotCreateMessage =
    TSW_PROGRAM_TEXT("tsw::CoreText", "Error creating output file. Please check the path And try again.");

enum class ProjectReadError {
  None,
  EmptyFile,        // exists and holds 0 bytes: the current project must stay as it is
  CannotRead,       // missing or unreadable
  NotAProjectFile,  // "FileID" is not the product name
  WrongVersion,     // "FileVersion" is not "2"
};

struct ProjectReadResult {
  ProjectReadError error = ProjectReadError::None;
  // On success the opened project; after a failure other than EmptyFile a
  // new project, which is what the editor shows then.
  Project project;
};

// The message shown for a failure; empty for None.
std::string_view ProjectReadMessage(ProjectReadError error);

// Reads a project file. Every layer gets a fresh id from `ids`; fonts of
// system-font layers are loaded at `fontDpi`; images are decoded by content,
// mirrored and keyed. Damage other than the four failures is not reported:
// missing keys read as 0 or empty, unknown layer types are skipped, an image
// that cannot be loaded leaves its layer without pixels. Each slot's pending
// flips are set from its stored flip flags.
ProjectReadResult ReadProjectFile(const std::string& path, int fontDpi, LayerIdRegistry& ids = GlobalLayerIds());

// Writes the project; false when the file cannot be created or written, in
// which case an existing file is left as it was.
bool WriteProjectFile(const std::string& path, const Project& project);

// ".tsw" appended unless the last four characters already say so in any case.
std::string WithProjectExtension(const std::string& path);
// The text after the last "\" or "/".
std::string FilePart(const std::string& path);
// "name.tsw - Tandrel Stripewright v2.1"
std::string ProjectWindowTitle(const std::string& projectPath);
// "Tandrel Stripewright v2.1"
std::string ProgramTitle();

}  // namespace tsw
