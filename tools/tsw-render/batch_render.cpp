/*
 * Renders one project once for each row of a data table, on several threads, and writes each
 * result to a path built from its row. The calling thread first checks the pattern, the project's
 * fields, the columns and then each row, which ends up with either a fault text or a job. Workers
 * take jobs from a shared counter and draw with their own project, catalogs and targets; the
 * decoded pictures and the progress line are shared behind mutexes. Faults are kept by row and
 * printed only after the threads are joined.
 */
#include "batch_render.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>
#include <vector>

#include "base/atomic_write.h"
#include "model/template_fields.h"
#include "output_names.h"
#include "render/animation_frames.h"
#include "render/compositor.h"
#include "scale_to_fit.h"
#include "storage/data_rows.h"
#include "storage/shared_images.h"

namespace tsw {
namespace {

// Pictures named by fields stay decoded for the whole batch, so that rows
// showing the same picture decode it once, up to this many bytes of pixels.
constexpr std::size_t kKeptPictureBytes = 64u << 20;

// Keyed by the path text. Nothing is evicted: a picture that no longer fits the budget is decoded
// again for each row naming it, while a smaller one may still find room.
class PictureShelf {
 public:
  SharedImageResult Get(const std::string& path) {
    {
      std::lock_guard lock(mutex_);
      if (const auto found = kept_.find(path); found != kept_.end()) return found->second;
    }
    // Decoded outside the lock, so that workers wanting other pictures need not wait. Two workers
    // may thus decode the same path at once; both results are usable and the first to be inserted
    // stays.
    SharedImageResult loaded = LoadSharedImageFile(path);
    // A failure is not kept, so the next row naming this path tries the file again.
    if (!loaded.image) return loaded;
    std::size_t bytes = 0;
    if (loaded.frames)
      for (const auto& frame : loaded.frames->frames) bytes += frame->pixels.size() * sizeof(Pixel);
    else
      bytes = loaded.image->pixels.size() * sizeof(Pixel);
    std::lock_guard lock(mutex_);
    // The bytes count only when the insertion took place; otherwise a path that another worker
    // stored in the meantime would be charged twice.
    if (keptBytes_ + bytes <= kKeptPictureBytes && kept_.emplace(path, loaded).second) keptBytes_ += bytes;
    return loaded;
  }

 private:
  std::mutex mutex_;
  std::unordered_map<std::string, SharedImageResult> kept_;
  std::size_t keptBytes_ = 0;
};

// What one thread renders with: Font, the catalogs during a render and the
// layer picture cache are not to be shared between threads.
struct Worker {
  Project project;
  EffectCatalogs catalogs;
  RenderTargets targets;
};

// A row that passed the checks and the file it goes to.
struct Job {
  // Index into the table's rows and into the faults, not a line number of the data file.
  std::size_t row = 0;
  std::string path;
};

// Takes the row's filled copy as `project`, not the worker's own, and returns no bytes on failure.
// An animation returns before size, preview and frame are looked at. A still picture needs
// `output.still` set unless the smallest PNG is asked for.
std::vector<std::uint8_t> Encode(Worker& worker, Project& project, const BatchOutput& output) {
  if (output.animated) return EncodeUserbarAnimation(project, worker.catalogs, *output.animated);
  RenderUserbar(project, worker.catalogs, worker.targets, output.frame);
  const Image& drawn = output.preview ? worker.targets.preview : worker.targets.userbar;
  Image scaled;
  if (output.fitSize) scaled = ScaleToFit(drawn, *output.fitSize);
  const Image& written = output.fitSize ? scaled : drawn;
  return output.smallest ? EncodeSmallestPng(written) : EncodeImage(written, *output.still);
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

class Progress {
 public:
  Progress(std::size_t total) : total_(total), shown_(::isatty(STDERR_FILENO) == 1) {}
  void Step() {
    // Counted atomically by the workers without the mutex, which guards only `last_` and the
    // printing.
    const std::size_t done = ++done_;
    if (!shown_) return;
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(mutex_);
    // At most one update in 100 ms, except that the last bar passes whatever the time, so the line
    // can end on the full count.
    if (done != total_ && now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    std::fprintf(stderr, "\r%zu/%zu bars", done, total_);
    std::fflush(stderr);
  }
  void Finish() {
    if (shown_ && total_ > 0) std::fputs("\n", stderr);
  }

 private:
  std::size_t total_;
  bool shown_;
  std::atomic<std::size_t> done_{0};
  std::mutex mutex_;
  std::chrono::steady_clock::time_point last_{};
};

// Flushes each file system the batch wrote to, once.
void SyncFolders(const std::set<std::string>& folders) {
  std::set<dev_t> synced;
  for (const std::string& folder : folders) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat info {};
    // The device number is new only for the first folder on a file system: three folders on one
    // disk cause a single syncfs.
    if (::fstat(fd, &info) == 0 && synced.insert(info.st_dev).second) ::syncfs(fd);
    ::close(fd);
  }
}

}  // namespace

int RenderBatch(const BatchRequest& request, const Project& project, EffectCatalogs catalogs) {
  const auto usage = [](const std::string& message) {
    std::fprintf(stderr, "tsw-render: %s\n", message.c_str());
    return 2;
  };
  const auto fail = [&request](const std::string& message) {
    std::fprintf(stderr, "tsw-render: %s: %s\n", request.dataPath.c_str(), message.c_str());
    return 1;
  };
  TemplateParse pattern = ParseTemplate(request.outputPattern);
  if (!pattern.error.empty()) return usage("the output pattern " + Quoted(request.outputPattern) + ": " + pattern.error);
  // The folder goes in as a literal piece after parsing, so braces in its own name are not taken
  // for fields.
  if (!std::filesystem::path(request.outputPattern).is_absolute())
    pattern.pieces.insert(pattern.pieces.begin(), {request.startFolder + "/", false});
  const ProjectTemplate slots = FindProjectFields(project);
  if (!slots.error.empty()) return usage(slots.error);
  if (request.output.frame >= AnimationFrameCount(project)) {
    std::fprintf(stderr, "tsw-render: %s: the userbar has no frame %d: it has %d\n", request.projectPath.c_str(),
                 request.output.frame, AnimationFrameCount(project));
    return 1;
  }

  const DataTable table = ReadDataFile(request.dataFile);
  if (!table.error.empty()) return fail(table.error);
  // The fields a row must supply: those of the project, then those only the pattern uses, each
  // listed once.
  std::vector<std::string> used = slots.fields;
  for (const TemplatePiece& piece : pattern.pieces)
    if (piece.field && std::find(used.begin(), used.end(), piece.text) == used.end()) used.push_back(piece.text);
  std::unordered_map<std::string, std::size_t> column;
  // emplace keeps the first column when a name occurs twice.
  for (std::size_t i = 0; i < table.fields.size(); ++i) column.emplace(table.fields[i], i);
  // A table without rows skips this check and ends with exit code 0. With rows, it guarantees that
  // the later column.at calls for used fields find their entry.
  if (!table.rows.empty())
    for (const std::string& field : used)
      if (!column.count(field)) return fail("no row has the field " + Quoted(field));

  // Checked in the order of the rows, so that of two rows naming the same
  // file the later one fails, however the rows are shared out.
  std::vector<std::string> faults(table.rows.size());
  std::vector<Job> jobs;
  std::unordered_map<std::string, std::size_t> lineOfPath;
  std::set<std::string> folders;
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    const DataRow& row = table.rows[r];
    if (!row.fault.empty()) {
      faults[r] = row.fault;
      continue;
    }
    for (const std::string& field : used) {
      const DataValue& value = row.values[column.at(field)];
      if (value.state == DataValue::State::Missing)
        faults[r] = "no value for the field " + Quoted(field);
      else if (value.state == DataValue::State::Bad)
        faults[r] = "the field " + Quoted(field) + " holds " + value.text + ", not a text or a number";
      if (!faults[r].empty()) break;
    }
    if (!faults[r].empty()) continue;
    // Values are made safe for file names here only; the text drawn into the bar is the row's own.
    const OutputName name = FillOutputPattern(pattern.pieces, [&](const std::string& field) {
      return std::optional<std::string>(FileNameSafe(row.values[column.at(field)].text));
    });
    if (!name.error.empty()) {
      faults[r] = name.error;
      continue;
    }
    const auto [earlier, added] = lineOfPath.emplace(name.path, row.line);
    if (!added) {
      faults[r] = "writes the same file as line " + std::to_string(earlier->second) + ": " + name.path;
      continue;
    }
    folders.insert(std::filesystem::path(name.path).parent_path().string());
    jobs.push_back({r, name.path});
  }

  // Has to come before the workers start, while no file of this batch is being written.
  for (const std::string& folder : folders) RemoveLeftoverTemps(folder);
  const unsigned wanted = request.jobs > 0 ? request.jobs : std::max(1u, std::thread::hardware_concurrency());
  // No more threads than jobs, and at least one: 8 wanted for 3 jobs gives 3, and for no jobs 1.
  const std::size_t threads = std::clamp<std::size_t>(wanted, 1, std::max<std::size_t>(jobs.size(), 1));
  std::vector<Worker> workers(threads);
  for (std::size_t w = 0; w < threads; ++w) {
    workers[w].project = project;
    workers[w].catalogs = catalogs;
    if (!request.output.preview) workers[w].targets.preview = Image();  // an empty target is not drawn
    // The first worker keeps the fonts that came with the project; the others load their own from
    // the same request, since copying a project copies only the pointer to its font.
    if (w == 0) continue;
    for (TextLayer& layer : workers[w].project.TextLayers)
      if (layer.LoadedFont) layer.LoadedFont = std::shared_ptr<const Font>(Font::Load(layer.LoadedFont->request()));
  }

  // Every bar allocates and frees the same few buffers (pixels, the
  // encoder's state); handing that memory back to the system after each one
  // and faulting it in again costs more than the drawing. Kept instead: at
  // most what one bar needs, per thread.
  ::mallopt(M_TRIM_THRESHOLD, 256 << 20);
  ::mallopt(M_MMAP_THRESHOLD, 64 << 20);

  PictureShelf pictures;
  Progress progress(jobs.size());
  std::atomic<std::size_t> next{0};
  const auto work = [&](Worker& worker) {
    // Each fetch of the counter yields a different index, so a job goes to exactly one worker, and
    // a slow bar does not hold up the rest.
    for (std::size_t j = next++; j < jobs.size(); j = next++) {
      const Job& job = jobs[j];
      const DataRow& row = table.rows[job.row];
      // A fresh copy for each row, so that nothing filled in for one row remains for the next.
      Project filled = worker.project;
      FillProject(filled, slots, [&](const std::string& field) {
        return std::optional<std::string>(row.values[column.at(field)].text);
      });
      // Written without a lock: each job has a row of its own, so no two threads touch the same
      // string.
      std::string& fault = faults[job.row];
      for (const ProjectTemplate::Slot& slot : slots.slots) {
        if (!slot.image) continue;
        ImageLayer& layer = filled.ImageLayers[slot.layer];
        // The path is known only now that the row's values have been filled in.
        SharedImageResult picture = pictures.Get(layer.ImagePath);
        if (!picture.image) {
          fault = "the picture " + Quoted(layer.ImagePath) + " cannot be read: " + picture.message;
          break;
        }
        SetLayerImage(layer, std::move(picture.image), std::move(picture.frames));
      }
      if (fault.empty()) {
        // Done again for each row, after its pictures have replaced those of the template.
        AlignPendingFlips(filled, worker.catalogs);
        const std::vector<std::uint8_t> bytes = Encode(worker, filled, request.output);
        if (bytes.empty())
          fault = "the bar cannot be encoded";
        else if (!WriteFileAtomicallyUnsynced(job.path, bytes))
          fault = "cannot save " + job.path;
      }
      progress.Step();
    }
  };
  std::vector<std::thread> running;
  // The calling thread serves as the first worker, so one thread fewer is started.
  for (std::size_t w = 1; w < threads; ++w) running.emplace_back(work, std::ref(workers[w]));
  work(workers[0]);
  for (std::thread& thread : running) thread.join();
  progress.Finish();
  // The files were written unsynced; flushing once at the end spares a wait for the disk after
  // each bar.
  SyncFolders(folders);

  int exitCode = 0;
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    if (faults[r].empty()) continue;
    std::fprintf(stderr, "tsw-render: %s:%zu: %s\n", request.dataPath.c_str(), table.rows[r].line, faults[r].c_str());
    exitCode = 1;
  }
  return exitCode;
}

}  // namespace tsw
