#pragma once

#include <string>

namespace tsw {

// The JPEG quality the Export window makes its JPEG at, 1 .. 100, remembered
// across runs in "Export.ini" (ExportBudgetFilePath) beside the budget.

// What was remembered in `dataFolder` (ending in "/", or empty for the
// current folder); the best quality, 100, when nothing was, or the value is
// damaged or out of range.
int LoadExportJpegQuality(const std::string& dataFolder);
// False when it cannot be stored; the choice still holds for this run.
bool SaveExportJpegQuality(const std::string& dataFolder, int quality);

}  // namespace tsw
