#pragma once

#include <QStringList>

#include "ui/user_interaction.h"

class QWidget;

namespace tsw {

// The real dialogs. Each belongs to the window the user is working in when
// it is raised (a layer dialog, say), else to `parent`, the main window.
class QtUserInteraction : public UserInteraction {
 public:
  explicit QtUserInteraction(QWidget* parent = nullptr) : parent_(parent) {}
  void setParent(QWidget* parent) { parent_ = parent; }
  // Where the file choosers start and what they remember; none by default.
  void setChooserFolders(ChooserFolders* folders) { folders_ = folders; }

  void showMessage(const std::string& title, const std::string& text, Icon icon) override;
  bool askYesNo(const std::string& title, const std::string& text) override;
  std::optional<RgbColor> chooseColor(RgbColor start) override;
  FileChoice chooseOpenFile(const FileRequest& request) override;
  FileChoice chooseSaveFile(const FileRequest& request) override;
  std::optional<FontChoice> chooseFont(const FontRequest& request) override;

 private:
  QWidget* owner() const;

  QWidget* parent_;
  ChooserFolders* folders_ = nullptr;
};

// The path a file chooser opens on: `initialName` as it is when it names a
// file in an existing folder, else that name in the folder `folders` keeps
// for the request's kind.
QString ChooserStartPath(const UserInteraction::FileRequest& request, const ChooserFolders* folders);

// "TSW project (*.tsw)|*.tsw|All files (*.*)|*.*" as Qt name filters. Each
// description keeps its text; "*.*" means every file, with or without a dot.
QStringList QtNameFilters(const std::string& filter);
// The captions of such a filter list, as written.
QStringList FilterCaptions(const std::string& filter);

}  // namespace tsw
