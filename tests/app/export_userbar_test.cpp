// Save userbar: the chooser, the format chosen by the filter, the file's
// pixels and the messages.
#include <QImage>
#include <QLabel>
#include <QPixmap>

#include <filesystem>

#include "editor_fixture.h"
#include "image/codecs/image_decode.h"

namespace tsw::test {
namespace {

using Icon = UserInteraction::Icon;

// Tests here work on the sample kept in memory: its file is deleted once it is open, so the data
// folder starts empty and a stray write into it shows up in a listing.
class ExportUserbarTest : public EditorTest {
 protected:
  // The base SetUp has to come first, since it creates the window that OpenSampleCopy opens the
  // project in. Recent.ini goes too, because the cancel test requires an empty folder.
  void SetUp() override {
    EditorTest::SetUp();
    std::filesystem::remove(OpenSampleCopy());
    std::filesystem::remove(folder / "Recent.ini");
  }
  void Export() { MenuItem("File", "Save userbar")->trigger(); }
  // The 350 x 19 picture at the userbar's place in the preview on screen.
  QImage ShownUserbar() const { return PreviewView()->pixmap().toImage().copy(25, 9, 350, 19); }

  ScratchFolder out;
};

// The format follows the filter the user picked; the name typed is kept and
// gets the format's extension unless it already ends with it.
TEST_F(ExportUserbarTest, TheChosenFilterDecidesTheFormat) {
  struct Case {
    const char* typed;
    int filterIndex;
    const char* written;
    std::string_view magic;
    bool lossless;
  };
  const Case cases[] = {
      {"bar", 0, "bar.png", "\x89PNG", true},
      {"bar.jpeg", 1, "bar.jpeg.jpg", "\xFF\xD8\xFF", false},
      {"bar.png", 2, "bar.png.bmp", "BM", true},
      {"shout.BMP", 2, "shout.BMP", "BM", true},
  };
  // The extension check ignores case, so "shout.BMP" stays as typed, while "bar.jpeg" does not
  // count as ending in ".jpg" and becomes "bar.jpeg.jpg".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ScratchFolder target;
    ui.asked.clear();
    ui.files = {{target / c.typed, c.filterIndex}};
    Export();

    ASSERT_EQ(ui.asked.size(), 2u);
    EXPECT_EQ(ui.asked[0].kind, "save");
    EXPECT_EQ(ui.asked[0].title, "Please choose where to save the file");
    EXPECT_EQ(ui.asked[0].text, "PNG file (*.png)|*.png|JPG file (*.jpg)|*.jpg|BMP file (*.bmp)|*.bmp");
    EXPECT_EQ(ui.asked[0].filterIndex, 0);
    EXPECT_EQ(ui.asked[1].kind, "message");
    EXPECT_EQ(ui.asked[1].title, "OK");
    EXPECT_EQ(ui.asked[1].text, "The image was saved successfully.");
    EXPECT_EQ(ui.asked[1].icon, Icon::Information);

    // An exact listing also shows that no second file was left under the typed name.
    ASSERT_EQ(target.Listing(), std::vector<std::string>{c.written});
    const auto bytes = ReadFileBytes(target / c.written);
    ASSERT_GE(bytes.size(), c.magic.size());
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + static_cast<long>(c.magic.size())), c.magic);
    // A row of 350 pixels takes 1050 bytes, padded to 1052; 19 rows make 19988, and 54 bytes of
    // headers bring the file to 20042.
    if (c.filterIndex == 2) {
      EXPECT_EQ(bytes.size(), 20042u);  // 24 bits, rows padded to 1052 bytes
    }

    const ImageLoadResult loaded = LoadImageFile(target / c.written);
    ASSERT_TRUE(loaded.image) << loaded.message;
    ASSERT_EQ(loaded.image->width, 350);
    ASSERT_EQ(loaded.image->height, 19);
    // JPEG changes pixels slightly, so for it only the dimensions are compared.
    if (!c.lossless) continue;
    const QImage shown = ShownUserbar();
    // Differences are counted, so a wrong picture gives one failure instead of up to 6650.
    int differing = 0;
    for (int y = 0; y < 19; ++y)
      for (int x = 0; x < 350; ++x) {
        const Pixel p = loaded.image->at(x, y);
        if (QColor(p.r, p.g, p.b) != shown.pixelColor(x, y) || p.a != 255) ++differing;
      }
    EXPECT_EQ(differing, 0);
  }
}

TEST_F(ExportUserbarTest, AFolderThatDoesNotExistGivesAnError) {
  // The scratch folder exists but its subfolder "missing" does not, so the write fails; the empty
  // listing below shows that the folder is not created on the way.
  ui.files = {{out / "missing/bar", 0}};
  Export();
  ASSERT_EQ(ui.asked.size(), 2u);
  EXPECT_EQ(ui.last().kind, "message");
  EXPECT_EQ(ui.last().title, "Error");
  EXPECT_EQ(ui.last().text, "The image couldn't be saved. Please check the path and try again.");
  EXPECT_EQ(ui.last().icon, Icon::Error);
  EXPECT_TRUE(out.Listing().empty());
}

TEST_F(ExportUserbarTest, CancelWritesAndSaysNothing) {
  // No answer is queued in ui.files, which stands for a cancelled chooser.
  Export();
  ASSERT_EQ(ui.asked.size(), 1u);
  EXPECT_EQ(ui.last().kind, "save");
  EXPECT_TRUE(out.Listing().empty());
  EXPECT_TRUE(folder.Listing().empty());
}

}  // namespace
}  // namespace tsw::test
