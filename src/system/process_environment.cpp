/*
 * Reduces the results of getenv and chdir to plain yes-or-no answers.
 */
#include "system/process_environment.h"

#include <unistd.h>

#include <cstdlib>

namespace tsw {

bool GraphicalDisplayNamed() {
  const auto set = [](const char* name) {
    const char* value = std::getenv(name);
    // getenv returns null for an unset name, so that test must precede the read.
    return value != nullptr && value[0] != '\0';
  };
  return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM");
}

bool ChangeWorkingFolder(const std::string& folder) { return ::chdir(folder.c_str()) == 0; }

}  // namespace tsw
