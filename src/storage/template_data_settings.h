#pragma once

#include <string>

namespace tsw {

// What the Template data window remembers across runs, in "TemplateData.ini"
// beside "Config.ini" (a file of its own: the settings files keep their
// bytes): the data file opened last and the output pattern of the last
// batch, both as absolute paths.
struct TemplateDataSettings {
  std::string dataFile;
  std::string outputPattern;
  friend bool operator==(const TemplateDataSettings&, const TemplateDataSettings&) = default;
};

// What was remembered in `dataFolder` (ending in "/", or empty for the
// current folder); empty values when nothing was, or the file is damaged.
TemplateDataSettings LoadTemplateDataSettings(const std::string& dataFolder);
// False when they cannot be stored; they still hold for this run. A value
// that is not an absolute path on one line is not stored.
bool SaveTemplateDataSettings(const std::string& dataFolder, const TemplateDataSettings& settings);

std::string TemplateDataSettingsFilePath(const std::string& dataFolder);

}  // namespace tsw
