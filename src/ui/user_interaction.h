#pragma once

#include <optional>
#include <string>
#include <vector>

#include "image/image.h"
#include "storage/chooser_folders.h"

namespace tsw {

// Every modal question, message and chooser that the editor's handlers need
// goes through this interface: the real one shows Qt dialogs, the tests
// install a scripted one that records what was asked and answers from a
// script.
class UserInteraction {
 public:
  enum class Icon { Information, Warning, Error, Question };

  // A file chooser. `filter` is in the "Description|pattern|Description|pattern"
  // form; `filterIndex` is the filter selected when the chooser opens. A
  // chooser of a `kind` starts in the folder last used for that kind, unless
  // `initialName` names a file in a folder that exists.
  struct FileRequest {
    std::string title;
    std::string initialName;
    std::string filter;
    int filterIndex = 0;
    ChooserKind kind = ChooserKind::None;
  };
  struct FileChoice {
    std::string path;     // empty when cancelled
    int filterIndex = 0;  // the filter selected when the user confirmed
  };

  // A font chooser's start and result. The size comes back in tenths of a
  // point and the weight on the 100..900 scale (700 is bold).
  struct FontRequest {
    std::string face;
    int points = 8;
    bool bold = false;
    bool italic = false;
  };
  struct FontChoice {
    std::string face;
    int tenthsOfPoint = 80;
    int weight = 400;
    bool italic = false;
  };

  virtual ~UserInteraction() = default;

  // A message box with an OK button.
  virtual void showMessage(const std::string& title, const std::string& text, Icon icon) = 0;
  // A "Please confirm" style box with Yes and No; true for Yes.
  virtual bool askYesNo(const std::string& title, const std::string& text) = 0;
  // The colour chooser, starting at `start`, which is also put in the first
  // custom colour slot. Nothing when cancelled.
  virtual std::optional<RgbColor> chooseColor(RgbColor start) = 0;
  virtual FileChoice chooseOpenFile(const FileRequest& request) = 0;
  virtual FileChoice chooseSaveFile(const FileRequest& request) = 0;
  // Screen fonts without effects (no underline, strike-out or colour).
  virtual std::optional<FontChoice> chooseFont(const FontRequest& request) = 0;
};

}  // namespace tsw
