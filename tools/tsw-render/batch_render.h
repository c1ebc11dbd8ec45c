#pragma once

#include <optional>
#include <string>

#include "image/codecs/image_encode.h"
#include "model/effects.h"
#include "model/project.h"
#include "render/animation_export.h"

namespace tsw {

// What each bar of a batch is written as; the same choices as one render.
struct BatchOutput {
  std::optional<ExportFormat> still;
  std::optional<AnimationFormat> animated;
  bool smallest = false;  // the smallest PNG of the still picture
  bool preview = false;
  std::optional<int> fitSize;
  int frame = 0;
};

struct BatchRequest {
  std::string projectPath;    // as given, for messages
  std::string dataPath;       // as given, for messages
  std::string dataFile;       // the same, absolute
  std::string outputPattern;  // as given: "bars/{name}.png"
  std::string startFolder;    // what a relative pattern is relative to
  BatchOutput output;
  unsigned jobs = 0;  // 0: one for each processor
};

// Renders `project` once for each row of the data file, its fields filled
// from the row, and writes each bar where the output pattern, filled from
// the same row, names. Reports each faulty row on stderr with its line and
// renders the others. Returns the exit code: 0 when every row was written,
// 1 when any failed or the data cannot be read, 2 when the project or the
// pattern holds a malformed field. Relative picture paths mean files in the
// current folder, as for one render.
int RenderBatch(const BatchRequest& request, const Project& project, EffectCatalogs catalogs);

}  // namespace tsw
