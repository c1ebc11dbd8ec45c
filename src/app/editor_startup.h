#pragma once

#include <QRect>
#include <QStringList>

#include <optional>
#include <string>

namespace tsw {

class MainWindow;

// The project named on the command line (the arguments after the program's
// name): only a single argument counts, with its blanks trimmed, and not
// when nothing is left of it.
std::optional<std::string> ProjectToOpenAtStart(const QStringList& arguments, const std::string& startFolder);

// The start-up steps between creating the hidden main window and showing
// it: its place on the screen, the project from the command line, the
// first rendering.
void PrepareMainWindow(MainWindow& window, const std::optional<std::string>& project, const QRect& desktop);

// The whole run of the editor: start-up, the event loop, shutdown. Returns
// the process exit code.
int RunEditor(int argc, char** argv);

}  // namespace tsw
