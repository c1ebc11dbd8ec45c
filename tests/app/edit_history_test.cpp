// Undo and redo through the window's keys, over edits made as a user makes
// them.
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

#include "bar_gestures.h"
#include "layer_fixture.h"
#include "model/project_change.h"

namespace tsw::test {
namespace {

class EditHistoryTest : public LayerEditorTest {
 protected:
  void SetUp() override {
    LayerEditorTest::SetUp();
    ActivateWindow();
  }
  const Image& Userbar() const { return window->renderTargets().userbar; }
  int Steps() const { return window->history().steps(); }
  void Keys(const char* keys) { QTest::keySequence(window.get(), QKeySequence(keys)); }
};

struct Edit {
  const char* name;
  std::function<void()> make;
};

TEST_F(EditHistoryTest, EachEditIsOneStepThatUndoesToTheNewProjectAndRedoesToTheLast) {
  const Project fresh = window->project();
  std::vector<Image> shown = {Userbar()};  // before any edit, then after each
  const auto rows = EffectRows();
  const std::string logo = SolidPicture(6, 4, Pixel{200, 30, 30, 255}, "logo.png");
  const Edit edits[] = {
      {"glow off", [&] { QTest::mouseClick(rows[0].check, Qt::LeftButton, {}, QPoint(6, 7)); }},
      {"scanline entry", [&] { QTest::keyClick(rows[1].combo, Qt::Key_Down); }},
      {"highlight transparency dragged",
       [&] {
         const int renders = window->renderCount();
         DragAlong(rows[2].transparencyBar, HandleCentre(rows[2].transparencyBar),
                   std::vector<QPoint>(6, QPoint(-15, 0)));
         EXPECT_GE(window->renderCount() - renders, 5);  // the drag went through many values
       }},
      {"scanline flip", [&] { QTest::mouseClick(rows[1].flipVertButton, Qt::LeftButton); }},
      {"border colour",
       [&] {
         ui.colors.push_back(0xCC6633);
         QTest::mouseClick(BorderColorButton(), Qt::LeftButton);
       }},
      {"gradient type",
       [&] {
         SettingsPanel()->setCurrentIndex(1);
         QTest::keyClick(GradientTypeCombo(), Qt::Key_Down);
       }},
      {"first red bar", [&] { QTest::keyClick(ColorBars()[0], Qt::Key_PageUp); }},
      {"add text layer",
       [&] {
         SettingsPanel()->setCurrentIndex(2);
         AddText("Title", "HELLO");
       }},
      {"add image layer", [&] { AddImage("Logo", logo); }},
      {"image dragged in the preview",
       [&] { DragAlong(PreviewView(), PreviewPointOf({8, 4}), SevenRightTwoDown(1)); }},
      {"image scale", [&] { QTest::keyClick(LayerScaleBar(), Qt::Key_PageUp); }},
      {"image transparency", [&] { QTest::keyClick(LayerTransparencyBar(), Qt::Key_PageUp); }},
      {"image to the foreground", [&] { QTest::mouseClick(ForegroundButton(), Qt::LeftButton); }},
      {"text edited",
       [&] {
         Select(1);
         WhenOpen<TextLayerDialog>([](TextLayerDialog& d) {
           d.textField->setText("BYE");
           QTest::mouseClick(d.acceptButton, Qt::LeftButton);
         });
         QTest::mouseClick(EditLayerButton(), Qt::LeftButton);
       }},
      {"text removed",
       [&] {
         ui.answers.push_back(true);
         QTest::mouseClick(RemoveLayerButton(), Qt::LeftButton);
       }},
  };
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.name);
    const int steps = Steps();
    edit.make();
    EXPECT_EQ(Steps(), steps + 1);
    shown.push_back(Userbar());
  }

  // Undone one by one, every earlier picture comes back, down to the new
  // project's; the keys work wherever the focus is.
  ActivateWindow();
  LayerNameField()->setFocus();
  for (std::size_t i = std::size(edits); i-- > 0;) {
    SCOPED_TRACE(edits[i].name);
    Keys("Ctrl+Z");
    EXPECT_TRUE(Userbar() == shown[i]);
  }
  EXPECT_EQ(SettingsOf(window->project()), SettingsOf(fresh));
  EXPECT_TRUE(window->project().LayerOrder.empty());
  EXPECT_EQ(LayerList()->topLevelItemCount(), 0);
  Keys("Ctrl+Z");  // nothing more to undo
  EXPECT_TRUE(Userbar() == shown[0]);

  // Both redo keys go forward again, to the last edit's picture.
  for (std::size_t i = 0; i < std::size(edits); ++i) {
    SCOPED_TRACE(edits[i].name);
    Keys(i % 2 == 0 ? "Ctrl+Y" : "Ctrl+Shift+Z");
    EXPECT_TRUE(Userbar() == shown[i + 1]);
  }
  EXPECT_EQ(LayerList()->topLevelItemCount(), 1);
  EXPECT_EQ(LayerNameField()->text(), "Logo");  // the field shows the layer the step touched
}

TEST_F(EditHistoryTest, TextFieldsLeaveTheKeysToTheWindowAndOnlyNewAndOpenForget) {
  QTest::mouseClick(BorderCheck(), Qt::LeftButton, {}, QPoint(6, 7));
  ASSERT_EQ(window->project().AddBorders, 0);
  // The name field would undo its own typing; the window's undo goes first.
  SettingsPanel()->setCurrentIndex(2);
  LayerNameField()->setFocus();
  QTest::keyClicks(LayerNameField(), "abc");
  Keys("Ctrl+Z");
  EXPECT_EQ(window->project().AddBorders, 1);
  EXPECT_EQ(LayerNameField()->text(), "abc");
  Keys("Ctrl+Y");
  EXPECT_EQ(window->project().AddBorders, 0);

  // A value typed into one field is one step, however many keys it took;
  // typed again after the focus went elsewhere, it is another.
  SettingsPanel()->setCurrentIndex(1);
  QLineEdit* red = ColorFields()[0];
  const int oldRed = window->project().FirstColorR;
  for (const char* value : {"123", "45"}) {
    red->setFocus();
    red->selectAll();
    QTest::keyClicks(red, value);
    LayerNameField()->setFocus();
  }
  EXPECT_EQ(window->project().FirstColorR, 45);
  EXPECT_EQ(Steps(), 3);
  Keys("Ctrl+Z");
  EXPECT_EQ(window->project().FirstColorR, 123);
  Keys("Ctrl+Z");
  EXPECT_EQ(window->project().FirstColorR, oldRed);
  EXPECT_EQ(red->text(), QString::number(oldRed));
  Keys("Ctrl+Y");
  Keys("Ctrl+Y");
  EXPECT_EQ(Steps(), 3);

  // Saving keeps the history.
  ui.files.push_back({folder / "kept.tsw", 0});
  Keys("Ctrl+S");
  ASSERT_TRUE(std::filesystem::exists(folder / "kept.tsw"));
  EXPECT_EQ(Steps(), 3);
  EXPECT_TRUE(window->history().canUndo());

  // Opening a project forgets it, and so does New.
  ui.answers.push_back(true);
  ui.files.push_back({folder / "kept.tsw", 0});
  Keys("Ctrl+O");
  EXPECT_EQ(Steps(), 0);
  QTest::mouseClick(BorderCheck(), Qt::LeftButton, {}, QPoint(6, 7));
  EXPECT_EQ(Steps(), 1);
  ui.answers.push_back(true);
  Keys("Ctrl+N");
  EXPECT_EQ(Steps(), 0);
  const Image fresh = Userbar();
  Keys("Ctrl+Z");
  EXPECT_TRUE(Userbar() == fresh);
  EXPECT_EQ(window->project().AddBorders, 1);
}

}  // namespace
}  // namespace tsw::test
