#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/program_text.h"

namespace tsw {

inline constexpr std::string_view kSettingsResetMessage = TSW_PROGRAM_TEXT(
    "tsw::CoreText",
    "The configuration file could not be read. All the settings were reset to their factory defaults. You can "
    "always change them from the 'Settings -> Preferences' menu.");
inline constexpr std::string_view kSettingsNotCreatedMessage = TSW_PROGRAM_TEXT(
    "tsw::CoreText",
    "The settings file could not be created. Any change you make in the settings dialog may not be remembered.");

// The program's own settings, group "MainSettings" of "Config.ini".
struct AppSettings {
  int AssociateExtension = 0;
  int WinX = -1;
  int WinY = -1;
  int SaveWindowPos = 1;
  int SaveRecents = 1;
};

struct DataFolderChoice {
  std::string DataFolder;  // ends in "/"; empty means files by their bare names
  bool PortableMode = false;
};

// Portable when a file "Config.ini" lies in the program's folder; otherwise
// the per-user folder `perUserBase` + "Tandrel/Tandrel Stripewright/",
// created level by level (failures ignored).
DataFolderChoice ChooseDataFolder(const std::string& programFolder, const std::string& perUserBase);

std::string ConfigFilePath(const std::string& dataFolder);
std::string RecentFilePath(const std::string& dataFolder);

struct AppSettingsLoad {
  enum class Outcome {
    Read,             // "Config.ini" was read
    ResetToDefaults,  // could not be read, was written anew with the defaults: show kSettingsResetMessage
    NotCreated,       // could be neither read nor created: every setting 0, show kSettingsNotCreatedMessage
  };
  Outcome outcome = Outcome::Read;
  AppSettings settings;
};
AppSettingsLoad LoadAppSettings(const std::string& dataFolder);

// Where a window at (x, y) is remembered: a coordinate beyond the desktop
// becomes half the desktop's extent; nothing when either is negative (a
// window off the left or top edge, or minimised).
std::optional<std::pair<int, int>> WindowPositionToStore(int x, int y, int desktopWidth, int desktopHeight);
// Writes WinX and WinY into "Config.ini" when SaveWindowPos is 1 and the
// position is worth storing. True when written.
bool SaveWindowPosition(const AppSettings& settings, const std::string& dataFolder, int x, int y, int desktopWidth,
                        int desktopHeight);

// The recently opened projects, most recent first.
using RecentList = std::vector<std::string>;
inline constexpr std::size_t kMaxRecentEntries = 10;

// Every value of "RecentFiles" in file order, exactly as stored.
RecentList LoadRecentList(const std::string& dataFolder);
// After a successful open: `path` first, then the file's other entries that
// differ from it (exact comparison) and are not empty, at most 10 in all.
// Nothing happens when SaveRecents is 0.
void UpdateRecentList(RecentList& list, const std::string& path, const AppSettings& settings,
                      const std::string& dataFolder);
// Empties the list and deletes "Recent.ini".
void ClearRecentList(RecentList& list, const std::string& dataFolder);
// "1) name.tsw" for the first entry.
std::string RecentEntryCaption(std::size_t index, const std::string& path);

}  // namespace tsw
