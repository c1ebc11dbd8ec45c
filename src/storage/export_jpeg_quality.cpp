/*
 * Keeps one number, the JPEG quality, in a group of the same file that holds the export budget,
 * and falls back to the best quality when no usable number is found.
 */
#include "storage/export_jpeg_quality.h"

#include <algorithm>
#include <string_view>

#include "image/codecs/image_encode.h"
#include "storage/export_budget.h"
#include "storage/settings_file.h"

namespace tsw {
namespace {

constexpr std::string_view kGroup = "Jpeg";

}  // namespace

int LoadExportJpegQuality(const std::string& dataFolder) {
  SettingsFile file;
  if (!file.OpenSettingsFile(ExportBudgetFilePath(dataFolder), SettingsFile::Access::ReadOnly))
    return kMaxJpegQuality;
  // Zero lies below the range, so a missing group, a missing key or text without digits all end at
  // the best quality.
  std::int32_t quality = 0;
  if (file.SelectGroup(kGroup)) quality = ParseNumber32(file.ReadValue("Quality", ""));
  file.CloseSettingsFile();
  return quality >= kMinJpegQuality && quality <= kMaxJpegQuality ? quality : kMaxJpegQuality;
}

bool SaveExportJpegQuality(const std::string& dataFolder, int quality) {
  SettingsFile file;
  const std::string path = ExportBudgetFilePath(dataFolder);
  // Opened before created, so that the budget's group survives.
  if (!file.OpenSettingsFile(path) && !file.CreateSettingsFile(path)) return false;
  file.SelectGroup(kGroup);
  file.WriteValue("Quality", FormatNumber(std::clamp(quality, kMinJpegQuality, kMaxJpegQuality)));
  return file.CloseSettingsFile();
}

}  // namespace tsw
