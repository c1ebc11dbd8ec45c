#pragma once

#include <functional>
#include <string>

namespace tsw {

// Starts `file` as a new process in `folder` (the current folder when empty)
// and does not wait for it. A non-empty `arguments` reaches the program as one
// argument, whatever quotes, blanks or shell characters it holds: nothing goes
// through a shell. When no process can be made of `file` (not a program, not
// found), the desktop's opener opens it instead, in `folder` or else in the
// folder part of `file`; when there are arguments, the opener gets them
// rather than `file`, as what the program was to open (a browser that cannot
// be started still shows its address). The name "iexplore" stands for the
// web browser: the opener gets the arguments, the address. Failures are not
// reported.
void StartProgram(const std::string& file, const std::string& arguments, const std::string& folder);

// The folder part of a path: up to and including its last slash or
// backslash; empty when it has neither.
std::string FolderPart(const std::string& path);

// The desktop's opener, "xdg-open" unless a test chooses another program.
void SetShellOpener(const std::string& program);

// StartProgram's shape, so that callers can be watched in tests.
using ProgramStarter =
    std::function<void(const std::string& file, const std::string& arguments, const std::string& folder)>;

}  // namespace tsw
