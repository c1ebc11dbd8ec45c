/*
 * Drives the text layer and image layer dialogs with simulated clicks and key presses and checks
 * what they show, ask for and hand back. Each dialog is given a ScriptedInteraction: answers for
 * the font, colour and file choosers are queued in it before the click that asks, and it records
 * the requests and messages for checking afterwards. A successful accept leaves a record that
 * takeResult hands out; after a cancel or a refused accept there is none. The edited layer takes
 * on the new values when that record is moved into it by ApplyTextLayerRecord or
 * ApplyImageLayerRecord.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <filesystem>
#include <memory>

#include "core/gif_writer.h"
#include "core/scratch_folder.h"
#include "dialogs/image_layer_dialog.h"
#include "dialogs/text_layer_dialog.h"
#include "image/codecs/image_decode.h"
#include "image/codecs/image_encode.h"
#include "scripted_interaction.h"

namespace tsw::test {
namespace {

// Check boxes and radio buttons answer clicks on their box and caption only.
void ClickBox(QAbstractButton* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2)); }

// Builds one scripted answer of the font chooser. The size is in tenths of a point, so 140 means
// 14 points. This function hides the class of the same name inside the test namespace, which is
// why the class is written tsw::Font below.
UserInteraction::FontChoice Font(const char* face, int tenths, int weight, bool italic) {
  return {face, tenths, weight, italic};
}

// With no layer passed in, the dialog has to supply its own defaults. The description already
// names a font while the internal one is chosen, but it and the font button stay disabled until
// the custom choice is clicked.
TEST(TextLayerDialog, NewLayerStartsWithTheInternalFont) {
  ScriptedInteraction ui;
  TextLayerDialog dialog(nullptr, ui, nullptr, 96);
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), "Add text layer");
  EXPECT_EQ(dialog.size(), QSize(380, 200));
  EXPECT_TRUE(dialog.textField->text().isEmpty());
  EXPECT_TRUE(dialog.internalFontChoice->isChecked());
  EXPECT_FALSE(dialog.customFontChoice->isChecked());
  EXPECT_EQ(dialog.fontDescription->text(), "Arial, 8, regular");
  EXPECT_FALSE(dialog.fontDescription->isEnabled());
  EXPECT_FALSE(dialog.fontButton->isEnabled());
  EXPECT_EQ(dialog.fontButton->toolTip(), "Choose font");
  ClickBox(dialog.customFontChoice);
  EXPECT_TRUE(dialog.fontButton->isEnabled());
  EXPECT_TRUE(dialog.colorButton->isEnabled());
}

TEST(TextLayerDialog, OpensOnTheEditedLayersChoices) {
  struct Case {
    int internal, custom;
    bool internalChecked, customChecked, fontButtonEnabled;
  };
  // The two stored flags are independent, so all four combinations can occur. With both set the
  // custom choice wins; with neither set no choice is checked. The font button is disabled only
  // where the internal choice ends up checked, as in the first case.
  const Case cases[] = {{1, 0, true, false, false}, {0, 1, false, true, true}, {0, 0, false, false, true},
                        {1, 1, false, true, true}};
  for (const Case& c : cases) {
    ScriptedInteraction ui;
    TextLayer layer;
    layer.UseInternalFont = c.internal;
    layer.UseCustomFont = c.custom;
    layer.CustomFontName = "Verdana";
    layer.CustomFontSize = 10;
    layer.CustomFontStyle = kFontStyleBold;
    TextLayerDialog dialog(nullptr, ui, &layer, 96);
    dialog.show();
    EXPECT_EQ(dialog.internalFontChoice->isChecked(), c.internalChecked) << c.internal << c.custom;
    EXPECT_EQ(dialog.customFontChoice->isChecked(), c.customChecked) << c.internal << c.custom;
    EXPECT_EQ(dialog.fontButton->isEnabled(), c.fontButtonEnabled) << c.internal << c.custom;
    // The stored font is described in all four cases, even where the internal font is in use.
    EXPECT_EQ(dialog.fontDescription->text(), "Verdana, 10, bold");
  }
}

TEST(TextLayerDialog, FontChooserResults) {
  struct Case {
    UserInteraction::FontChoice chosen;
    const char* description;
    int style;
  };
  // Covers how a chooser answer is reduced to what the layer stores. Tenths are cut off rather
  // than rounded, so 105 gives 10. Of the weights tried, only 700 counts as bold: 600 reads as
  // regular, and 900 with italic gives italic alone.
  const Case cases[] = {
      {Font("DejaVu Sans", 105, 700, true), "DejaVu Sans, 10, bold italic", kFontStyleBold | kFontStyleItalic},
      {Font("DejaVu Sans", 120, 600, false), "DejaVu Sans, 12, regular", 0},
      {Font("DejaVu Sans", 90, 900, true), "DejaVu Sans, 9, italic", kFontStyleItalic},
  };
  for (const Case& c : cases) {
    ScriptedInteraction ui;
    ui.fonts.push_back(c.chosen);
    TextLayerDialog dialog(nullptr, ui, nullptr, 96);
    dialog.show();
    ClickBox(dialog.customFontChoice);
    QTest::mouseClick(dialog.fontButton, Qt::LeftButton);
    // The request carries the font the chooser opens on, here the default of a new layer and not
    // the queued answer.
    EXPECT_EQ(ui.fontRequests.back().face, "Arial");
    EXPECT_EQ(dialog.fontDescription->text(), c.description);
    dialog.textField->setText("Hi");
    QTest::mouseClick(dialog.acceptButton, Qt::LeftButton);
    auto record = dialog.takeResult();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->CustomFontStyle, c.style);
    EXPECT_EQ(record->UseCustomFont, 1);
    ASSERT_TRUE(record->LoadedFont);
  }
}

// A refused accept must leave the dialog usable: the same dialog is first accepted without a text,
// then completed and accepted again, and the colour picked before the refusal still reaches the
// record.
TEST(TextLayerDialog, AcceptChecksTheTextAndLoadsAFontWhenNeeded) {
  ScriptedInteraction ui;
  ui.colors.push_back(MakeRgb(10, 20, 30));
  TextLayerDialog dialog(nullptr, ui, nullptr, 96);
  dialog.show();
  QTest::mouseClick(dialog.colorButton, Qt::LeftButton);
  EXPECT_EQ(ui.last().color, 0u);  // the chooser starts at black
  QTest::mouseClick(dialog.acceptButton, Qt::LeftButton);
  EXPECT_EQ(ui.last().title, "Information");
  EXPECT_EQ(ui.last().text, "Please fill in the text please!");
  EXPECT_FALSE(dialog.takeResult());
  QTest::keyClicks(dialog.textField, "   ");  // blanks are a text
  ClickBox(dialog.customFontChoice);
  QTest::mouseClick(dialog.acceptButton, Qt::LeftButton);
  auto record = dialog.takeResult();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->Text, "   ");
  EXPECT_EQ(record->TextColor, MakeRgb(10, 20, 30));
  EXPECT_EQ(record->UseInternalFont, 0);
  EXPECT_EQ(record->CustomFontName, "Arial");
  EXPECT_EQ(record->CustomFontSize, 8);
  ASSERT_TRUE(record->LoadedFont);  // never confirmed in the chooser, loaded on Accept
  // 8 points at 96 dots per inch are 8 * 96 / 72 = 10.67 pixels, rounded to 11.
  EXPECT_EQ(record->LoadedFont->pixelHeight(), 11);
}

TEST(TextLayerDialog, CancelKeepsTheLayersFontAndAcceptHandsOverTheNewOne) {
  TextLayer layer;
  layer.UseCustomFont = 1;
  layer.UseInternalFont = 0;
  layer.CustomFontName = "DejaVu Sans";
  layer.TextContent = "Hi";
  layer.LoadedFont = tsw::Font::Load({"DejaVu Sans", 8, 0, 96});
  // Kept only to compare addresses: the same pointer later on shows that the layer still holds
  // this very font object, not an equal one loaded again.
  const tsw::Font* original = layer.LoadedFont.get();
  {
    ScriptedInteraction ui;
    ui.fonts.push_back(Font("DejaVu Serif", 140, 400, false));
    TextLayerDialog dialog(nullptr, ui, &layer, 96);
    dialog.show();
    QTest::mouseClick(dialog.fontButton, Qt::LeftButton);
    QTest::mouseClick(dialog.cancelButton, Qt::LeftButton);
    // The chooser did return a font, but cancelling the dialog discards it together with
    // everything else.
    EXPECT_FALSE(dialog.takeResult());
  }
  EXPECT_EQ(layer.LoadedFont.get(), original);
  EXPECT_EQ(layer.LoadedFont->pixelHeight(), 11);  // still usable
  {
    ScriptedInteraction ui;  // edit without touching the font: the layer keeps it
    TextLayerDialog dialog(nullptr, ui, &layer, 96);
    dialog.show();
    QTest::mouseClick(dialog.acceptButton, Qt::LeftButton);
    auto record = dialog.takeResult();
    ASSERT_TRUE(record);
    ApplyTextLayerRecord(layer, std::move(*record));
  }
  // The record was applied this time, yet the font object is unchanged, because the chooser was
  // never opened.
  EXPECT_EQ(layer.LoadedFont.get(), original);
  {
    ScriptedInteraction ui;
    ui.fonts.push_back(Font("DejaVu Serif", 140, 400, false));
    TextLayerDialog dialog(nullptr, ui, &layer, 96);
    dialog.show();
    QTest::mouseClick(dialog.fontButton, Qt::LeftButton);
    QTest::mouseClick(dialog.acceptButton, Qt::LeftButton);
    auto record = dialog.takeResult();
    ASSERT_TRUE(record);
    ApplyTextLayerRecord(layer, std::move(*record));
  }
  ASSERT_TRUE(layer.LoadedFont);
  // 14 points at 96 dots per inch are 18.67 pixels, rounded to 19, so the height tells the new
  // font from the old one with its 11.
  EXPECT_EQ(layer.LoadedFont->pixelHeight(), 19);
  EXPECT_EQ(layer.CustomFontName, "DejaVu Serif");
}

// Gives each image test a fresh folder with a small picture in it and its own script. The folder
// must be declared before the path, since members are initialised in that order and the path is
// built from the folder.
class ImageDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // 2 x 1: pure green (the default key) and one step off it.
    Image img(2, 1, 24);
    // Pixels are addressed as column, row. The neighbour differs by 1 in blue only, so a key match
    // with any tolerance would wrongly remove it as well.
    img.at(0, 0) = {0, 255, 0, 255};
    img.at(1, 0) = {0, 255, 1, 255};
    ASSERT_TRUE(WriteImageFile(img, png, ExportFormat::Png));
  }
  ScratchFolder folder;
  std::string png = folder / "logo.png";
  ScriptedInteraction ui;
};

TEST_F(ImageDialogTest, NewLayerStartsCleared) {
  ImageLayerDialog dialog(nullptr, ui, nullptr);
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), "Add image layer");
  EXPECT_EQ(dialog.size(), QSize(380, 204));
  EXPECT_TRUE(dialog.pathField->text().isEmpty());
  EXPECT_FALSE(dialog.transparencyCheck->isChecked() || dialog.flipXCheck->isChecked() ||
               dialog.flipYCheck->isChecked());
  EXPECT_EQ(dialog.swatchColor(), kPureGreen);
  EXPECT_FALSE(dialog.colorSwatch->isEnabled());
  EXPECT_FALSE(dialog.colorButton->isEnabled());
  ClickBox(dialog.transparencyCheck);
  EXPECT_TRUE(dialog.colorButton->isEnabled());
}

TEST_F(ImageDialogTest, BrowseTakesOnlyNonEmptyFiles) {
  test::WriteFileBytes(folder / "empty.png", "");
  // Answers are used up in the order queued, one for each click on the browse button.
  ui.files.push_back({folder / "empty.png", 0});
  ui.files.push_back({folder / "missing.png", 0});
  ui.files.push_back({png, 0});
  ImageLayerDialog dialog(nullptr, ui, nullptr);
  dialog.show();
  dialog.pathField->setText("typed");
  // One round for each of the first two answers: both are refused, and the path typed by hand
  // stays. The third answer replaces it.
  for (const char* expected : {"typed", "typed"}) {
    QTest::mouseClick(dialog.browseButton, Qt::LeftButton);
    EXPECT_EQ(dialog.pathField->text(), expected);
  }
  QTest::mouseClick(dialog.browseButton, Qt::LeftButton);
  EXPECT_EQ(dialog.pathField->text().toStdString(), png);
  EXPECT_EQ(ui.last().title, "Open image file");
  EXPECT_EQ(ui.last().text, "Image files (*.bmp,*.png,*.jpg)|*.bmp;*.png;*.jpg;*.gif|All files (*.*)|*.*");
}

TEST_F(ImageDialogTest, AcceptLoadsMirrorsAndKeys) {
  ImageLayerDialog dialog(nullptr, ui, nullptr);
  dialog.show();
  QTest::mouseClick(dialog.acceptButton, Qt::LeftButton);
  EXPECT_EQ(ui.last().text, "Please choose an image file!");
  dialog.pathField->setText(QString::fromStdString(folder / "nothing.png"));
  QTest::mouseClick(dialog.acceptButton, Qt::LeftButton);
  EXPECT_EQ(ui.last().title, "Information");
  EXPECT_EQ(ui.last().text, "Error loading image file. Please check the file and try again!");
  // Neither refused accept may leave a record behind. The dialog stays in use, and the next accept
  // succeeds once the path is valid.
  EXPECT_FALSE(dialog.takeResult());

  dialog.pathField->setText(QString::fromStdString(png));
  ClickBox(dialog.transparencyCheck);
  ClickBox(dialog.flipXCheck);
  QTest::mouseClick(dialog.acceptButton, Qt::LeftButton);
  auto record = dialog.takeResult();
  ASSERT_TRUE(record && record->LoadedImage);
  EXPECT_EQ(record->UseTransparency, 1);
  EXPECT_EQ(record->FlipX, 1);
  ImageLayer layer;
  ApplyImageLayerRecord(layer, std::move(*record));
  const ImageView shown = LayerPicture(layer);
  EXPECT_EQ(shown.at(0, 0), (Pixel{0, 255, 1, 255}));  // mirrored; one step off the key stays
  EXPECT_EQ(shown.at(1, 0).a, 0);                      // the exact key vanishes
}

TEST_F(ImageDialogTest, DecodesByContentAndTurnsHalfWayWithBothFlips) {
  const std::string jpgName = folder / "really-a-png.jpg";
  std::filesystem::copy_file(png, jpgName);
  const std::string jp2 = folder / "picture.png";
  std::filesystem::copy_file(std::string(TSW_TEST_DATA_DIR) + "/images/jp2_rgb.jp2", jp2);
  // An animation gives its first frame.
  const std::string gif = folder / "animated.gif";
  // The first frame has the rows RGB and WKY; the second puts a single C at column 1, row 1, over
  // the K. That pixel therefore tells the first frame from a later state.
  const std::vector<std::uint8_t> gifBytes =
      WriteGif(GifPicture{3, 2, {GifFrame{0, 0, {"RGB", "WKY"}}, GifFrame{1, 1, {"C"}}}, {}});
  WriteFileBytes(gif, std::string(gifBytes.begin(), gifBytes.end()));
  for (const std::string& path : {jpgName, jp2, gif}) {
    ImageLayerDialog dialog(nullptr, ui, nullptr);
    dialog.show();
    dialog.pathField->setText(QString::fromStdString(path));
    ClickBox(dialog.flipXCheck);
    ClickBox(dialog.flipYCheck);
    QTest::mouseClick(dialog.acceptButton, Qt::LeftButton);
    auto record = dialog.takeResult();
    ASSERT_TRUE(record && record->LoadedImage) << path;
    // The reference is the same file loaded directly, without the dialog.
    Image expected = *LoadImageFile(path).image;
    if (path == gif) {
      EXPECT_EQ(expected.at(1, 1), (Pixel{0, 0, 0, 255}));  // black in the first frame, not cyan
      ASSERT_TRUE(record->LoadedFrames) << "an animated picture brings its frames";
      EXPECT_EQ(*record->LoadedFrames->frames.front(), expected);
    }
    // The record keeps the picture as loaded, although both flips are ticked. Mirroring shows up
    // only in what LayerPicture returns.
    EXPECT_EQ(*record->LoadedImage, expected) << path;
    // Both mirrorings together make a half turn: in the 3 x 2 animation the pixel at (0, 0) moves
    // to (2, 1).
    MirrorLeftRight(expected);
    MirrorTopBottom(expected);
    ImageLayer layer;
    ApplyImageLayerRecord(layer, std::move(*record));
    const ImageView shown = LayerPicture(layer);
    // The transparency box was left unticked, so the view must carry no key colour.
    EXPECT_FALSE(shown.key);
    EXPECT_EQ(shown.copy(0, 0, shown.width(), shown.height()), expected) << path;
  }
}

// The stored key colour must show although transparency is off, which leaves the swatch disabled.
// The chooser then starts from that colour, and its answer replaces it.
TEST_F(ImageDialogTest, EditingShowsTheStoredKeyColour) {
  ImageLayer layer;
  layer.ImagePath = png;
  layer.UseTransparency = 0;
  layer.TransparencyColor = MakeRgb(255, 0, 255);
  layer.FlipY = 1;
  ui.colors.push_back(MakeRgb(1, 2, 3));
  ImageLayerDialog dialog(nullptr, ui, &layer);
  dialog.show();
  EXPECT_EQ(dialog.pathField->text().toStdString(), png);
  EXPECT_EQ(dialog.swatchColor(), MakeRgb(255, 0, 255));
  EXPECT_FALSE(dialog.colorSwatch->isEnabled());
  EXPECT_TRUE(dialog.flipYCheck->isChecked());
  ClickBox(dialog.transparencyCheck);
  QTest::mouseClick(dialog.colorButton, Qt::LeftButton);
  EXPECT_EQ(ui.last().color, MakeRgb(255, 0, 255));
  EXPECT_EQ(dialog.swatchColor(), MakeRgb(1, 2, 3));
}

// Enter accepts the dialog whichever button was used last: the choosers'
// buttons and Cancel never take it over.
TEST_F(ImageDialogTest, EnterAcceptsAfterAnyButtonInBothDialogs) {
  struct Case {
    const char* dialog;
    const char* button;
  };
  const Case cases[] = {{"text", "ColorButton"}, {"text", "FontButton"}, {"text", "Cancel"},
                        {"image", "BrowseButton"}, {"image", "ColorButton"}, {"image", "Cancel"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.dialog) + " " + c.button);
    ScriptedInteraction script;  // every chooser cancelled
    std::unique_ptr<QDialog> dialog;
    if (std::string(c.dialog) == "text") {
      auto text = std::make_unique<TextLayerDialog>(nullptr, script, nullptr, 96);
      // The input is made valid beforehand, so that accepting raises no message. Ticking the
      // custom font also enables the font button, which would otherwise ignore the click; the
      // transparency box does the same for the image dialog's colour button.
      text->textField->setText("Hi");
      ClickBox(text->customFontChoice);
      dialog = std::move(text);
    } else {
      auto image = std::make_unique<ImageLayerDialog>(nullptr, script, nullptr);
      image->pathField->setText(QString::fromStdString(png));
      ClickBox(image->transparencyCheck);
      dialog = std::move(image);
    }
    dialog->show();
    // The chooser buttons are found by object name, Cancel by its caption in the loop below.
    QPushButton* button = std::string(c.button) == "Cancel" ? nullptr : dialog->findChild<QPushButton*>(c.button);
    if (button == nullptr)
      for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->text() == "Cancel") button = b;
    ASSERT_NE(button, nullptr);
    // Cancel only receives the focus, since a click would already end the dialog.
    if (std::string(c.button) != "Cancel") QTest::mouseClick(button, Qt::LeftButton);
    // Counted after the click, so the chooser opened by that click is not mistaken for one opened
    // by Enter.
    const std::size_t asked = script.asked.size();
    button->setFocus();
    // In a Qt dialog a focused push button with autoDefault set takes Enter for itself. The key is
    // sent to the focused button to show that it goes on to the accept button instead.
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_EQ(script.asked.size(), asked);  // no chooser again, no message
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
  }
}

}  // namespace
}  // namespace tsw::test
