// tsw-render: opens a project file exactly as the editor does and writes the
// userbar (or the preview) as PNG, JPEG or BMP, or an animated userbar as GIF
// or APNG, without any window; with --data, one bar for each row of a data
// file (batch_command.h); with serve, bars over HTTP (serve_command.h).
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/ascii_case.h"
#include "base/atomic_write.h"
#include "batch/scale_to_fit.h"
#include "batch_command.h"
#include "serve_command.h"
#include "image/codecs/image_encode.h"
#include "text/font_match_cache.h"
#include "model/project.h"
#include "render/animation_export.h"
#include "render/animation_frames.h"
#include "render/compositor.h"
#include "storage/effect_catalogs.h"
#include "storage/project_file.h"
#include "system/program_folder.h"
#include "system/xdg_folders.h"
#include "write_in_place.h"

namespace {

constexpr int kFontDpi = 96;  // no screen to ask: the common desktop resolution
constexpr std::string_view kSaveFailed = "The image couldn't be saved. Please check the path and try again.";

// Goes to stdout when asked for with --help and to stderr after bad usage, so that an error never
// mixes with normal output.
void PrintUsage(std::FILE* to) {
  std::fputs(
      "Usage: tsw-render [--preview] [--size N] [--format F] [--frame K]\n"
      "                  [--quality N] [--in-place] [--program-folder DIR]\n"
      "                  PROJECT OUTPUT\n"
      "       tsw-render --data FILE --output PATTERN [--jobs N] [--preview]\n"
      "                  [--size N] [--format F] [--frame K] [--quality N]\n"
      "                  [--program-folder DIR] PROJECT\n"
      "       tsw-render serve --templates DIR [OPTIONS]   (tsw-render serve --help)\n"
      "\n"
      "Renders the Tandrel Stripewright project PROJECT (.tsw) and writes it to\n"
      "OUTPUT. The format follows OUTPUT's extension: .png, .jpg or .jpeg, .bmp,\n"
      ".gif (an animated GIF).\n"
      "\n"
      "  --preview             write the 400 x 35 preview (the userbar over the\n"
      "                        checkerboard) instead of the 350 x 19 userbar\n"
      "  --size N              scale the picture to fit N pixels (1 to 4096):\n"
      "                        enlarged by repeating pixels, reduced smoothly\n"
      "  --format F            write format F whatever OUTPUT's name: png, jpg,\n"
      "                        jpeg or bmp for a still picture; png-small for\n"
      "                        the same picture as the smallest PNG (for forums\n"
      "                        that limit a signature's bytes); gif or apng for\n"
      "                        every frame of an animated userbar, looping\n"
      "  --frame K             write frame K (from 0) of an animated userbar as a\n"
      "                        still picture; a still userbar has only frame 0\n"
      "  --quality N           a JPEG's quality, 1 (the smallest file) to 100\n"
      "                        (the best picture, and the default); for JPEG\n"
      "                        output only: with any other format it is bad\n"
      "                        usage\n"
      "  --in-place            write into OUTPUT itself instead of replacing it\n"
      "                        once complete (for thumbnail services, which\n"
      "                        hold OUTPUT open)\n"
      "  --program-folder DIR  read the effect catalogs (Glows, Scanlines,\n"
      "                        Highlights) from DIR instead of the folder that\n"
      "                        holds tsw-render\n"
      "  --data FILE           render PROJECT once for each row of FILE: CSV\n"
      "                        whose first line names the fields, or a JSON\n"
      "                        array of objects (.csv or .json; at most 64 MB)\n"
      "  --output PATTERN      with --data: where each bar goes, such as\n"
      "                        bars/{name}.png; the format follows its extension\n"
      "  --jobs N              with --data: render N bars at a time (1 to 1024;\n"
      "                        one for each processor unless given)\n"
      "  --help                show this text\n"
      "  --version             show the version\n"
      "\n"
      "\n"
      "With --data, {field} in a text layer's text, in an image layer's picture\n"
      "path and in PATTERN stands for the row's value of that field; {{ and }}\n"
      "stand for braces. A value never leads out of PATTERN's folders, which\n"
      "must exist: /, \\, .., NUL and control characters in it become _. A row\n"
      "that fails (a missing field, a picture that cannot be read, a file name\n"
      "another row took first) is reported with its line; the others are written.\n"
      "\n"
      "Exit codes: 0 written, 1 the project or the output failed (with --data:\n"
      "any row), 2 bad usage.\n",
      to);
}

// One line on stderr naming the file the failure is about.
int Fail(const std::string& file, std::string_view message) {
  // A string_view need not end in NUL, so its length is passed along with the pointer.
  std::fprintf(stderr, "tsw-render: %s: %.*s\n", file.c_str(), static_cast<int>(message.size()), message.data());
  return 1;
}

// Returns the exit code for bad usage, so that a caller can report and leave in one statement.
int BadUsage(const std::string& message) {
  std::fprintf(stderr, "tsw-render: %s\n", message.c_str());
  PrintUsage(stderr);
  return 2;
}

// A whole number of at most four digits from `low` to `high`, or nothing.
std::optional<int> ParseWholeNumber(std::string_view text, int low, int high) {
  // Four digits keep the value at 9999 or less, so the sum below cannot overflow. Signs and spaces
  // are refused, while leading zeros pass: "0050" is 50.
  if (text.empty() || text.size() > 4) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // "350" grows as 3, 35, 350.
    value = value * 10 + (c - '0');
  }
  if (value < low || value > high) return std::nullopt;
  return value;
}

// A still picture's format or an animation's. `smallest` asks for the
// smallest PNG of the still picture instead of the editor's own.
struct OutputFormat {
  // FormatNamed sets at most one of `still` and `animated`; with neither, the format converts to
  // false, which callers take as "not recognized".
  std::optional<tsw::ExportFormat> still;
  std::optional<tsw::AnimationFormat> animated;
  bool smallest = false;
  explicit operator bool() const { return still || animated; }
};

// Ignores the case of ASCII letters, so "PNG" and "png" mean the same. `byExtension` tells a
// file's ending from a --format value, which has more names to choose from. An unknown name gives
// an empty format rather than an error.
OutputFormat FormatNamed(const std::string& given, bool byExtension) {
  const std::string name = tsw::AsciiLowered(given);
  if (name == "png") return {tsw::ExportFormat::Png, {}};
  if (name == "jpg" || name == "jpeg") return {tsw::ExportFormat::Jpeg, {}};
  if (name == "bmp") return {tsw::ExportFormat::Bmp, {}};
  if (name == "gif") return {{}, tsw::AnimationFormat::Gif};
  // An APNG file ends in .png like any other: only --format asks for it.
  if (name == "apng" && !byExtension) return {{}, tsw::AnimationFormat::Apng};
  // Likewise the smallest PNG: .png means the picture the editor saves.
  if (name == "png-small" && !byExtension) return {tsw::ExportFormat::Png, {}, true};
  return {};
}

OutputFormat FormatFromExtension(const std::string& path) {
  const auto dot = path.find_last_of('.');
  const auto slash = path.find_last_of('/');
  // The dot must belong to the last path component: "out.d/bar" has no extension, because its dot
  // comes before the slash, while "bars/{name}.png" yields "png". A name ending in a dot yields an
  // empty extension, which FormatNamed does not recognize.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return FormatNamed(path.substr(dot + 1), true);
}


}  // namespace

int main(int argc, char** argv) {
  // Recognized only as the first argument; the program's name and "serve" itself are dropped from
  // what is passed on. A project file called "serve" can still be rendered by putting -- before
  // it.
  if (argc >= 2 && std::string_view(argv[1]) == "serve")
    return tsw::RunServeCommand(argc - 2, argv + 2, tsw::ExecutableFolder());
  bool preview = false;
  std::optional<int> fitSize;
  OutputFormat chosenFormat;
  std::optional<int> frame;
  std::optional<int> quality;
  bool inPlace = false;
  std::optional<std::string> dataPath, outputPattern;
  std::optional<int> jobs;
  // The default until --program-folder replaces it.
  std::string programFolder = tsw::ExecutableFolder();
  std::vector<std::string> positional;
  // Options and file names may come in any order, and a repeated option overrides the earlier one.
  // --help and --version act as soon as they are reached, so a bad argument before them is still
  // reported and one after them is not looked at.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      PrintUsage(stdout);
      return 0;
    }
    if (arg == "--version") {
      std::printf("tsw-render (Tandrel Stripewright) %.*s\n", static_cast<int>(tsw::kProgramVersion.size()),
                  tsw::kProgramVersion.data());
      return 0;
    }
    if (arg == "--preview") {
      preview = true;
    } else if (arg == "--size") {
      // The check on `argc` keeps ++i inside the arguments. A missing value and a malformed one
      // both end up as nothing, so one message covers them.
      fitSize = i + 1 < argc ? ParseWholeNumber(argv[++i], tsw::kMinFitSize, tsw::kMaxFitSize) : std::nullopt;
      if (!fitSize) return BadUsage("--size takes a whole number from 1 to 4096");
    } else if (arg == "--in-place") {
      inPlace = true;
    } else if (arg == "--format") {
      chosenFormat = i + 1 < argc ? FormatNamed(argv[++i], false) : OutputFormat{};
      if (!chosenFormat) return BadUsage("--format takes png, png-small, jpg, jpeg, bmp, gif or apng");
    } else if (arg == "--frame") {
      // Frames count from 0, so the highest number accepted is one less than the greatest number
      // of frames. Whether this project has the frame is known only once it has been read.
      frame = i + 1 < argc ? ParseWholeNumber(argv[++i], 0, tsw::kMaxAnimationFrames - 1) : std::nullopt;
      if (!frame) return BadUsage("--frame takes a whole number from 0 to 119");
    } else if (arg == "--quality") {
      quality = i + 1 < argc ? ParseWholeNumber(argv[++i], tsw::kMinJpegQuality, tsw::kMaxJpegQuality)
                             : std::nullopt;
      if (!quality) return BadUsage("--quality takes a whole number from 1 to 100");
    } else if ((arg == "--data" || arg == "--output") && i + 1 < argc) {
      (arg == "--data" ? dataPath : outputPattern) = argv[++i];
    } else if (arg == "--jobs") {
      jobs = i + 1 < argc ? ParseWholeNumber(argv[++i], 1, 1024) : std::nullopt;
      if (!jobs) return BadUsage("--jobs takes a whole number from 1 to 1024");
    } else if (arg == "--program-folder" && i + 1 < argc) {
      programFolder = argv[++i];
    } else if (arg.size() > 1 && arg[0] == '-' && arg != "--") {
      // --data, --output and --program-folder also end here when they come last without a value,
      // because their branches require one. A lone "-" is not an option but a file name.
      return BadUsage("unknown option " + std::string(arg));
    } else if (arg == "--") {
      // Everything after -- is a file name, even if it starts with a dash; this loop uses up the
      // remaining arguments, which also ends the outer one.
      for (++i; i < argc; ++i) positional.emplace_back(argv[i]);
    } else {
      positional.emplace_back(arg);
    }
  }
  if (dataPath || outputPattern) {
    // Neither works alone: the rows need a place to go, and a pattern needs rows to fill it.
    if (!dataPath || !outputPattern) return BadUsage("--data and --output go together");
    if (inPlace) return BadUsage("--in-place writes one file, not a batch");
    // From here on the count check and the choice of format treat a batch like a single render.
    if (positional.size() == 1) positional.push_back(*outputPattern);  // the pattern stands for OUTPUT
  } else if (jobs) {
    return BadUsage("--jobs goes with --data");
  }
  if (positional.size() != 2) {
    PrintUsage(stderr);
    return 2;
  }
  // --format wins over the name, so any output name will do when it is given; otherwise the ending
  // decides.
  const OutputFormat format = chosenFormat ? chosenFormat : FormatFromExtension(positional[1]);
  if (!format) return Fail(positional[1], "the output name must end in .png, .jpg, .jpeg, .bmp or .gif");
  // These three options apply to still pictures only and would have no effect on an animation, so
  // the combination is refused.
  if (format.animated && (preview || fitSize || frame))
    return BadUsage("--preview, --size and --frame write a still picture, not gif or apng");
  // Asked of another format, a quality would be dropped without a word.
  if (quality && (format.still != tsw::ExportFormat::Jpeg || format.smallest))
    return BadUsage("--quality is for JPEG output (.jpg, .jpeg or --format jpg)");
  // Without --quality a JPEG gets the best quality; other formats get here only without the
  // option.
  const int jpegQuality = quality.value_or(tsw::kMaxJpegQuality);
  // The editor works in its own folder, so relative image paths in a project
  // mean files there. Do the same, after pinning down the two paths given.
  std::error_code ec;
  // Must happen before the current folder changes below, or relative arguments would be looked up
  // in the program's folder. The arguments as typed are still used in messages.
  const std::string projectPath = std::filesystem::absolute(positional[0], ec).string();
  const std::string outputPath = std::filesystem::absolute(positional[1], ec).string();
  // A batch joins this folder to its pattern itself, because the pattern has to be parsed for
  // fields first.
  const std::string startFolder = std::filesystem::current_path(ec).string();
  const std::string dataFile = dataPath ? std::filesystem::absolute(*dataPath, ec).string() : std::string();
  if (!programFolder.empty()) std::filesystem::current_path(programFolder, ec);

  // Font names resolved by earlier runs spare starting fontconfig.
  if (const std::string cache = tsw::ProgramCacheFolder(); !cache.empty())
    tsw::UseFontMatchCache(cache + "/font-matches");
  // The path is absolute by now, so the change of folder does not affect it, while relative
  // picture paths inside the project follow the new folder.
  tsw::ProjectReadResult read = tsw::ReadProjectFile(projectPath, kFontDpi);
  if (read.error != tsw::ProjectReadError::None) return Fail(positional[0], tsw::ProjectReadMessage(read.error));

  // No lists to fill here: each kind is read only as far as the entry the
  // project chooses, and only for the effects it shows.
  tsw::EffectCatalogs catalogs = tsw::LoadChosenEffects(read.project, {programFolder, tsw::UserEffectsFolder()});
  // Needs the catalogs, so it cannot come right after reading, and has to precede each of the ways
  // to render below.
  tsw::AlignPendingFlips(read.project, catalogs);
  if (dataPath) {
    // Zero jobs stands for "not given" and lets the batch choose; it cannot come from the user, as
    // --jobs starts at 1.
    tsw::BatchRequest batch{positional[0], *dataPath, dataFile, positional[1], startFolder, {}, static_cast<unsigned>(jobs.value_or(0))};
    batch.output = {format.still, format.animated, format.smallest, preview, fitSize, frame.value_or(0), jpegQuality};
    // The catalogs can be moved from because nothing after this return uses them.
    return tsw::RenderBatch(batch, read.project, std::move(catalogs));
  }
  if (format.animated) {
    // Empty bytes mean that encoding failed. They are tested before either way of writing, so a
    // failed encoding leaves an existing output file untouched.
    const std::vector<std::uint8_t> bytes =
        tsw::EncodeUserbarAnimation(read.project, catalogs, *format.animated);
    const bool written = !bytes.empty() && (inPlace ? tsw::WriteFileInPlace(outputPath, bytes)
                                                    : tsw::WriteFileAtomically(outputPath, bytes));
    return written ? 0 : Fail(positional[1], kSaveFailed);
  }
  // With 12 frames the last is number 11, so 12 is refused. Animations have already returned
  // above, so this concerns still pictures only.
  if (frame && *frame >= tsw::AnimationFrameCount(read.project))
    return Fail(positional[0], "the userbar has no frame " + std::to_string(*frame) + ": it has " +
                                   std::to_string(tsw::AnimationFrameCount(read.project)));
  tsw::RenderTargets targets;
  if (!preview) targets.preview = tsw::Image();  // an empty target is not drawn
  tsw::RenderUserbar(read.project, catalogs, targets, frame.value_or(0));
  // References avoid copying the pixels, so `targets` and `scaled` must stay alive and unchanged
  // until the picture has been saved.
  const tsw::Image& drawn = preview ? targets.preview : targets.userbar;
  tsw::Image scaled;
  if (fitSize) scaled = tsw::ScaleToFit(drawn, *fitSize);
  const tsw::Image& written = fitSize ? scaled : drawn;
  bool saved = false;
  // Tested first because png-small also sets `still` to PNG: the branches below would write it as
  // an ordinary PNG.
  if (format.smallest) {
    const std::vector<std::uint8_t> bytes = tsw::EncodeSmallestPng(written);
    saved = !bytes.empty() && (inPlace ? tsw::WriteFileInPlace(outputPath, bytes)
                                       : tsw::WriteFileAtomically(outputPath, bytes));
  } else if (inPlace) {
    // Writing in place needs the bytes in memory, so the picture is encoded here; the branch below
    // hands encoding and writing to one call.
    const std::vector<std::uint8_t> bytes = tsw::EncodeImage(written, *format.still, jpegQuality);
    saved = !bytes.empty() && tsw::WriteFileInPlace(outputPath, bytes);
  } else {
    saved = tsw::WriteImageFile(written, outputPath, *format.still, jpegQuality);
  }
  if (!saved) return Fail(positional[1], kSaveFailed);
  return 0;
}
