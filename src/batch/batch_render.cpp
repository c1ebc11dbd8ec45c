/*
 * Draws one userbar for each usable row of a data table and saves it under a name made from the
 * output pattern. RenderRows first makes the checks that can stop the whole batch, then goes
 * through the rows in order and turns the good ones into jobs. Threads take jobs from a shared
 * counter, and each fills a copy of its own project, encodes it and saves it without flushing.
 * They share the decoded pictures and the result counts, both behind mutexes. The file systems are
 * flushed once the threads have joined.
 */
#include "batch/batch_render.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>
#include <vector>

#include "base/ascii_case.h"
#include "base/atomic_write.h"
#include "batch/output_names.h"
#include "batch/row_filling.h"
#include "batch/scale_to_fit.h"
#include "model/template_fields.h"
#include "render/animation_frames.h"
#include "render/compositor.h"
#include "render/text_placement.h"
#include "storage/shared_images.h"

namespace tsw {
namespace {

// Pictures named by fields stay decoded for the whole batch, so that rows
// showing the same picture decode it once, up to this many bytes of pixels.
constexpr std::size_t kKeptPictureBytes = 64u << 20;

// Decoding happens outside the lock, so slow loads don't hold up other threads. Two threads may
// therefore decode the same picture at once; each uses its own result and one is kept. Nothing is
// ever evicted: a picture that does not fit in the remaining room is decoded again whenever it is
// asked for.
class PictureShelf {
 public:
  SharedImageResult Get(const std::string& path) {
    {
      std::lock_guard lock(mutex_);
      if (const auto found = kept_.find(path); found != kept_.end()) return found->second;
    }
    SharedImageResult loaded = LoadSharedImageFile(path);
    // A failed load is not remembered, so the next row naming that file tries it again.
    if (!loaded.image) return loaded;
    std::size_t bytes = 0;
    if (loaded.frames)
      for (const auto& frame : loaded.frames->frames) bytes += frame->pixels.size() * sizeof(Pixel);
    else
      bytes = loaded.image->pixels.size() * sizeof(Pixel);
    std::lock_guard lock(mutex_);
    // The size is added only when emplace really inserted, so a picture decoded twice at the same
    // time counts once.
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
  // An index into the table's rows, not the line number that reports show.
  std::size_t row = 0;
  std::string path;
};

std::string Quoted(const std::string& text, char quote = '"') { return quote + text + quote; }

// The most bytes a file system takes in one name of a path.
constexpr std::size_t kMaxNameBytes = 255;

// Why a path cannot be made: a name in it longer than file systems allow.
std::string NameLengthFault(const std::string& path) {
  // Only the last name of the path is measured, in bytes: a letter such as "é" takes two in UTF-8.
  const std::string name = std::filesystem::path(path).filename().string();
  if (name.size() <= kMaxNameBytes) return {};
  return "the file name is " + std::to_string(name.size()) + " bytes long; at most " +
         std::to_string(kMaxNameBytes) + " are allowed";
}

bool IsFolder(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path.empty() ? "." : path, ec);
}

// Flushes each file system the batch wrote to, once.
void SyncFolders(const std::set<std::string>& folders) {
  std::set<dev_t> synced;
  for (const std::string& folder : folders) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat info {};
    // Folders on the same device share one flush, since syncfs covers the whole file system.
    if (::fstat(fd, &info) == 0 && synced.insert(info.st_dev).second) ::syncfs(fd);
    ::close(fd);
  }
}

}  // namespace

std::vector<std::uint8_t> EncodeBatchBar(Project& project, EffectCatalogs& catalogs, RenderTargets& targets,
                                         const BatchOutput& output) {
  // An animated output returns here, so the frame, preview, size and quality settings below have
  // no effect on it.
  if (output.animated) return EncodeUserbarAnimation(project, catalogs, *output.animated);
  RenderUserbar(project, catalogs, targets, output.frame);
  const Image& drawn = output.preview ? targets.preview : targets.userbar;
  // Declared outside the condition because the reference below may refer to it until the encoding
  // is done.
  Image scaled;
  if (output.fitSize) scaled = ScaleToFit(drawn, *output.fitSize);
  const Image& written = output.fitSize ? scaled : drawn;
  // Unless the smallest PNG is wanted, the still format must be set by now.
  return output.smallest ? EncodeSmallestPng(written) : EncodeImage(written, *output.still, output.jpegQuality);
}

std::optional<BatchOutput> BatchOutputForName(const std::string& name) {
  const std::string file = std::filesystem::path(name).filename().string();
  // Looked for in the file name alone, so a dot in a folder's name is no extension. "bars/Top.JPG"
  // gives "jpg"; "bars.png/top" gives nothing.
  const auto dot = file.find_last_of('.');
  if (dot == std::string::npos) return std::nullopt;
  const std::string extension = AsciiLowered(file.substr(dot + 1));
  BatchOutput output;
  if (extension == "png")
    output.still = ExportFormat::Png;
  else if (extension == "jpg" || extension == "jpeg")
    output.still = ExportFormat::Jpeg;
  else if (extension == "bmp")
    output.still = ExportFormat::Bmp;
  else if (extension == "gif")
    output.animated = AnimationFormat::Gif;
  else
    return std::nullopt;
  return output;
}

std::string PatternError(const std::string& pattern) { return ParseTemplate(pattern).error; }

// Nothing when the folder part has fields or does not parse; an empty string when the pattern is a
// bare file name.
std::optional<std::string> PatternFolder(const std::string& pattern) {
  const TemplateParse parse = ParseTemplate(std::filesystem::path(pattern).parent_path().string());
  if (!parse.error.empty() || HasFields(parse.pieces)) return std::nullopt;
  std::string folder;
  for (const TemplatePiece& piece : parse.pieces) folder += piece.text;
  return folder;
}

// Copying a project copies only the pointers to its fonts. Loading each again from its own request
// gives the copy fonts that no other thread uses.
Project WithOwnFonts(const Project& project) {
  Project own = project;
  for (TextLayer& layer : own.TextLayers)
    if (layer.LoadedFont) layer.LoadedFont = std::shared_ptr<const Font>(Font::Load(layer.LoadedFont->request()));
  return own;
}

// A fault found before the rows are looked at ends the batch through `stop`, with no row reported.
// A fault in one row is counted and reported, and the batch goes on. `cancel` may be null.
BatchResult RenderRows(const Project& project, const EffectCatalogs& catalogs, const DataTable& table,
                       const BatchSettings& settings, const BatchEvents& events, const std::atomic<bool>* cancel) {
  BatchResult result;
  const auto stop = [&result](BatchStop why, std::string message) {
    result.stop = why;
    result.message = std::move(message);
    return result;
  };
  TemplateParse pattern = ParseTemplate(settings.outputPattern);
  if (!pattern.error.empty())
    return stop(BatchStop::Pattern, "the output pattern " + Quoted(settings.outputPattern) + ": " + pattern.error);
  // The start folder goes in as a finished plain piece, after parsing, so nothing in its name can
  // be taken for a field.
  if (!std::filesystem::path(settings.outputPattern).is_absolute())
    pattern.pieces.insert(pattern.pieces.begin(), {settings.startFolder + "/", false});
  const ProjectTemplate slots = FindProjectFields(project);
  if (!slots.error.empty()) return stop(BatchStop::Project, slots.error);
  // Frames count from 0: a bar with 10 frames has 0 to 9.
  if (settings.output.frame >= AnimationFrameCount(project))
    return stop(BatchStop::Frame, "the userbar has no frame " + std::to_string(settings.output.frame) + ": it has " +
                                      std::to_string(AnimationFrameCount(project)));
  if (!table.error.empty()) return stop(BatchStop::Data, table.error);
  // The pattern's fields are looked up together with the project's, because a field may serve only
  // to name the files. The column lookup by at() further down relies on this.
  std::vector<std::string> used = slots.fields;
  for (const TemplatePiece& piece : pattern.pieces)
    if (piece.field && std::find(used.begin(), used.end(), piece.text) == used.end()) used.push_back(piece.text);
  const FieldColumns columns = FindFieldColumns(table, used);
  if (!columns.error.empty()) return stop(BatchStop::Data, columns.error);
  // When every bar goes to one folder, a missing folder is told once.
  if (const auto fixed = PatternFolder(settings.outputPattern); fixed && !fixed->empty()) {
    const bool absolute = std::filesystem::path(*fixed).is_absolute();
    if (!IsFolder(absolute ? *fixed : settings.startFolder + "/" + *fixed))
      return stop(BatchStop::Folder, "the folder " + Quoted(*fixed, '\'') + " does not exist");
  }

  std::mutex reporting;
  // Called from the drawing threads too. The lock also covers the callback, so row events never
  // overlap, but they arrive in the order bars finish.
  const auto report = [&](std::size_t r, std::string path, std::string fault,
                          std::vector<std::string> notes = {}) {
    std::lock_guard lock(reporting);
    ++(fault.empty() ? result.written : result.faulty);
    if (events.row) events.row({r, table.rows[r].line, std::move(path), std::move(fault), std::move(notes)});
  };

  // Checked in the order of the rows, so that of two rows naming the same
  // file the later one fails, however the rows are shared out.
  std::vector<Job> jobs;
  std::unordered_map<std::string, std::size_t> lineOfPath;
  std::set<std::string> folders;
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    const DataRow& row = table.rows[r];
    if (std::string fault = RowFault(row, columns); !fault.empty()) {
      report(r, {}, std::move(fault));
      continue;
    }
    const OutputName name = FillOutputPattern(pattern.pieces, [&](const std::string& field) {
      return std::optional<std::string>(FileNameSafe(row.values[columns.column.at(field)].text));
    });
    if (!name.error.empty()) {
      report(r, {}, name.error);
      continue;
    }
    if (std::string fault = NameLengthFault(name.path); !fault.empty()) {
      report(r, name.path, std::move(fault));
      continue;
    }
    const auto [earlier, added] = lineOfPath.emplace(name.path, row.line);
    if (!added) {
      report(r, name.path, "writes the same file as line " + std::to_string(earlier->second) + ": " + name.path);
      continue;
    }
    const std::string folder = std::filesystem::path(name.path).parent_path().string();
    if (!IsFolder(folder)) {
      report(r, name.path, "the folder " + Quoted(folder, '\'') + " does not exist");
      continue;
    }
    folders.insert(folder);
    jobs.push_back({r, name.path});
  }
  if (events.drawing) events.drawing(jobs.size());

  for (const std::string& folder : folders) RemoveLeftoverTemps(folder);
  const unsigned wanted = settings.jobs > 0 ? settings.jobs : std::max(1u, std::thread::hardware_concurrency());
  // No more threads than jobs: 8 wanted for 3 jobs gives 3. With no jobs one remains, which keeps
  // the clamp's bounds in order.
  const std::size_t threads = std::clamp<std::size_t>(wanted, 1, std::max<std::size_t>(jobs.size(), 1));
  std::vector<Worker> workers(threads);
  for (std::size_t w = 0; w < threads; ++w) {
    // The first worker runs on the calling thread and can keep the caller's fonts.
    workers[w].project = w == 0 ? project : WithOwnFonts(project);
    workers[w].catalogs = catalogs;
    if (!settings.output.preview) workers[w].targets.preview = Image();  // an empty target is not drawn
  }

  PictureShelf pictures;
  const PictureSource shelf = [&pictures](const std::string& path) { return pictures.Get(path); };
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stopped{false};
  const auto work = [&](Worker& worker) {
    // The atomic increment hands each index to one thread, so no job is drawn twice.
    for (std::size_t j = next++; j < jobs.size(); j = next++) {
      // Checked between bars: one already begun is finished and reported, while rows not yet taken
      // get no report. If the last job was already taken, the batch does not count as cancelled.
      if (cancel != nullptr && cancel->load()) {
        stopped = true;
        break;
      }
      const Job& job = jobs[j];
      // A fresh copy for each row, so that one row's values cannot show up in the next bar.
      Project filled = worker.project;
      std::string fault = FillProjectFromRow(filled, slots, table.rows[job.row], columns, shelf);
      std::vector<std::string> notes;
      if (fault.empty()) {
        notes = TextLayerNotes(filled);
        AlignPendingFlips(filled, worker.catalogs);
        const std::vector<std::uint8_t> bytes = EncodeBatchBar(filled, worker.catalogs, worker.targets, settings.output);
        if (bytes.empty())
          fault = "the bar cannot be encoded";
        else if (!WriteFileAtomicallyUnsynced(job.path, bytes))
          fault = "cannot save " + job.path;
      }
      if (!fault.empty()) notes.clear();
      report(job.row, job.path, std::move(fault), std::move(notes));
    }
  };
  std::vector<std::thread> running;
  for (std::size_t w = 1; w < threads; ++w) running.emplace_back(work, std::ref(workers[w]));
  work(workers[0]);
  // The threads use this function's locals by reference, so they must end before it returns and
  // before the flush.
  for (std::thread& thread : running) thread.join();
  SyncFolders(folders);
  result.cancelled = stopped;
  return result;
}

}  // namespace tsw
