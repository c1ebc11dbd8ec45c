// tsw-render keeps the font names it resolved in a cache file. These tests run
// it with a fontconfig of their own (configuration, font folder and
// fontconfig's cache folder in a scratch folder): whether fontconfig was
// started shows as its cache folder being written anew.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "scratch_folder.h"

namespace tsw {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::ReadFileText;
using test::ScratchFolder;

constexpr const char* kFonts = "/usr/share/fonts/truetype/dejavu/";

std::string FontsConf(const ScratchFolder& folder, const char* preferred) {
  return "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
         "  <dir>" + folder / "fonts" + "</dir>\n  <cachedir>" + folder / "fc-cache" + "</cachedir>\n"
         "  <alias binding=\"same\"><family>Tsw Test Face</family><prefer><family>" + preferred +
         "</family></prefer></alias>\n</fontconfig>\n";
}

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A scratch fontconfig with DejaVu Sans and DejaVu Serif, whose "Tsw Test
// Face" is DejaVu Sans, and the classic example asking for that face in bold.
class Scene {
 public:
  Scene() {
    fs::create_directories(folder_ / "fonts");
    fs::create_directories(folder_ / "home");
    for (const char* font : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf"})
      fs::copy_file(std::string(kFonts) + font, folder_ / ("fonts/" + std::string(font)));
    WriteText(folder_ / "fonts.conf", FontsConf(folder_, "DejaVu Sans"));
    std::string project = ReadFileText(std::string(TSW_EXAMPLES_DIR) + "/classic.tsw");
    const std::string asked = "CustomFontName = DejaVu Sans";
    project.replace(project.find(asked), asked.size(), "CustomFontName = Tsw Test Face");
    WriteText(folder_ / "bar.tsw", project);
  }

  const ScratchFolder& folder() const { return folder_; }

  std::string CacheFile() const { return folder_ / "cache/Tandrel/Tandrel Stripewright/font-matches"; }

  // Renders the project to `output` with the scratch fontconfig and
  // `cacheHome` as XDG_CACHE_HOME; the exit code.
  int Render(const std::string& output, const std::string& cacheHome, const std::string& moreEnvironment = "") {
    const std::string command = "env HOME=" + folder_ / "home" + " XDG_CACHE_HOME=" + cacheHome +
                                " FONTCONFIG_FILE=" + folder_ / "fonts.conf" + " " + moreEnvironment + " " +
                                TSW_RENDER_PATH + " " + folder_ / "bar.tsw" + " " + output + " 2>/dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Renders with the scratch cache after removing fontconfig's cache folder;
  // whether fontconfig was started (and wrote its cache again).
  bool RenderStartsFontconfig(const std::string& output, const std::string& moreEnvironment = "") {
    fs::remove_all(folder_ / "fc-cache");
    EXPECT_EQ(Render(output, folder_ / "cache", moreEnvironment), 0);
    return fs::exists(folder_ / "fc-cache");
  }

  // What fontconfig itself gives, with no cache that could be read or kept.
  std::vector<std::uint8_t> RenderWithoutCache(const std::string& moreEnvironment = "") {
    WriteText(folder_ / "not-a-folder", "");
    EXPECT_EQ(Render(folder_ / "plain.png", folder_ / "not-a-folder/cache", moreEnvironment), 0);
    return ReadFileBytes(folder_ / "plain.png");
  }

 private:
  ScratchFolder folder_;
};

TEST(FontMatchCache, LaterRunsTakeFontconfigsAnswerFromTheCache) {
  Scene scene;
  const ScratchFolder& folder = scene.folder();
  const auto plain = scene.RenderWithoutCache();
  ASSERT_FALSE(plain.empty());
  EXPECT_TRUE(scene.RenderStartsFontconfig(folder / "first.png"));
  EXPECT_EQ(ReadFileBytes(folder / "first.png"), plain);
  EXPECT_NE(ReadFileText(scene.CacheFile()).find(folder / "fonts/DejaVuSans-Bold.ttf"), std::string::npos);
  EXPECT_FALSE(scene.RenderStartsFontconfig(folder / "second.png"));
  EXPECT_EQ(ReadFileBytes(folder / "second.png"), plain);
}

// Whatever fontconfig's answer depends on, changed after the cache was
// written: fontconfig is asked again, the picture is what it gives, and the
// cache written anew serves the next run.
TEST(FontMatchCache, ChangesToWhatFontconfigReadsOutdateTheCache) {
  struct Case {
    const char* name;
    std::function<void(const ScratchFolder&)> change;
    const char* environment;
    bool picturesDiffer;
  };
  const Case cases[] = {
      {"configuration prefers another family",
       [](const ScratchFolder& f) { WriteText(f / "fonts.conf", FontsConf(f, "DejaVu Serif")); }, "", true},
      {"a font added to the font folder",
       [](const ScratchFolder& f) { fs::copy_file(std::string(kFonts) + "DejaVuSansMono.ttf", f / "fonts/m.ttf"); },
       "", false},
      {"the chosen font file rewritten in place",
       [](const ScratchFolder& f) {
         std::ofstream(f / "fonts/DejaVuSans-Bold.ttf", std::ios::binary | std::ios::trunc)
             << std::ifstream(std::string(kFonts) + "DejaVuSerif-Bold.ttf", std::ios::binary).rdbuf();
       },
       "", true},
      {"a user configuration folder appears",
       [](const ScratchFolder& f) { fs::create_directories(f / "home/.config/fontconfig"); }, "", false},
      {"another language", [](const ScratchFolder&) {}, "LANG=de_DE.UTF-8", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene;
    const ScratchFolder& folder = scene.folder();
    const auto before = scene.RenderWithoutCache();
    ASSERT_TRUE(scene.RenderStartsFontconfig(folder / "warm.png"));
    ASSERT_FALSE(scene.RenderStartsFontconfig(folder / "warm.png"));
    c.change(folder);
    EXPECT_TRUE(scene.RenderStartsFontconfig(folder / "changed.png", c.environment));
    const auto after = ReadFileBytes(folder / "changed.png");
    EXPECT_EQ(after, scene.RenderWithoutCache(c.environment));
    EXPECT_EQ(after != before, c.picturesDiffer);
    EXPECT_FALSE(scene.RenderStartsFontconfig(folder / "again.png", c.environment));
    EXPECT_EQ(ReadFileBytes(folder / "again.png"), after);
  }
}

// The cache file is read as anyone could have written it: whatever is found
// in its place, the picture is fontconfig's, and a file is replaced by a
// good cache.
TEST(FontMatchCache, ADamagedCacheIsIgnoredAndReplaced) {
  struct Case {
    const char* name;
    std::function<void(const std::string& cache, const std::string& good)> plant;
    bool replaced;
  };
  const Case cases[] = {
      {"bytes that are no cache", [](const std::string& p, const std::string&) { WriteText(p, "\x89PNG\r\n\0\0"); },
       true},
      {"a cache cut short",
       [](const std::string& p, const std::string& good) { WriteText(p, good.substr(0, good.size() - 9)); }, true},
      {"a cache naming a missing font",
       [](const std::string& p, const std::string& good) {
         std::string text = good;
         const auto at = text.find("DejaVuSans-Bold.ttf");
         WriteText(p, text.replace(at, 5, "Gone!"));
       },
       true},
      {"a file beyond the size bound",
       [](const std::string& p, const std::string& good) {
         WriteText(p, good);
         fs::resize_file(p, 4 << 20);
       },
       true},
      {"a folder", [](const std::string& p, const std::string&) { fs::create_directory(p); }, false},
      {"a pipe that nobody writes to", [](const std::string& p, const std::string&) { ::mkfifo(p.c_str(), 0600); },
       false},
  };
  Scene scene;
  const ScratchFolder& folder = scene.folder();
  const auto plain = scene.RenderWithoutCache();
  ASSERT_TRUE(scene.RenderStartsFontconfig(folder / "warm.png"));
  const std::string good = ReadFileText(scene.CacheFile());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(scene.CacheFile());
    c.plant(scene.CacheFile(), good);
    EXPECT_TRUE(scene.RenderStartsFontconfig(folder / "out.png"));
    EXPECT_EQ(ReadFileBytes(folder / "out.png"), plain);
    EXPECT_EQ(fs::is_regular_file(scene.CacheFile()), c.replaced);
    if (c.replaced) {
      EXPECT_FALSE(scene.RenderStartsFontconfig(folder / "out.png"));
    }
  }
}

TEST(FontMatchCache, RendersWhenTheCacheCannotBeWritten) {
  Scene scene;
  const ScratchFolder& folder = scene.folder();
  // A cache folder below a regular file cannot be made, not even by root.
  WriteText(folder / "file", "");
  const auto plain = scene.RenderWithoutCache();
  for (int run = 0; run < 2; ++run) {
    fs::remove_all(folder / "fc-cache");
    ASSERT_EQ(scene.Render(folder / "out.png", folder / "file/cache"), 0);
    EXPECT_TRUE(fs::exists(folder / "fc-cache"));
    EXPECT_EQ(ReadFileBytes(folder / "out.png"), plain);
  }
}

}  // namespace
}  // namespace tsw
