/*
 * Keeps the program's settings and its list of recent projects in two INI files inside one data
 * folder. ChooseDataFolder settles that folder first; the other functions take it as a prefix and
 * append bare file names, so it must be empty or end in "/". Each load or save opens its file anew
 * through SettingsFile, and the caller holds the AppSettings and RecentList in between.
 */
#include "storage/app_settings.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "storage/project_file.h"
#include "storage/settings_file.h"

namespace tsw {
namespace {

constexpr std::string_view kMainGroup = "MainSettings";
constexpr std::string_view kRecentGroup = "RecentFiles";

// Ties a key in the file to its default text and its AppSettings member, so reading and writing
// run over the same table.
struct SettingKey {
  std::string_view key;
  std::string_view defaultText;
  int AppSettings::*field;
};
// The defaults here must agree with the initialisers in AppSettings: after a reset the file gets
// these texts while the caller gets AppSettings{}.
constexpr SettingKey kSettingKeys[] = {
    {"AssociateExtension", "0", &AppSettings::AssociateExtension},
    {"WinX", "-1", &AppSettings::WinX},
    {"WinY", "-1", &AppSettings::WinY},
    {"SaveWindowPos", "1", &AppSettings::SaveWindowPos},
    {"SaveRecents", "1", &AppSettings::SaveRecents},
};

// `size` is written only on success, so the caller must give it a starting value.
bool IsRegularFile(const std::string& path, long long* size = nullptr) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  if (size) *size = static_cast<long long>(info.st_size);
  return true;
}

// Creates every level of `folder` in turn; levels that exist or cannot be
// made are passed over, later file operations report what matters.
void CreateLevels(const std::string& folder) {
  // A level is made only where a slash ends it, so `folder` needs its trailing slash. "/home/u/"
  // tries "/home/" and then "/home/u/"; the slash at 0 is the root and is skipped.
  for (std::size_t slash = folder.find('/'); slash != std::string::npos; slash = folder.find('/', slash + 1)) {
    if (slash == 0) continue;
    ::mkdir(folder.substr(0, slash + 1).c_str(), 0777);
  }
}

}  // namespace

DataFolderChoice ChooseDataFolder(const std::string& programFolder, const std::string& perUserBase) {
  DataFolderChoice choice;
  if (IsRegularFile(programFolder + "Config.ini")) {
    choice.DataFolder = programFolder;
    choice.PortableMode = true;
    return choice;
  }
  // Without a base the folder stays empty, and the files are then sought in the current directory.
  if (perUserBase.empty()) return choice;
  std::string base = perUserBase;
  if (base.back() != '/') base += '/';
  choice.DataFolder = base + "Tandrel/Tandrel Stripewright/";
  CreateLevels(choice.DataFolder);
  return choice;
}

std::string ConfigFilePath(const std::string& dataFolder) { return dataFolder + "Config.ini"; }
std::string RecentFilePath(const std::string& dataFolder) { return dataFolder + "Recent.ini"; }

AppSettingsLoad LoadAppSettings(const std::string& dataFolder) {
  AppSettingsLoad load;
  SettingsFile file;
  if (file.OpenSettingsFile(ConfigFilePath(dataFolder))) {
    file.SelectGroup(kMainGroup);
    // A key absent from the file takes its default text, so an incomplete file still fills the
    // whole struct.
    for (const SettingKey& k : kSettingKeys) load.settings.*k.field = ParseNumber32(file.ReadValue(k.key, k.defaultText));
    file.CloseSettingsFile();
    return load;
  }
  if (file.CreateSettingsFile(ConfigFilePath(dataFolder))) {
    file.SelectGroup(kMainGroup);
    for (const SettingKey& k : kSettingKeys) file.WriteValue(k.key, k.defaultText);
    file.CloseSettingsFile();
    load.outcome = AppSettingsLoad::Outcome::ResetToDefaults;
    load.settings = AppSettings{};
    return load;
  }
  load.outcome = AppSettingsLoad::Outcome::NotCreated;
  // These zeros are not the defaults: SaveWindowPos and SaveRecents are off, so SaveWindowPosition
  // and UpdateRecentList do nothing with these settings.
  load.settings = AppSettings{0, 0, 0, 0, 0};
  return load;
}

std::optional<std::pair<int, int>> WindowPositionToStore(int x, int y, int desktopWidth, int desktopHeight) {
  // On a desktop 1920 wide, x = 2500 becomes 960, while x = 1920 is kept as it is.
  if (x > desktopWidth) x = desktopWidth / 2;
  if (y > desktopHeight) y = desktopHeight / 2;
  if (x < 0 || y < 0) return std::nullopt;
  return std::pair{x, y};
}

bool SaveWindowPosition(const AppSettings& settings, const std::string& dataFolder, int x, int y, int desktopWidth,
                        int desktopHeight) {
  // Only the exact value 1 turns saving on, whereas SaveRecents counts as on for anything but 0.
  if (settings.SaveWindowPos != 1) return false;
  const auto position = WindowPositionToStore(x, y, desktopWidth, desktopHeight);
  if (!position) return false;
  SettingsFile file;
  // Opens but never creates the file; when it cannot be opened, the position is not kept.
  if (!file.OpenSettingsFile(ConfigFilePath(dataFolder))) return false;
  file.SelectGroup(kMainGroup);
  file.WriteValue("WinX", FormatNumber(position->first));
  file.WriteValue("WinY", FormatNumber(position->second));
  return file.CloseSettingsFile();
}

RecentList LoadRecentList(const std::string& dataFolder) {
  RecentList list;
  SettingsFile file;
  if (!file.OpenSettingsFile(RecentFilePath(dataFolder))) return list;
  file.SelectGroup(kRecentGroup);
  if (file.ExamineKeys())
    while (file.NextKey()) list.push_back(file.KeyValue());
  file.CloseSettingsFile();
  return list;
}

// When "Recent.ini" has content, the file and not `list` supplies the older entries. `path` must
// not refer to an element of `list`, which is cleared before `path` is used.
void UpdateRecentList(RecentList& list, const std::string& path, const AppSettings& settings,
                      const std::string& dataFolder) {
  if (settings.SaveRecents == 0) return;
  const std::string recentPath = RecentFilePath(dataFolder);
  long long size = 0;
  SettingsFile file;
  if (IsRegularFile(recentPath, &size) && size > 0) {
    // On failure both the list and the file stay as they were.
    if (!file.OpenSettingsFile(recentPath)) return;
    list.clear();
    if (!path.empty()) list.push_back(path);
    file.SelectGroup(kRecentGroup);
    if (file.ExamineKeys()) {
      while (file.NextKey()) {
        const std::string value = file.KeyValue();
        // With A, B, C in the file, opening B gives B, A, C. The new path already takes one place,
        // so at most nine older entries follow it.
        if (value != path && !value.empty() && list.size() < kMaxRecentEntries) list.push_back(value);
      }
    }
    // The group is dropped before writing so that no old key outlives a shorter list; it is then
    // selected again for the new File0, File1 and so on.
    file.RemoveGroup(kRecentGroup);
    file.SelectGroup(kRecentGroup);
    for (std::size_t i = 0; i < list.size(); ++i) file.WriteValue("File" + FormatNumber(static_cast<long long>(i)), list[i]);
    file.CloseSettingsFile();
    return;
  }
  // An empty path adds no entry and creates no file.
  if (path.empty()) return;
  if (file.CreateSettingsFile(recentPath)) {
    file.SelectGroup(kRecentGroup);
    file.WriteValue("File0", path);
    file.CloseSettingsFile();
  }
  // The file vanished or was never there: the new path goes first, and the
  // list keeps its promise of no repeats and at most ten entries.
  std::erase(list, path);
  list.insert(list.begin(), path);
  if (list.size() > kMaxRecentEntries) list.resize(kMaxRecentEntries);
}

void ClearRecentList(RecentList& list, const std::string& dataFolder) {
  list.clear();
  // The result is ignored, as a file that does not exist is already the wanted state.
  std::remove(RecentFilePath(dataFolder).c_str());
}

std::string RecentEntryCaption(std::size_t index, const std::string& path) {
  return std::to_string(index + 1) + ") " + FilePart(path);
}

}  // namespace tsw
