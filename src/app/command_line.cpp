/*
 * Decides from the first argument alone whether the program is to print a text and exit, and
 * builds that text; a file of the same name on disk wins over the option.
 */
#include "app/command_line.h"

#include <filesystem>
#include <string_view>

#include "model/project.h"

namespace tsw {

std::optional<std::string> CommandLineAnswer(int argc, const char* const* argv) {
  if (argc < 2 || argv[1] == nullptr) return std::nullopt;
  const std::string_view option = argv[1];
  if (option != "--help" && option != "-h" && option != "--version") return std::nullopt;
  std::error_code ec;
  // With an error code passed in, a failed check counts as no such file instead of throwing, and
  // the option is answered.
  if (std::filesystem::exists(argv[1], ec)) return std::nullopt;
  const std::string version = "Tandrel Stripewright " + std::string(kProgramVersion) + "\n";
  if (option == "--version") return version;
  return "Usage: tsw [PROJECT]\n"
         "\n"
         "Starts the Tandrel Stripewright userbar editor and opens PROJECT, a .tsw\n"
         "project file, when one is given.\n"
         "\n"
         "  --help     show this text and exit\n"
         "  --version  show the version and exit\n"
         "\n"
         "tsw-render draws a project into a picture without any window;\n"
         "see tsw-render --help.\n";
}

}  // namespace tsw
