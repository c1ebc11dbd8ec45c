#pragma once

#include <QDialog>

namespace tsw {

// The frame both layer dialogs share: a fixed client size, a title bar with
// nothing on it, centred over the main window but never off the top or
// left edge of the screen.
void SetUpLayerDialog(QDialog& dialog, QWidget* mainWindow, const char* title, int clientWidth, int clientHeight);

// Keeps the main window disabled while a layer dialog runs, and enables and
// activates it again afterwards.
class MainWindowDisabled {
 public:
  explicit MainWindowDisabled(QWidget* mainWindow);
  ~MainWindowDisabled();
  MainWindowDisabled(const MainWindowDisabled&) = delete;
  MainWindowDisabled& operator=(const MainWindowDisabled&) = delete;

 private:
  QWidget* mainWindow_;
};

}  // namespace tsw
