#pragma once

#include <string>

#include "batch/batch_render.h"
#include "model/effects.h"
#include "model/project.h"

namespace tsw {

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
// the same row, names (RenderRows). Reports each faulty row on stderr with
// its line, once all are done, in the order of the rows. Returns the exit
// code: 0 when every row was written, 1 when any failed or the data cannot
// be read, 2 when the project or the pattern holds a malformed field.
// Relative picture paths mean files in the current folder, as for one
// render.
int RenderBatch(const BatchRequest& request, const Project& project, EffectCatalogs catalogs);

}  // namespace tsw
