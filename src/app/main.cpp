/*
 * Prints the answer to a command line that has one, otherwise runs the editor.
 */
#include <cstdio>

#include "app/command_line.h"
#include "app/editor_startup.h"

int main(int argc, char** argv) {
  if (const auto answer = tsw::CommandLineAnswer(argc, argv)) {
    std::fputs(answer->c_str(), stdout);
    return 0;
  }
  return tsw::RunEditor(argc, argv);
}
