#pragma once

#include <optional>
#include <string>

namespace tsw {

// What the editor prints before exiting, without any window, when it is
// started with --help or --version; nothing when it is to start as usual
// (a project to open, or no argument). A file that really is named
// "--help" in the current folder is a project to open.
std::optional<std::string> CommandLineAnswer(int argc, const char* const* argv);

}  // namespace tsw
