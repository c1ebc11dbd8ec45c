/*
 * Drives the layer page through its real widgets and checks the outcome in the list rows, the
 * project's layers and the rendered pixels. Setup turns off the effects and the border, so that a
 * layer's colours stand on a plain background. Adding or editing opens a dialog that holds up the
 * click, so its answer is queued with WhenOpen before the button is pressed. Rows lead to the
 * project's layers by the id kept in Qt::UserRole, and messages and questions are recorded in ui.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

#include "base/text_encoding.h"
#include "dialogs/image_layer_dialog.h"
#include "dialogs/text_layer_dialog.h"
#include "image/codecs/image_encode.h"
#include "layer_fixture.h"

namespace tsw::test {
namespace {

class LayersPage : public LayerEditorTest {
 protected:
  void SetUp() override {
    LayerEditorTest::SetUp();
    SettingsPanel()->setCurrentIndex(2);
    // The check boxes start out ticked, so one click on each turns it off; a second call would
    // turn the effects back on.
    PlainBackground();
  }
};

TEST_F(LayersPage, AddNeedsANameAndPutsTheNewLayerOnTop) {
  LayerNameField()->clear();
  // No WhenOpen is queued, so the refusal must come before any dialog opens; nobody would close
  // one here.
  QTest::mouseClick(AddLayerButton(), Qt::LeftButton);
  EXPECT_EQ(ui.last().title, "Information");
  EXPECT_EQ(ui.last().text, "Please fill in the layer name first!");
  EXPECT_EQ(LayerList()->topLevelItemCount(), 0);

  AddText("Title", "A");
  ASSERT_EQ(Rows(), QStringList{"Title/Text"});
  EXPECT_EQ(SelectedRow(), 0);
  EXPECT_EQ(PositionXSpin()->value(), 5);
  EXPECT_EQ(PositionYSpin()->value(), 3);
  EXPECT_TRUE(window->isEnabled());
  EXPECT_FALSE(LayerScaleBar()->isEnabled());  // a text layer is drawn at its natural size
  // The built-in A at (5, 3): its outline's top row is 6 and its left column 6.
  EXPECT_EQ(UserbarAt(6, 6), (Pixel{5, 0, 5, 255}));
  EXPECT_NE(UserbarAt(6, 5), (Pixel{5, 0, 5, 255}));

  // A blank name is a name.
  AddText("  ", "B");
  // Two spaces pass where the empty field was refused, and the list shows them untrimmed.
  EXPECT_EQ(Rows(), (QStringList{"Title/Text", "  /Text"}));
}

TEST_F(LayersPage, ImageLayerIsDrawnAtItsPlace) {
  Image logo(4, 2, 24);
  // Eight different colours, red up to 180 along x and green 0 or 100 down y, so a mirrored,
  // swapped or shifted picture cannot match.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) logo.at(x, y) = Pixel{std::uint8_t(60 * x), std::uint8_t(100 * y), 200, 255};
  const std::string path = folder / "logo.png";
  ASSERT_TRUE(WriteImageFile(logo, path, ExportFormat::Png));
  AddImage("Logo", path);
  ASSERT_EQ(Rows(), QStringList{"Logo/Image"});
  EXPECT_TRUE(LayerScaleBar()->isEnabled());
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(UserbarAt(5 + x, 3 + y), logo.at(x, y));
  // The scale bar acts on the selected image layer at once.
  const int renders = window->renderCount();
  LayerScaleBar()->setValue(150);
  EXPECT_EQ(LayerAt(0).Scale, 150);
  EXPECT_GT(window->renderCount(), renders);
}

TEST_F(LayersPage, ReorderingMovesOneRowAtATime) {
  AddText("A", "1");
  AddText("B", "2");
  AddText("C", "3");
  Select(2);
  // ForegroundButton moves the row up the list and BackgroundButton moves it down. C goes from row
  // 2 to row 1 and stays selected.
  QTest::mouseClick(ForegroundButton(), Qt::LeftButton);
  EXPECT_EQ(Rows(), (QStringList{"A/Text", "C/Text", "B/Text"}));
  EXPECT_EQ(SelectedRow(), 1);
  EXPECT_EQ(window->project().LayerOrder[1], LayerList()->topLevelItem(1)->data(0, Qt::UserRole).toInt());
  Select(0);
  QTest::mouseClick(ForegroundButton(), Qt::LeftButton);  // the top row stays
  Select(2);
  QTest::mouseClick(BackgroundButton(), Qt::LeftButton);  // the bottom row stays
  EXPECT_EQ(Rows(), (QStringList{"A/Text", "C/Text", "B/Text"}));
  // B is still selected after the press that did nothing, so this lifts it from row 2 to row 1.
  QTest::mouseClick(ForegroundButton(), Qt::LeftButton);
  EXPECT_EQ(Rows(), (QStringList{"A/Text", "B/Text", "C/Text"}));
}

TEST_F(LayersPage, MovesAndPositionFields) {
  AddText("Title", "HI");
  // A new layer starts at (5, 3) and each press moves it one pixel: 5 - 3 = 2 across, 3 + 1 = 4
  // down.
  for (int i = 0; i < 3; ++i) QTest::mouseClick(MoveLeftButton(), Qt::LeftButton);
  QTest::mouseClick(MoveDownButton(), Qt::LeftButton);
  EXPECT_EQ(LayerAt(0).PosX, 2);
  EXPECT_EQ(LayerAt(0).PosY, 4);
  EXPECT_EQ(PositionXSpin()->value(), 2);
  EXPECT_EQ(PositionYSpin()->value(), 4);
  // Typing a position moves the selected layer.
  PositionXSpin()->selectAll();
  QTest::keyClicks(PositionXSpin(), "-30");
  EXPECT_EQ(LayerAt(0).PosX, -30);
  // With no selection a typed position goes back to 0 and nothing moves.
  LayerList()->clearSelection();
  EXPECT_EQ(PositionXSpin()->value(), 0);
  PositionXSpin()->selectAll();
  QTest::keyClicks(PositionXSpin(), "77");
  EXPECT_EQ(PositionXSpin()->value(), 0);
  EXPECT_EQ(LayerAt(0).PosX, -30);
  QTest::mouseClick(MoveRightButton(), Qt::LeftButton);  // no selection: nothing
  EXPECT_EQ(LayerAt(0).PosX, -30);
}

TEST_F(LayersPage, EditKeepsEverythingButTheDialogsFields) {
  AddText("Title", "OLD");
  LayerBase& layer = LayerAt(0);
  // Written straight into the project, past the controls. The 100 below differs from the 5 of a
  // new layer, so an edit that built the layer afresh would be noticed.
  layer.Transparency = 40;
  layer.PosX = 100;
  // The name field now differs from the layer's name while the layer stays selected, which the
  // edit has to ignore.
  SetName("Renamed");
  WhenOpen<TextLayerDialog>([](TextLayerDialog& d) {
    EXPECT_EQ(d.textField->text(), "OLD");
    d.textField->setText("NEW");
    QTest::mouseClick(d.acceptButton, Qt::LeftButton);
  });
  QTest::mouseClick(EditLayerButton(), Qt::LeftButton);
  const TextLayer& edited = *FindLayer(window->project(), layer.Id).text;
  EXPECT_EQ(edited.TextContent, "NEW");
  EXPECT_EQ(edited.Name, "Title");  // renaming is not possible
  EXPECT_EQ(edited.Transparency, 40);
  EXPECT_EQ(edited.PosX, 100);
  EXPECT_EQ(Rows(), QStringList{"Title/Text"});

  // A cancelled edit changes nothing.
  WhenOpen<TextLayerDialog>([](TextLayerDialog& d) {
    d.textField->setText("DISCARDED");
    QTest::mouseClick(d.cancelButton, Qt::LeftButton);
  });
  QTest::mouseClick(EditLayerButton(), Qt::LeftButton);
  EXPECT_EQ(FindLayer(window->project(), layer.Id).text->TextContent, "NEW");
}

TEST_F(LayersPage, TheTextDialogKeepsTheWholeText) {
  // Windows-1252 has ó and é but not Ł, ź or the two Japanese characters, so its version below has
  // four question marks.
  const QString whole = "Łódź Café 日本";
  AddSystemFontText("Unicode", whole);
  ASSERT_EQ(Rows(), QStringList{"Unicode/Text"});
  const LayerId id = LayerAt(0).Id;
  EXPECT_EQ(LayerText(*FindLayer(window->project(), id).text), whole.toStdString());
  // What the built-in font and older readers of the file get.
  EXPECT_EQ(FindLayer(window->project(), id).text->TextContent, Utf8ToCp1252("?ód? Café ??"));

  // Editing shows it whole, and Accept keeps it so.
  WhenOpen<TextLayerDialog>([whole](TextLayerDialog& d) {
    EXPECT_EQ(d.textField->text(), whole);
    QTest::mouseClick(d.acceptButton, Qt::LeftButton);
  });
  QTest::mouseClick(EditLayerButton(), Qt::LeftButton);
  // Accepting an untouched dialog must not write the reduced TextContent back over the whole text.
  EXPECT_EQ(LayerText(*FindLayer(window->project(), id).text), whole.toStdString());
}

TEST_F(LayersPage, RemoveAsksAndNeedsASelection) {
  QTest::mouseClick(RemoveLayerButton(), Qt::LeftButton);
  EXPECT_EQ(ui.last().text, "Please select (click) a layer from the list first!");
  QTest::mouseClick(EditLayerButton(), Qt::LeftButton);
  EXPECT_EQ(ui.last().text, "Please select (click) a layer from the list first!");
  AddText("Only", "X");
  const LayerId id = LayerAt(0).Id;
  // The next question is answered No, and the layer must stay.
  ui.answers = {false};
  QTest::mouseClick(RemoveLayerButton(), Qt::LeftButton);
  EXPECT_EQ(ui.last().title, "Please confirm");
  EXPECT_EQ(ui.last().text, "Are you sure you want to remove the selected layer?");
  EXPECT_EQ(LayerList()->topLevelItemCount(), 1);
  ui.answers = {true};
  QTest::mouseClick(RemoveLayerButton(), Qt::LeftButton);
  EXPECT_EQ(LayerList()->topLevelItemCount(), 0);
  EXPECT_FALSE(FindLayer(window->project(), id));
  EXPECT_EQ(LayerNameField()->text(), "Only");  // the controls keep the removed layer's values
  // The id stays marked as used though its layer is gone.
  EXPECT_TRUE(IsLayerIdUsed(id));
}

TEST_F(LayersPage, SelectionShowsTheLayerAndNewEnablesTheScaleBar) {
  AddText("Small", "S");
  // Set without the controls knowing; dropping the selection and clicking the row again makes them
  // read the layer anew.
  LayerAt(0).Scale = 50;
  LayerAt(0).Transparency = 77;
  LayerList()->clearSelection();
  EXPECT_EQ(LayerNameField()->text(), "");
  EXPECT_EQ(LayerScaleBar()->value(), 100);
  EXPECT_TRUE(LayerScaleBar()->isEnabled());
  Select(0);
  EXPECT_EQ(LayerNameField()->text(), "Small");
  EXPECT_EQ(LayerScaleBar()->value(), 50);  // stored, though a text layer ignores it
  EXPECT_EQ(LayerTransparencyBar()->value(), 77);
  EXPECT_FALSE(LayerScaleBar()->isEnabled());
  ui.answers = {true};
  window->ResetProject(true);
  // The selected text layer had the bar disabled, so the reset itself has to enable it again.
  EXPECT_TRUE(LayerScaleBar()->isEnabled());
  EXPECT_EQ(LayerList()->topLevelItemCount(), 0);
}

}  // namespace
}  // namespace tsw::test

