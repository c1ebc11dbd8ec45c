#pragma once

#include <string>

namespace tsw {

// tsw-render serve OPTIONS...: `args` are the words after "serve". Returns
// the exit code.
int RunServeCommand(int argc, char** args, const std::string& programFolder);

}  // namespace tsw
