/*
 * Loads and saves two paths in one group of an INI file through SettingsFile. Both directions
 * apply the same test: on loading, a path that fails it comes back empty; on saving, it is
 * skipped, which leaves any earlier stored value in place.
 */
#include "storage/template_data_settings.h"

#include <string_view>

#include "storage/settings_file.h"

namespace tsw {
namespace {

constexpr std::string_view kGroup = "TemplateData";

// A line break would end the value early in the file.
bool Storable(const std::string& path) {
  // "/data/a.csv" passes; "a.csv" and an empty path do not.
  return !path.empty() && path.front() == '/' && path.find_first_of("\r\n") == std::string::npos;
}

}  // namespace

std::string TemplateDataSettingsFilePath(const std::string& dataFolder) { return dataFolder + "TemplateData.ini"; }

TemplateDataSettings LoadTemplateDataSettings(const std::string& dataFolder) {
  TemplateDataSettings settings;
  SettingsFile file;
  if (!file.OpenSettingsFile(TemplateDataSettingsFilePath(dataFolder), SettingsFile::Access::ReadOnly))
    return settings;
  if (file.SelectGroup(kGroup)) {
    settings.dataFile = file.ReadValue("DataFile", "");
    settings.outputPattern = file.ReadValue("OutputPattern", "");
  }
  file.CloseSettingsFile();
  if (!Storable(settings.dataFile)) settings.dataFile.clear();
  if (!Storable(settings.outputPattern)) settings.outputPattern.clear();
  return settings;
}

bool SaveTemplateDataSettings(const std::string& dataFolder, const TemplateDataSettings& settings) {
  SettingsFile file;
  const std::string path = TemplateDataSettingsFilePath(dataFolder);
  // Creating is tried only after opening fails, so the other entries of a readable file are kept.
  if (!file.OpenSettingsFile(path) && !file.CreateSettingsFile(path)) return false;
  file.SelectGroup(kGroup);
  if (Storable(settings.dataFile)) file.WriteValue("DataFile", settings.dataFile);
  if (Storable(settings.outputPattern)) file.WriteValue("OutputPattern", settings.outputPattern);
  // Changes reach the disk in this close, so its result is the result of the save.
  return file.CloseSettingsFile();
}

}  // namespace tsw
