#include "batch_command.h"

#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <vector>

#include "storage/data_rows.h"

namespace tsw {
namespace {

class Progress {
 public:
  void Start(std::size_t total) {
    total_ = total;
    shown_ = ::isatty(STDERR_FILENO) == 1;
  }
  void Step() {
    const std::size_t done = ++done_;
    if (!shown_) return;
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(mutex_);
    if (done != total_ && now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    std::fprintf(stderr, "\r%zu/%zu bars", done, total_);
    std::fflush(stderr);
  }
  void Finish() {
    if (shown_ && total_ > 0) std::fputs("\n", stderr);
  }

 private:
  std::size_t total_ = 0;
  bool shown_ = false;
  std::atomic<std::size_t> done_{0};
  std::mutex mutex_;
  std::chrono::steady_clock::time_point last_{};
};

}  // namespace

int RenderBatch(const BatchRequest& request, const Project& project, EffectCatalogs catalogs) {
  const DataTable table = ReadDataFile(request.dataFile);

  // Every bar allocates and frees the same few buffers (pixels, the
  // encoder's state); handing that memory back to the system after each one
  // and faulting it in again costs more than the drawing. Kept instead: at
  // most what one bar needs, per thread.
  ::mallopt(M_TRIM_THRESHOLD, 256 << 20);
  ::mallopt(M_MMAP_THRESHOLD, 64 << 20);

  // The faults are told once the batch is done, in the order of the rows,
  // however the threads shared them out; the progress line shows meanwhile.
  std::vector<std::string> faults(table.rows.size());
  std::vector<std::vector<std::string>> notes(table.rows.size());
  Progress progress;
  bool drawing = false;
  BatchEvents events;
  events.drawing = [&](std::size_t bars) {
    drawing = true;
    progress.Start(bars);
  };
  events.row = [&](const BatchRowReport& report) {
    faults[report.row] = report.fault;
    notes[report.row] = report.notes;
    if (drawing) progress.Step();
  };
  const BatchSettings settings{request.outputPattern, request.startFolder, request.output, request.jobs};
  const BatchResult result = RenderRows(project, catalogs, table, settings, events);
  switch (result.stop) {
    case BatchStop::None: break;
    case BatchStop::Pattern:
    case BatchStop::Project: std::fprintf(stderr, "tsw-render: %s\n", result.message.c_str()); return 2;
    case BatchStop::Frame:
      std::fprintf(stderr, "tsw-render: %s: %s\n", request.projectPath.c_str(), result.message.c_str());
      return 1;
    case BatchStop::Data:
      std::fprintf(stderr, "tsw-render: %s: %s\n", request.dataPath.c_str(), result.message.c_str());
      return 1;
    case BatchStop::Folder: std::fprintf(stderr, "tsw-render: %s\n", result.message.c_str()); return 1;
  }
  progress.Finish();
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    if (!faults[r].empty())
      std::fprintf(stderr, "tsw-render: %s:%zu: %s\n", request.dataPath.c_str(), table.rows[r].line, faults[r].c_str());
    // A row written with a text made smaller or cut, or with characters the
    // built-in font lacks: written all the same, and the exit code stays.
    for (const std::string& note : notes[r])
      std::fprintf(stderr, "tsw-render: %s:%zu: note: %s\n", request.dataPath.c_str(), table.rows[r].line,
                   note.c_str());
  }
  return result.faulty > 0 ? 1 : 0;
}

}  // namespace tsw
