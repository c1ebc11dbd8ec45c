/*
 * Turns the arguments of the serve command into a set of server options, prepares the process and
 * then runs the server until it returns. Arguments are checked as they are read, and the first bad
 * one ends the command with exit code 2. Paths are settled before the current folder changes, and
 * the font cache is set up before the server starts, since both affect the whole process.
 */
#include "serve_command.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string_view>
#include <thread>

#include "bar_server.h"
#include "system/xdg_folders.h"
#include "text/font_match_cache.h"

namespace tsw {
namespace {

// To stdout for --help, to stderr after an error.
void PrintServeUsage(std::FILE* to) {
  std::fputs(
      "Usage: tsw-render serve --templates DIR [--listen ADDR:PORT] [--jobs N]\n"
      "                        [--max-age SECONDS] [--cache-mb N]\n"
      "                        [--program-folder DIR]\n"
      "\n"
      "Serves the userbars of the projects in DIR over HTTP, drawn per request:\n"
      "  GET /NAME.png?field=value&...  NAME.tsw with its {field}s filled\n"
      "  GET /NAME.gif?field=value&...  the same as an animated GIF\n"
      "  GET /NAME/KEY.png              filled from the row of NAME.csv or\n"
      "                                 NAME.json whose first field is KEY\n"
      "\n"
      "  --templates DIR       the folder of NAME.tsw files (NAME: letters,\n"
      "                        digits, _ and -, at most 64)\n"
      "  --listen ADDR:PORT    where to listen (127.0.0.1:8080; port 0 takes\n"
      "                        any free port)\n"
      "  --jobs N              bars drawn at a time (1 to 1024; one for each\n"
      "                        processor unless given)\n"
      "  --max-age SECONDS     how long clients and caches may keep a bar\n"
      "                        (0 to 31536000; 300 unless given)\n"
      "  --cache-mb N          memory for encoded bars (0 to 65536; 64)\n"
      "  --program-folder DIR  read the effect catalogs from DIR\n"
      "\n"
      "SIGHUP loads the templates again; a data file is read again when it\n"
      "changes. SIGTERM and SIGINT stop the server once the bars being drawn\n"
      "are sent (at most 10 s); a second signal stops it at once.\n",
      to);
}

int BadServeUsage(const std::string& message) {
  std::fprintf(stderr, "tsw-render: serve: %s\n", message.c_str());
  PrintServeUsage(stderr);
  return 2;
}

// Nine digits at most, which covers the largest limit used here, 31536000, and cannot overflow. An
// empty text, a sign or any other character gives nothing.
std::optional<long long> WholeNumber(std::string_view text, long long low, long long high) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  long long value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < low || value > high) return std::nullopt;
  return value;
}

// "ADDR:PORT", "[IPv6]:PORT".
bool ParseListen(std::string_view text, BarServerOptions& options) {
  // The last colon separates the port, since an IPv6 address holds colons itself: "[::1]:8080"
  // splits into "[::1]" and 8080, and the brackets are then removed. ":8080" is refused for want
  // of an address.
  const auto colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  std::string_view address = text.substr(0, colon);
  if (address.size() >= 2 && address.front() == '[' && address.back() == ']')
    address = address.substr(1, address.size() - 2);
  const auto port = WholeNumber(text.substr(colon + 1), 0, 65535);
  // Catches what the first check lets through, such as "[]:80", whose address is empty once the
  // brackets are gone.
  if (!port || address.empty()) return false;
  // The options change only once both parts are valid.
  options.address = std::string(address);
  options.port = static_cast<unsigned short>(*port);
  return true;
}

}  // namespace

int RunServeCommand(int argc, char** args, const std::string& programFolder) {
  BarServerOptions options;
  options.programFolder = programFolder;
  options.userEffects = UserEffectsFolder();
  // hardware_concurrency may return 0 when the number is unknown; at least one job is needed.
  options.jobs = std::max(1u, std::thread::hardware_concurrency());
  std::optional<std::string> templates;
  for (int i = 0; i < argc; ++i) {
    const std::string_view arg = args[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--help" || arg == "-h") {
      PrintServeUsage(stdout);
      return 0;
    }
    if (arg == "--templates" && hasValue) {
      templates = args[++i];
    } else if (arg == "--listen") {
      if (!hasValue || !ParseListen(args[++i], options)) return BadServeUsage("--listen takes ADDRESS:PORT");
    } else if (arg == "--jobs") {
      const auto value = hasValue ? WholeNumber(args[++i], 1, 1024) : std::nullopt;
      if (!value) return BadServeUsage("--jobs takes a whole number from 1 to 1024");
      options.jobs = static_cast<unsigned>(*value);
    } else if (arg == "--max-age") {
      const auto value = hasValue ? WholeNumber(args[++i], 0, 31'536'000) : std::nullopt;
      if (!value) return BadServeUsage("--max-age takes a whole number of seconds from 0 to 31536000");
      options.maxAge = static_cast<int>(*value);
    } else if (arg == "--cache-mb") {
      const auto value = hasValue ? WholeNumber(args[++i], 0, 65536) : std::nullopt;
      if (!value) return BadServeUsage("--cache-mb takes a whole number from 0 to 65536");
      // Megabytes to bytes, widened before the shift: 64 becomes 67108864, and the largest value,
      // 65536, would not fit in 32 bits.
      options.cacheBytes = static_cast<std::size_t>(*value) << 20;
    } else if (arg == "--program-folder" && hasValue) {
      options.programFolder = args[++i];
    } else {
      // Also reached by a plain argument, as this command takes none, and by --templates or
      // --program-folder without a value.
      return BadServeUsage("unknown option " + std::string(arg));
    }
  }
  if (!templates) return BadServeUsage("--templates DIR is needed");
  std::error_code ec;
  // Made absolute while the current folder is still the one the user started in.
  options.templates = std::filesystem::absolute(*templates, ec).lexically_normal().string();
  // Normalizing keeps a trailing slash, so "/srv/bars/" is cut to "/srv/bars"; the root "/" stays
  // as it is.
  if (!options.templates.empty() && options.templates.back() == '/' && options.templates.size() > 1)
    options.templates.pop_back();
  // With an error code passed, a missing path gives false instead of throwing. This exits with 1,
  // not 2: the usage was right but the folder was not.
  if (!std::filesystem::is_directory(options.templates, ec)) {
    std::fprintf(stderr, "tsw-render: %s: not a folder\n", templates->c_str());
    return 1;
  }
  // Relative picture paths in a project mean files in the program's folder,
  // as for every render.
  if (!options.programFolder.empty()) std::filesystem::current_path(options.programFolder, ec);
  if (const std::string cache = ProgramCacheFolder(); !cache.empty()) UseFontMatchCache(cache + "/font-matches");
  // The server's result becomes the exit code.
  return ServeBars(options);
}

}  // namespace tsw
