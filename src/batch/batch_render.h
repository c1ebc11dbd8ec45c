#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "image/codecs/image_encode.h"
#include "model/effects.h"
#include "model/project.h"
#include "render/animation_export.h"
#include "render/compositor.h"
#include "storage/data_rows.h"

namespace tsw {

// What each bar of a batch is written as; the same choices as one render.
struct BatchOutput {
  std::optional<ExportFormat> still;
  std::optional<AnimationFormat> animated;
  bool smallest = false;  // the smallest PNG of the still picture
  bool preview = false;
  std::optional<int> fitSize;
  int frame = 0;
  int jpegQuality = kMaxJpegQuality;  // 1 .. 100, for a JPEG
};

// What a file name's extension asks for, as tsw-render takes it without
// --format: .png, .jpg and .jpeg, .bmp as still pictures, .gif as an
// animated one, in either letter case; nothing for any other name.
std::optional<BatchOutput> BatchOutputForName(const std::string& name);

// Why the output pattern is malformed ("{" never closed...); empty when it
// is well formed.
std::string PatternError(const std::string& pattern);

// The folder a pattern's files go to when no field helps name it, which
// must then exist; nothing when a field does, or the folder part is
// malformed. "bars/{name}.png" gives "bars".
std::optional<std::string> PatternFolder(const std::string& pattern);

struct BatchSettings {
  std::string outputPattern;  // as given: "bars/{name}.png"
  std::string startFolder;    // what a relative pattern is relative to
  BatchOutput output;
  unsigned jobs = 0;  // bars drawn at a time; 0: one for each processor
};

// Why a batch wrote nothing at all.
enum class BatchStop {
  None,
  Pattern,  // the output pattern is malformed
  Project,  // a text or a picture path of the project holds a malformed field
  Frame,    // the userbar has no frame output.frame
  Data,     // the data table could not be read, or no row has a field needed
  Folder,   // the folder every bar goes to does not exist
};

// What became of one row.
struct BatchRowReport {
  std::size_t row = 0;   // its index in DataTable::rows
  std::size_t line = 0;  // its line in the data file
  std::string path;      // the file it was to be written to; empty before it had a name
  std::string fault;     // why it was not written; empty when it was
  // What a user may want to know of a written bar: a text drawn smaller or
  // cut to fit, characters the built-in font lacks (TextLayerNotes).
  std::vector<std::string> notes;
};

struct BatchEvents {
  // Once, after the checks and before any bar is drawn: how many rows go to
  // be drawn. The others have been reported faulty by then.
  std::function<void(std::size_t bars)> drawing;
  // Each row once, one report at a time, from whichever thread finished it:
  // first the rows found faulty before drawing, in their order, then the
  // others as they are done.
  std::function<void(const BatchRowReport& report)> row;
};

struct BatchResult {
  BatchStop stop = BatchStop::None;
  std::string message;  // why it stopped
  std::size_t written = 0;
  std::size_t faulty = 0;
  bool cancelled = false;  // rows were left undrawn, and unreported
};

// Draws `project`, its fields filled, and encodes the bar as `output` asks:
// the bytes the batch writes for a row. `targets` are drawn on (an empty
// preview is not drawn); empty bytes when the bar cannot be encoded.
std::vector<std::uint8_t> EncodeBatchBar(Project& project, EffectCatalogs& catalogs, RenderTargets& targets,
                                         const BatchOutput& output);

// Renders `project` once for each row of `table`, its fields filled from the
// row, and writes each bar where the output pattern, filled from the same
// row, names (a value never leads out of the pattern's folders). A row that
// cannot be written is reported with its fault, and the others are written
// all the same; of two rows naming the same file the later one fails.
// `jobs` threads draw the bars, each with fonts and catalogs of its own,
// except that one of them draws with `project`'s own fonts: nothing else may
// draw with those meanwhile (WithOwnFonts makes a copy with its own). With
// `cancel`, each thread looks at it before it takes the next row and stops
// once it is set; the rows left are not reported. Relative picture paths
// mean files in the current folder. Waits until the threads are done and
// the files are on the disk.
BatchResult RenderRows(const Project& project, const EffectCatalogs& catalogs, const DataTable& table,
                       const BatchSettings& settings, const BatchEvents& events,
                       const std::atomic<bool>* cancel = nullptr);

// The project with fonts of its own: its text layers draw with fonts loaded
// anew from the same requests, shared with no other copy.
Project WithOwnFonts(const Project& project);

}  // namespace tsw
