/*
 * Picks the folder a file chooser opens in and keeps the folder last used for each kind in an ini
 * file. The constructor fills one string per kind from that file; StartFolder reads those strings
 * and Remember replaces them. Whether a folder exists is checked when a start folder is asked for,
 * not when it is loaded or stored, so one that has vanished falls through to the next choice.
 */
#include "storage/chooser_folders.h"

#include <sys/stat.h>

#include <string_view>
#include <utility>

#include "storage/settings_file.h"

namespace tsw {
namespace {

constexpr std::string_view kGroup = "LastFolders";

struct KindKey {
  ChooserKind kind;
  std::string_view key;
};
// The constructor reads and Remember writes with the keys of this one table, so a kind needs a row
// here to be kept across runs.
constexpr KindKey kKeys[] = {
    {ChooserKind::Projects, "Projects"},
    {ChooserKind::Userbars, "Userbars"},
    {ChooserKind::Pictures, "Pictures"},
};

bool IsFolder(const std::string& path) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string_view KeyOf(ChooserKind kind) {
  for (const KindKey& k : kKeys)
    if (k.kind == kind) return k.key;
  return {};
}

std::string WithSlash(std::string folder) {
  // An empty folder stays empty; a slash added to it would name the root.
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace

std::string ChooserFoldersFilePath(const std::string& dataFolder) { return dataFolder + "Folders.ini"; }

ChooserFolders::ChooserFolders(std::string dataFolder, FirstChoices firstChoices)
    : dataFolder_(std::move(dataFolder)), first_(std::move(firstChoices)) {
  SettingsFile file;
  if (!file.OpenSettingsFile(ChooserFoldersFilePath(dataFolder_), SettingsFile::Access::ReadOnly)) return;
  if (file.SelectGroup(kGroup))
    for (const KindKey& k : kKeys) Slot(k.kind) = file.ReadValue(k.key, "");
  file.CloseSettingsFile();
}

std::string& ChooserFolders::Slot(ChooserKind kind) {
  return const_cast<std::string&>(std::as_const(*this).Slot(kind));
}

const std::string& ChooserFolders::Slot(ChooserKind kind) const {
  switch (kind) {
    case ChooserKind::Projects: return projects_;
    case ChooserKind::Userbars: return userbars_;
    case ChooserKind::Pictures: return pictures_;
    case ChooserKind::None: break;
  }
  return none_;
}

std::string ChooserFolders::StartFolder(ChooserKind kind) const {
  if (kind == ChooserKind::None) return {};
  const std::string& remembered = Slot(kind);
  if (!remembered.empty() && remembered.front() == '/' && IsFolder(remembered)) return WithSlash(remembered);
  const std::string& first = kind == ChooserKind::Projects ? first_.documents : first_.pictures;
  if (IsFolder(first)) return WithSlash(first);
  if (IsFolder(first_.home)) return WithSlash(first_.home);
  return {};
}

void ChooserFolders::Remember(ChooserKind kind, const std::string& chosenPath) {
  // A line break would end the value early in the file.
  if (kind == ChooserKind::None || chosenPath.empty() || chosenPath.front() != '/' ||
      chosenPath.find_first_of("\r\n") != std::string::npos)
    return;
  // Keeps the last slash: "/home/a/b.png" gives "/home/a/" and "/b.png" gives "/".
  const std::string folder = chosenPath.substr(0, chosenPath.rfind('/') + 1);
  if (folder == Slot(kind)) return;
  // Set before the file is touched, so the choice holds for this run even when storing it fails.
  Slot(kind) = folder;
  SettingsFile file;
  const std::string path = ChooserFoldersFilePath(dataFolder_);
  if (!file.OpenSettingsFile(path) && !file.CreateSettingsFile(path)) return;
  file.SelectGroup(kGroup);
  file.WriteValue(KeyOf(kind), folder);
  file.CloseSettingsFile();  // a folder that cannot be remembered is no reason to bother the user
}

}  // namespace tsw
