#pragma once

#include <QStringList>

#include <optional>
#include <string>

namespace tsw {

// The project named on the command line (the arguments after the program's
// name): only a single argument counts, with its blanks trimmed, and not
// when nothing is left of it.
std::optional<std::string> ProjectToOpenAtStart(const QStringList& arguments, const std::string& startFolder);

// The whole run of the editor: start-up, the event loop, shutdown. Returns
// the process exit code.
int RunEditor(int argc, char** argv);

}  // namespace tsw
