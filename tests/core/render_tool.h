#pragma once

// Runs the real tsw-render program of the build, its output kept in files
// of a scratch folder.

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "scratch_folder.h"

namespace tsw::test {

struct ToolRun {
  int exitCode = -1;
  std::string out, err;
};

// Runs tsw-render with the arguments (already shell-quoted where needed). Its
// font match cache goes to a folder of the test run's own, not the user's.
inline ToolRun RenderTool(const ScratchFolder& folder, const std::string& args) {
  static const ScratchFolder cacheHome;
  const std::string out = folder / "stdout.txt", err = folder / "stderr.txt";
  const int status = std::system(("XDG_CACHE_HOME='" + cacheHome.path().string() + "' " + TSW_RENDER_PATH + " " +
                                  args + " >" + out + " 2>" + err)
                                     .c_str());
  ToolRun r;
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = ReadFileText(out);
  r.err = ReadFileText(err);
  std::remove(out.c_str());
  std::remove(err.c_str());
  return r;
}

}  // namespace tsw::test
