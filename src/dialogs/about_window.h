#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>

#include "system/program_launch.h"

class QLabel;
class QPushButton;
class QTextEdit;

namespace tsw {

// What the About window shows and where its buttons lead; tests watch the
// buttons through `start` and choose the memory size.
struct AboutContext {
  QWidget* mainWindow = nullptr;
  bool portable = false;
  std::string websiteAddress;
  ProgramStarter start = StartProgram;
  std::function<std::uint64_t()> totalMemory;  // the machine's, when empty
};

class AboutWindow : public QDialog {
  Q_OBJECT

 public:
  explicit AboutWindow(const AboutContext& context);

  QLabel* warningLabel = nullptr;
  QPushButton* donateButton = nullptr;
  QLabel* bannerView = nullptr;
  QTextEdit* aboutTextBox = nullptr;
  QPushButton* websiteButton = nullptr;
  QPushButton* closeButton = nullptr;
};

// Runs the window to its end with the main window disabled.
void ShowAboutWindow(const AboutContext& context);

}  // namespace tsw
