/*
 * Loads a folder's templates into memory and keeps their data files current. LoadBarTemplates
 * picks the files by name and calls LoadBarTemplate, which reads the project, its effects and its
 * data and computes the digest. A template that fails stays in the set with its error, so a lookup
 * can tell a broken template from an absent one. Afterwards RefreshBarData compares file stamps
 * and swaps in newly read rows; the rows and their stamp are what a loaded template's mutex
 * guards, and readers hold the rows through a shared pointer.
 */
#include "serve/bar_templates.h"

#include <sys/stat.h>

#include <filesystem>

#include "base/regular_file.h"
#include "serve/bar_query.h"
#include "serve/sha256.h"
#include "storage/effect_catalogs.h"
#include "storage/project_file.h"

namespace tsw {
namespace {

// Fonts are asked for at the common desktop resolution, as tsw-render does.
constexpr int kFontDpi = 96;
// The largest template file hashed; a project file is far smaller.
constexpr std::uint64_t kMaxTemplateBytes = 64ull << 20;
// More templates than this in one folder are not loaded.
constexpr std::size_t kMaxTemplates = 10000;

// The size goes in first because the pixels alone do not tell a 2x3 picture from a 3x2 one.
void AddImage(Sha256& hash, const Image& image) {
  hash.addField(std::to_string(image.width) + "x" + std::to_string(image.height));
  hash.add(image.pixels.data(), image.pixels.size() * sizeof(Pixel));
}

// What every pixel of the template's bars depends on, besides the values.
std::string TemplateDigest(const std::vector<std::uint8_t>& bytes, const Project& project,
                           const EffectCatalogs& catalogs) {
  Sha256 hash;
  // With the version in the hash, the same files give another digest under another program
  // version.
  hash.addField(kProgramVersion);
  hash.add(bytes.data(), bytes.size());
  for (const ImageLayer& layer : project.ImageLayers) {
    hash.addField(layer.ImagePath);
    if (layer.LoadedFrames) {
      for (const auto& frame : layer.LoadedFrames->frames) AddImage(hash, *frame);
      // Start times are hashed too: two animations with equal frames but different timing must not
      // share a digest.
      for (const std::int64_t start : layer.LoadedFrames->startMs) hash.addField(std::to_string(start));
    } else if (layer.LoadedImage) {
      AddImage(hash, *layer.LoadedImage);
    }
  }
  for (const EffectCatalog& catalog : catalogs.lists) {
    // The count marks where a list ends, so moving an entry from the end of one list to the start
    // of the next changes the digest.
    hash.addField(std::to_string(catalog.size()));
    for (const EffectDefinition& entry : catalog) {
      hash.addField(entry.Name);
      hash.addField(std::to_string(entry.StepX) + "," + std::to_string(entry.StepY));
      AddImage(hash, entry.image);
    }
  }
  return hash.hex();
}

// Anything but a regular file, or a failed stat, gives the default stamp with `exists` false, so
// two missing files compare equal. The time is joined into nanoseconds: 2 s and 5 ns become
// 2000000005.
FileStamp StampOf(const std::string& path) {
  struct stat info {};
  if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
  return {true, static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
          static_cast<std::uint64_t>(info.st_size),
          static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

}  // namespace

// Hands out a shared pointer, so a caller keeps the rows it started with even if setData replaces
// them meanwhile. Null when no data was ever set.
std::shared_ptr<const BarData> BarTemplate::data() const {
  std::lock_guard lock(dataMutex_);
  return data_;
}

// Rows and stamp change under one lock, so the stored stamp always belongs to the stored rows.
void BarTemplate::setData(std::shared_ptr<const BarData> data, FileStamp stamp) {
  std::lock_guard lock(dataMutex_);
  data_ = std::move(data);
  dataStamp_ = stamp;
}

FileStamp BarTemplate::dataStamp() const {
  std::lock_guard lock(dataMutex_);
  return dataStamp_;
}

// The pointer belongs to the set and is good only while the set lives; null when the name is
// unknown.
const BarTemplate* BarTemplateSet::find(std::string_view name) const {
  const auto found = byName.find(name);
  return found == byName.end() ? nullptr : found->second.get();
}

// Never returns null: a failed read comes back as a BarData with its error set.
std::shared_ptr<const BarData> ReadBarData(const std::string& path, const std::vector<std::string>& fields) {
  auto data = std::make_shared<BarData>();
  data->table = ReadDataFile(path);
  if (!data->table.error.empty()) {
    data->error = data->table.error;
    return data;
  }
  if (data->table.fields.empty()) {
    data->error = "the data file names no field";
    return data;
  }
  data->columns = FindFieldColumns(data->table, fields);
  data->error = data->columns.error;
  for (std::size_t r = 0; r < data->table.rows.size(); ++r) {
    const DataRow& row = data->table.rows[r];
    // Rows whose first value is not text cannot be found by key, but they stay in the table.
    if (row.values.empty() || row.values[0].state != DataValue::State::Text) continue;
    // emplace leaves an existing key alone, so of two rows with the same first field the earlier
    // one answers.
    data->rowOfKey.emplace(row.values[0].text, r);
  }
  return data;
}

// Works in stages and returns at the first error, with digest and dataPath still empty. The
// effects are chosen from the project, so it must be read first, and the digest comes after the
// pictures and catalogs it covers.
std::shared_ptr<BarTemplate> LoadBarTemplate(const std::string& folder, const std::string& name,
                                             const CatalogFolders& catalogFolders) {
  auto bar = std::make_shared<BarTemplate>();
  bar->name = name;
  const std::string path = folder + "/" + name + ".tsw";
  const FileReadResult bytes = ReadRegularFile(path, kMaxTemplateBytes);
  if (bytes.status != FileReadStatus::Ok) {
    bar->error = "the template cannot be read";
    return bar;
  }
  ProjectReadResult read = ReadProjectFile(path, kFontDpi, bar->ids_);
  if (read.error != ProjectReadError::None) {
    bar->error = std::string(ProjectReadMessage(read.error));
    return bar;
  }
  bar->project = std::move(read.project);
  bar->places = FindProjectFields(bar->project);
  if (!bar->places.error.empty()) {
    bar->error = bar->places.error;
    return bar;
  }
  for (const ProjectTemplate::Slot& slot : bar->places.slots) {
    if (slot.image) {
      // A value would name the file to draw: a server takes no paths from a request.
      bar->error = "a picture path holds a field";
      return bar;
    }
  }
  bar->catalogs = LoadChosenEffects(bar->project, catalogFolders, bar->ids_);
  AlignPendingFlips(bar->project, bar->catalogs);
  bar->digest = TemplateDigest(bytes.bytes, bar->project, bar->catalogs);
  // The first that exists is taken, so NAME.csv wins when NAME.json lies beside it.
  for (const char* extension : {".csv", ".json"}) {
    const std::string data = folder + "/" + name + extension;
    if (StampOf(data).exists) {
      bar->dataPath = data;
      break;
    }
  }
  if (!bar->dataPath.empty()) RefreshBarData(*bar);
  return bar;
}

std::shared_ptr<const BarTemplateSet> LoadBarTemplates(const std::string& folder, const CatalogFolders& catalogFolders,
                                                       std::vector<std::string>& log) {
  auto set = std::make_shared<BarTemplateSet>();
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec), end;
  if (ec) {
    log.push_back(folder + ": the folder cannot be read");
    return set;
  }
  for (; it != end; it.increment(ec)) {
    const std::filesystem::path& entry = it->path();
    if (entry.extension() != ".tsw") continue;
    const std::string name = entry.stem().string();
    // A file whose name does not fit, such as "my bar.tsw", is passed over without a log line.
    if (!IsTemplateName(name) || !StampOf(entry.string()).exists) continue;
    // Tested before loading: 10000 templates are kept, broken ones included, and the next fitting
    // file ends the scan.
    if (set->byName.size() == kMaxTemplates) {
      log.push_back(folder + ": more than " + std::to_string(kMaxTemplates) + " templates; the rest are left out");
      break;
    }
    auto bar = LoadBarTemplate(folder, name, catalogFolders);
    if (!bar->error.empty()) log.push_back(name + ".tsw: " + bar->error);
    set->byName.emplace(name, std::move(bar));
  }
  return set;
}

bool RefreshBarData(BarTemplate& bar) {
  if (bar.dataPath.empty()) return false;
  // The stamp is taken before the read. If the file changes in between, the stored stamp is the
  // older one and the next call reads again; the other order could keep stale rows.
  const FileStamp stamp = StampOf(bar.dataPath);
  if (stamp == bar.dataStamp()) return false;
  if (!stamp.exists) {
    auto gone = std::make_shared<BarData>();
    gone->error = "the data file is gone";
    // Replaces the old rows, so a deleted file stops answering. The stored stamp now says missing,
    // so the next call returns false until the file is back.
    bar.setData(std::move(gone), stamp);
    return true;
  }
  bar.setData(ReadBarData(bar.dataPath, bar.places.fields), stamp);
  return true;
}

}  // namespace tsw
