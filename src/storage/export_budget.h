#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace tsw {

// The forum limits a userbar's file can be held to, in the order the
// chooser lists them. A kilobyte is 1,024 bytes, as forum software counts.
enum class ForumLimit { TenKilobytes = 0, VBulletinDefault = 1, TwentyFiveKilobytes = 2, FiftyKilobytes = 3, Custom = 4 };
inline constexpr std::array<ForumLimit, 5> kForumLimits = {ForumLimit::TenKilobytes, ForumLimit::VBulletinDefault,
                                                           ForumLimit::TwentyFiveKilobytes, ForumLimit::FiftyKilobytes,
                                                           ForumLimit::Custom};
inline constexpr std::size_t kMinCustomBudget = 100, kMaxCustomBudget = 10'000'000;

// The budget the user chose, remembered across runs in "Export.ini" beside
// "Config.ini" (a file of its own: the settings files keep their bytes).
struct ExportBudget {
  ForumLimit limit = ForumLimit::TenKilobytes;
  std::size_t customBytes = 15'000;

  // The most bytes a file may take.
  std::size_t bytes() const;
  friend bool operator==(const ExportBudget&, const ExportBudget&) = default;
};

// What was remembered in `dataFolder` (ending in "/", or empty for the
// current folder); the first choice when nothing was, or the file is damaged.
ExportBudget LoadExportBudget(const std::string& dataFolder);
// False when it cannot be stored; the choice still holds for this run.
bool SaveExportBudget(const std::string& dataFolder, const ExportBudget& budget);

std::string ExportBudgetFilePath(const std::string& dataFolder);

}  // namespace tsw
