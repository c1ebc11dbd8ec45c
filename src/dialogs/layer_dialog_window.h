#pragma once

#include <QDialog>

#include <utility>

class QPushButton;

namespace tsw {

// The frame both layer dialogs share: a fixed client size, a title bar with
// nothing on it, centred over the main window but never off the top or
// left edge of the screen. `titleButtons` puts buttons on the title bar
// (the preferences dialog has its close box).
void SetUpLayerDialog(QDialog& dialog, QWidget* mainWindow, const QString& title, int clientWidth, int clientHeight,
                      Qt::WindowFlags titleButtons = {});

// The etched line at `separatorY` and the Cancel and Accept buttons at
// `buttonsY` that end both dialogs; Cancel rejects, Accept is the default
// and takes Enter from every button made before (so call it last).
std::pair<QPushButton*, QPushButton*> AddDialogButtons(QDialog& dialog, int separatorY, int buttonsY);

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
