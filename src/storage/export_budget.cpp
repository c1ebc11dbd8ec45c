/*
 * Turns the chosen forum limit into a number of bytes and keeps the choice in the "Budget" group
 * of "Export.ini". Loading starts from the default budget and replaces only the values that pass
 * their checks, so one damaged entry does not cost the other.
 */
#include "storage/export_budget.h"

#include <algorithm>
#include <string_view>

#include "storage/settings_file.h"

namespace tsw {
namespace {

constexpr std::string_view kGroup = "Budget";

}  // namespace

std::size_t ExportBudget::bytes() const {
  switch (limit) {
    case ForumLimit::TenKilobytes: return 10 * 1024;
    case ForumLimit::VBulletinDefault: return 20'000;
    case ForumLimit::TwentyFiveKilobytes: return 25 * 1024;
    case ForumLimit::FiftyKilobytes: return 50 * 1024;
    case ForumLimit::Custom: break;
  }
  // Custom ends up here. customBytes is a public field that can hold any size, so it is clamped on
  // use as well: 50 gives 100.
  return std::clamp(customBytes, kMinCustomBudget, kMaxCustomBudget);
}

std::string ExportBudgetFilePath(const std::string& dataFolder) { return dataFolder + "Export.ini"; }

ExportBudget LoadExportBudget(const std::string& dataFolder) {
  ExportBudget budget;
  SettingsFile file;
  if (!file.OpenSettingsFile(ExportBudgetFilePath(dataFolder), SettingsFile::Access::ReadOnly)) return budget;
  if (file.SelectGroup(kGroup)) {
    const std::int32_t limit = ParseNumber32(file.ReadValue("Limit", "0"));
    if (limit >= 0 && limit < static_cast<std::int32_t>(kForumLimits.size()))
      budget.limit = static_cast<ForumLimit>(limit);
    // A missing, zero or negative value leaves the default of 15,000.
    const std::int32_t custom = ParseNumber32(file.ReadValue("CustomBytes", ""));
    if (custom > 0)
      budget.customBytes = std::clamp(static_cast<std::size_t>(custom), kMinCustomBudget, kMaxCustomBudget);
  }
  file.CloseSettingsFile();
  return budget;
}

bool SaveExportBudget(const std::string& dataFolder, const ExportBudget& budget) {
  SettingsFile file;
  const std::string path = ExportBudgetFilePath(dataFolder);
  // Opening comes first because a created file starts empty and would drop the other groups.
  if (!file.OpenSettingsFile(path) && !file.CreateSettingsFile(path)) return false;
  file.SelectGroup(kGroup);
  file.WriteValue("Limit", FormatNumber(static_cast<int>(budget.limit)));
  file.WriteValue("CustomBytes", FormatNumber(static_cast<std::int64_t>(budget.customBytes)));
  return file.CloseSettingsFile();
}

}  // namespace tsw
