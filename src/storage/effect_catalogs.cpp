/*
 * Builds the lists of effects a project chooses from, out of ini files and the pictures they name.
 * DefinitionFiles merges the program's and the user's files of one kind into a fixed order, and
 * LoadDefinition turns a file into an entry or drops it. Dropped files take no place, so an
 * entry's position depends on which files load. A project refers to an effect by its row, so a
 * change to the sorting, the merging or the reasons for dropping a file can make a saved row mean
 * another effect. The partial loader must agree with the full one for the same reason.
 */
#include "storage/effect_catalogs.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>

#include "image/codecs/image_decode.h"
#include "storage/settings_file.h"

namespace tsw {
namespace {

namespace fs = std::filesystem;

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The Windows file system lists names by their upper-cased form.
bool NameBefore(const std::string& a, const std::string& b) {
  // Compared as unsigned, so bytes above 127 sort after ASCII. Folding to upper case matters for
  // the characters between the two cases: "ax.ini" comes before "a_.ini", because 'X' is below '_'
  // while 'x' is above it.
  const auto ua = [](char c) { return static_cast<unsigned char>(Upper(c)); };
  const bool less = std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                                 [&](char x, char y) { return ua(x) < ua(y); });
  const bool greater = std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(),
                                                    [&](char x, char y) { return ua(x) < ua(y); });
  return less || (!greater && a < b);  // names equal but for case: a fixed order all the same
}

bool EndsWithIni(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  for (char& c : tail) c = Upper(c);
  return tail == ".INI";
}

std::string JoinFolder(const std::string& folder, std::string_view name) {
  if (folder.empty() || folder.back() == '/') return folder + std::string(name);
  return folder + "/" + std::string(name);
}

}  // namespace

const EffectCatalogFormat& CatalogFormat(EffectKind kind) {
  // Indexed by the numeric value of EffectKind, so the rows must stay in the order of that enum,
  // and a new kind needs a row here.
  static const std::array<EffectCatalogFormat, 3> formats = {{
      {"Glows", "TSWGlowEffect", "TSWGlowData"},
      {"Scanlines", "TSWScanlineEffect", "TSWScanlineData"},
      {"Highlights", "TSWHighlightEffect", "TSWHighlightData"},
  }};
  return formats[static_cast<std::size_t>(kind)];
}

std::vector<std::string> ListDefinitionFiles(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  // A folder that is absent or cannot be opened sets `ec` at once, and the result is an empty
  // list, not an exception.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!EndsWithIni(name) || it->is_directory(ec)) continue;
    names.push_back(name);
  }
  // The directory iterator promises no order, so sorting is what gives each file a repeatable
  // place.
  std::sort(names.begin(), names.end(), NameBefore);
  return names;
}

namespace {

// One definition file as the catalog takes it in, picture decoded; nothing
// when the catalog skips the file.
std::optional<EffectDefinition> LoadDefinition(EffectKind kind, const std::string& folder, const std::string& name) {
  const EffectCatalogFormat& format = CatalogFormat(kind);
  SettingsFile file;
  if (!file.OpenSettingsFile(folder + name, SettingsFile::Access::ReadOnly)) return std::nullopt;
  file.SelectGroup(format.effectGroup);
  // Compared as text: "2" passes, while "2.0" or a lacking key drops the file.
  if (file.ReadValue("Version", "") != "2") return std::nullopt;
  file.SelectGroup(format.dataGroup);
  EffectDefinition entry;
  entry.Name = file.ReadValue("Name", "");
  std::string imageFile = file.ReadValue("ImageFile", "");
  if (kind == EffectKind::Scanlines) {
    entry.StepX = ParseNumber32(file.ReadValue("StepX", ""));
    entry.StepY = ParseNumber32(file.ReadValue("StepY", ""));
  }
  file.CloseSettingsFile();
  // Definitions written on Windows name subfolders with backslashes.
  std::replace(imageFile.begin(), imageFile.end(), '\\', '/');
  // Plain joining, so `folder` must end in a slash; KindFolder sees to that.
  const std::string imagePath = folder + imageFile;
  std::error_code ec;
  // An empty image name has to be caught, as the path would then be the folder itself.
  if (entry.Name.empty() || imageFile.empty() || !fs::is_regular_file(imagePath, ec) ||
      fs::file_size(imagePath, ec) == 0)
    return std::nullopt;
  ImageLoadResult loaded = LoadImageFile(imagePath);
  if (!loaded.image) return std::nullopt;
  entry.image = std::move(*loaded.image);
  return entry;
}

std::string KindFolder(EffectKind kind, const std::string& base) {
  return JoinFolder(base, CatalogFormat(kind).folder) + "/";
}

struct DefinitionFile {
  std::string folder;  // ends in '/'
  std::string name;
};

// A kind's definition files in the order the catalog holds them. The glow
// list shows the catalog last entry first, so there the user's files come
// first, in reverse: the list then shows the shipped glows as ever, and the
// user's after them in name order.
std::vector<DefinitionFile> DefinitionFiles(EffectKind kind, const CatalogFolders& folders) {
  std::vector<DefinitionFile> shipped, own;
  const std::string programFolder = KindFolder(kind, folders.program);
  for (std::string& name : ListDefinitionFiles(programFolder)) shipped.push_back({programFolder, std::move(name)});
  // An empty user folder means there is none. Without this test KindFolder would yield a relative
  // path such as "Glows/" and search the working directory.
  if (!folders.user.empty()) {
    const std::string userFolder = KindFolder(kind, folders.user);
    for (std::string& name : ListDefinitionFiles(userFolder)) own.push_back({userFolder, std::move(name)});
  }
  // With shipped files a, b and the user's c, d, this gives d, c, a, b, which the list shows from
  // its end as b, a, c, d. Other kinds get a, b, c, d.
  if (kind == EffectKind::InnerGlow) {
    std::reverse(own.begin(), own.end());
    own.insert(own.end(), shipped.begin(), shipped.end());
    return own;
  }
  shipped.insert(shipped.end(), own.begin(), own.end());
  return shipped;
}

}  // namespace

EffectCatalog LoadEffectCatalog(EffectKind kind, const CatalogFolders& folders, LayerIdRegistry& ids) {
  EffectCatalog catalog;
  for (const DefinitionFile& file : DefinitionFiles(kind, folders)) {
    std::optional<EffectDefinition> entry = LoadDefinition(kind, file.folder, file.name);
    if (!entry) continue;
    // Drawn after the file has loaded, so a dropped file uses up no id.
    entry->EntryId = ids.NewLayerId();
    catalog.push_back(std::move(*entry));
  }
  return catalog;
}

EffectCatalog LoadEffectCatalogThroughRow(EffectKind kind, const CatalogFolders& folders, int row,
                                          LayerIdRegistry& ids) {
  EffectCatalog catalog;
  if (row < 0) return catalog;
  const std::vector<DefinitionFile> files = DefinitionFiles(kind, folders);
  // The glow list shows the catalog last entry first: its rows are counted
  // from the end.
  const bool fromTheEnd = kind == EffectKind::InnerGlow;
  // Stops once row + 1 entries have loaded, sparing the decoding of the remaining pictures. Files
  // that fail to load are not counted, just as in the full catalog. If the files run out first,
  // the catalog is shorter and does not reach the row.
  for (std::size_t i = 0; i < files.size() && catalog.size() <= static_cast<std::size_t>(row); ++i) {
    const DefinitionFile& file = files[fromTheEnd ? files.size() - 1 - i : i];
    std::optional<EffectDefinition> entry = LoadDefinition(kind, file.folder, file.name);
    if (!entry) continue;
    entry->EntryId = ids.NewLayerId();
    catalog.push_back(std::move(*entry));
  }
  // Puts the entries back in catalog order. For glow files d, c, a, b and row 1, b and a are
  // loaded and become a, b; counted from the end, row 1 is a, as it is in the full catalog.
  if (fromTheEnd) std::reverse(catalog.begin(), catalog.end());
  return catalog;
}

EffectCatalogs LoadChosenEffects(const Project& project, const CatalogFolders& folders, LayerIdRegistry& ids) {
  EffectCatalogs catalogs;
  for (EffectKind kind : kEffectKinds) {
    const EffectSlot& slot = project.effect(kind);
    // A kind that is not enabled keeps its empty catalog, and so does one whose row is negative.
    // The chosen entry is reached by the same row as in a full catalog.
    if (slot.Enabled == 1) catalogs.of(kind) = LoadEffectCatalogThroughRow(kind, folders, slot.EntryIndex, ids);
  }
  return catalogs;
}

EffectCatalogs LoadEffectCatalogs(const CatalogFolders& folders, LayerIdRegistry& ids) {
  EffectCatalogs catalogs;
  for (EffectKind kind : kEffectKinds) catalogs.of(kind) = LoadEffectCatalog(kind, folders, ids);
  return catalogs;
}

}  // namespace tsw
