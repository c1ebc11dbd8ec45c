#pragma once

#include <string>

namespace tsw {

// The kinds of file chooser that each start in the folder last used for
// their kind: projects, exported userbars and layer pictures.
enum class ChooserKind { None, Projects, Userbars, Pictures };

// Where the file choosers start. Each kind remembers the folder of the file
// last chosen with it, across runs, in "Folders.ini" beside "Config.ini"
// (a file of its own, so the settings files keep their bytes). The first
// time, or when the remembered folder has gone, a kind starts in its first
// choice (the documents folder for projects, the pictures folder for the
// others) when that is a folder, else in the home folder.
class ChooserFolders {
 public:
  struct FirstChoices {
    std::string documents;
    std::string pictures;
    std::string home;
  };

  ChooserFolders() = default;
  // Reads what was remembered in `dataFolder` (which ends in "/", or is
  // empty for files by their bare names).
  ChooserFolders(std::string dataFolder, FirstChoices firstChoices);

  // An existing folder ending in "/", or empty when none is known.
  std::string StartFolder(ChooserKind kind) const;
  // Remembers the folder of `chosenPath` (an absolute path) for `kind` and
  // stores it; a relative path or ChooserKind::None changes nothing.
  void Remember(ChooserKind kind, const std::string& chosenPath);

 private:
  std::string& Slot(ChooserKind kind);
  const std::string& Slot(ChooserKind kind) const;

  std::string dataFolder_;
  FirstChoices first_;
  std::string projects_, userbars_, pictures_, none_;
};

std::string ChooserFoldersFilePath(const std::string& dataFolder);

}  // namespace tsw
