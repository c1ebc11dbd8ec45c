#pragma once

#include <string>

namespace tsw {

// The folder that holds the running executable, ending in "/". The effect
// catalogs and a portable "Config.ini" live there. Empty when the system
// cannot say.
std::string ExecutableFolder();

// The running program's full path, as the desktop should start it again.
// Empty when the system cannot say.
std::string ProgramPath();

// The installed program's path for what /proc/self/exe reads: when the file
// was replaced or removed while the program runs (a package upgrade does
// both), the kernel adds " (deleted)" to its path; the path the program was
// started from is the one that names the installed program.
std::string InstalledProgramPath(const std::string& linkText);

}  // namespace tsw
