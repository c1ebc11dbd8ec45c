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

  void showMessage(const std::string& title, const std::string& text, Icon icon) override;
  bool askYesNo(const std::string& title, const std::string& text) override;
  std::optional<RgbColor> chooseColor(RgbColor start) override;
  FileChoice chooseOpenFile(const FileRequest& request) override;
  FileChoice chooseSaveFile(const FileRequest& request) override;
  std::optional<FontChoice> chooseFont(const FontRequest& request) override;

 private:
  QWidget* owner() const;

  QWidget* parent_;
};

// "TSW project (*.tsw)|*.tsw|All files (*.*)|*.*" as Qt name filters. Each
// description keeps its text; "*.*" means every file, with or without a dot.
QStringList QtNameFilters(const std::string& filter);
// The captions of such a filter list, as written.
QStringList FilterCaptions(const std::string& filter);

}  // namespace tsw
