#pragma once

#include <string>

namespace tsw {

// The freedesktop side of the project file association, for the current
// user: a MIME type for "*.tsw", a desktop entry that opens such files with
// the program, the icons, and that entry as the default for the type. File
// managers read these, not our key stores.
inline constexpr const char* kApplicationId = "com.tandrel.Stripewright";
inline constexpr const char* kDesktopEntryName = "com.tandrel.Stripewright.desktop";
inline constexpr const char* kProjectMimeType = "application/x-tandrel-stripewright-project";

// $XDG_DATA_HOME, or ~/.local/share; empty when neither is known.
std::string PerUserDataBase();

// The desktop entry that runs `programPath` (a full path) with the file.
std::string DesktopEntryText(const std::string& programPath);

// Installs everything under $XDG_DATA_HOME and sets the default in
// $XDG_CONFIG_HOME/mimeapps.list; false when any part could not be written.
bool InstallDesktopAssociation(const std::string& programPath);
// Removes what InstallDesktopAssociation installed and nothing else: the
// default in mimeapps.list only while it still names our entry.
bool RemoveDesktopAssociation();
// Rebuilds the desktop's MIME and desktop-entry caches in $XDG_DATA_HOME
// when their tools are installed.
void RefreshDesktopDatabases();

}  // namespace tsw
