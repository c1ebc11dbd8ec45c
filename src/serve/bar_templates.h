#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "batch/row_filling.h"
#include "model/effects.h"
#include "model/layer_ids.h"
#include "model/project.h"
#include "model/template_fields.h"
#include "storage/data_rows.h"
#include "storage/effect_catalogs.h"

namespace tsw {

// The templates a bar server draws from: every NAME.tsw of one folder,
// loaded whole (pictures and effect catalogs too) so that answering a
// request reads nothing from the disk.

// A template's data file as read: its rows, found by their first field.
struct BarData {
  DataTable table;
  FieldColumns columns;  // the template's fields in the table
  std::unordered_map<std::string, std::size_t> rowOfKey;  // the first row for each first field
  std::string error;  // why no row can be drawn; empty when rows can
};

// What a data file is on the disk, to tell when it was replaced or changed.
struct FileStamp {
  bool exists = false;
  std::uint64_t device = 0, inode = 0, size = 0;
  std::int64_t modifiedNs = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

class BarTemplate {
 public:
  std::string name;
  std::string error;  // why it cannot be drawn; empty when it can
  Project project;    // as loaded, its fields unfilled, flips aligned
  EffectCatalogs catalogs;
  ProjectTemplate places;  // where the fields go
  // SHA-256 over the program's version, the template's bytes, its pictures
  // and the catalog entries it draws: what a bar's tag starts from, the same
  // on every machine with the same files.
  std::string digest;
  // NAME.csv or NAME.json beside the template; empty when there is none.
  std::string dataPath;

  std::shared_ptr<const BarData> data() const;
  void setData(std::shared_ptr<const BarData> data, FileStamp stamp);
  FileStamp dataStamp() const;

 private:
  LayerIdRegistry ids_;  // the template's own: a reload never runs short of ids
  mutable std::mutex dataMutex_;
  std::shared_ptr<const BarData> data_;
  FileStamp dataStamp_;
  friend std::shared_ptr<BarTemplate> LoadBarTemplate(const std::string&, const std::string&, const CatalogFolders&);
};

struct BarTemplateSet {
  std::map<std::string, std::shared_ptr<BarTemplate>, std::less<>> byName;
  const BarTemplate* find(std::string_view name) const;
};

// Loads `folder`/`name`.tsw, its data file, and the catalog entries it draws
// from `catalogFolders`. A template that cannot be loaded comes back with its
// error set.
std::shared_ptr<BarTemplate> LoadBarTemplate(const std::string& folder, const std::string& name,
                                             const CatalogFolders& catalogFolders);

// Every template of `folder`: regular files named NAME.tsw with a NAME fit
// for a URL (IsTemplateName). `log` gets a line for each that cannot be
// drawn and why.
std::shared_ptr<const BarTemplateSet> LoadBarTemplates(const std::string& folder, const CatalogFolders& catalogFolders,
                                                       std::vector<std::string>& log);

// Reads the template's data file again when it appeared, changed or went
// since it was last read. Whether it did.
bool RefreshBarData(BarTemplate& bar);

// The data file's rows, found by first field, for the template's fields.
std::shared_ptr<const BarData> ReadBarData(const std::string& path, const std::vector<std::string>& fields);

}  // namespace tsw
