// The layer list's context menu duplicates a layer and hides or shows it,
// each as one step of the history: a copy goes right below its row and
// shares what was loaded; a hidden layer is greyed in the list, left out of
// the bar, and a press on the preview passes through it.
#include <QMenu>
#include <QRadioButton>
#include <QTest>

#include <functional>

#include "bar_gestures.h"
#include "layer_fixture.h"
#include "storage/project_file.h"

namespace tsw::test {
namespace {

// A 6 x 4 logo, a 3 x 3 badge over its top-left corner, both at (5, 3), and
// a text in a system font, on a plain background.
class LayerCopyAndHiding : public LayerEditorTest {
 protected:
  void SetUp() override {
    LayerEditorTest::SetUp();
    PlainBackground();
    SettingsPanel()->setCurrentIndex(2);
    AddLogo();
    AddBadge();
    AddSystemFontText("Title", "Night owls");
    ASSERT_EQ(Rows(), QStringList({"Logo/Image", "Badge/Image", "Title/Text"}));
    LayerAt(2).PosX = 100;
    window->RenderUserbar();
  }

  // The context menu a right click on the row opens, as it shows there.
  QMenu* MenuOn(int row) {
    Select(row);
    emit LayerList()->customContextMenuRequested(LayerList()->visualItemRect(LayerList()->topLevelItem(row)).center());
    auto* menu = LayerList()->findChild<QMenu*>("LayerContextMenu");
    if (menu == nullptr) ADD_FAILURE() << "no context menu";
    return menu;
  }
  // Chooses the item of that caption in the row's context menu; false when
  // the menu has no such item.
  bool Choose(int row, const QString& caption) {
    QMenu* menu = MenuOn(row);
    if (menu == nullptr) return false;
    menu->close();
    for (QAction* action : menu->actions())
      if (action->text() == caption && action->isEnabled()) {
        action->trigger();
        return true;
      }
    return false;
  }
  bool Greyed(int row) const {
    const QTreeWidgetItem* item = LayerList()->topLevelItem(row);
    const QColor grey = LayerList()->palette().color(QPalette::Disabled, QPalette::Text);
    return item->foreground(0).color() == grey && item->foreground(1).color() == grey && item->font(0).italic();
  }
  int Steps() const { return window->history().steps(); }
  void Undo() { QTest::keySequence(window.get(), QKeySequence("Ctrl+Z")); }
  void Redo() { QTest::keySequence(window.get(), QKeySequence("Ctrl+Y")); }
};

TEST_F(LayerCopyAndHiding, DuplicatePutsASharingCopyRightBelowTheRowAsOneStep) {
  const struct {
    int row;
    QStringList rows;
  } cases[] = {
      {0, {"Logo/Image", "Logo copy/Image", "Badge/Image", "Title/Text"}},
      {3, {"Logo/Image", "Logo copy/Image", "Badge/Image", "Title/Text", "Title copy/Text"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    const Project before = window->project();
    const LayerId original = LayerAt(c.row).Id;
    const int steps = Steps();
    ASSERT_TRUE(Choose(c.row, "Duplicate layer"));
    EXPECT_EQ(Rows(), c.rows);
    EXPECT_EQ(SelectedRow(), c.row + 1) << "the copy is selected";
    const LayerBase& copy = LayerAt(c.row + 1);
    const LayerId copyId = copy.Id;
    EXPECT_FALSE(FindLayer(before, copyId)) << "an id of its own";
    EXPECT_EQ(copy.PosX, LayerAt(c.row).PosX);
    EXPECT_EQ(PositionXSpin()->value(), copy.PosX);
    const ConstLayerRef a = FindLayer(std::as_const(window->project()), original),
                        b = FindLayer(std::as_const(window->project()), copy.Id);
    if (a.image != nullptr) {
      ASSERT_NE(b.image, nullptr);
      EXPECT_EQ(b.image->LoadedImage, a.image->LoadedImage) << "the picture is shared, not read again";
      EXPECT_EQ(b.image->ImagePath, a.image->ImagePath);
    } else {
      ASSERT_NE(b.text, nullptr);
      ASSERT_NE(a.text->LoadedFont, nullptr);
      EXPECT_EQ(b.text->LoadedFont, a.text->LoadedFont) << "the font is shared, not loaded again";
      EXPECT_EQ(LayerText(*b.text), LayerText(*a.text));
    }
    EXPECT_EQ(Steps(), steps + 1);

    ActivateWindow();
    Undo();
    EXPECT_EQ(window->project().LayerOrder, before.LayerOrder);
    EXPECT_FALSE(FindLayer(window->project(), copyId));
    Redo();
    EXPECT_EQ(Rows(), c.rows);
    EXPECT_TRUE(FindLayer(window->project(), copyId));
  }
}

TEST_F(LayerCopyAndHiding, AHiddenLayerIsGreyedLeftOutOfTheBarAndPressesPassThroughIt) {
  ASSERT_EQ(UserbarAt(6, 4), kBadgeColor);
  const Image shown = window->renderTargets().userbar;
  QMenu* menu = MenuOn(1);
  ASSERT_NE(menu, nullptr);
  QStringList captions;
  for (const QAction* action : menu->actions()) captions << (action->isSeparator() ? "-" : action->text());
  menu->close();
  EXPECT_EQ(captions, QStringList({"Text style…", "-", "Centre horizontally", "Centre vertically", "-",
                                   "Duplicate layer", "Hide layer"}));

  int steps = Steps();
  ASSERT_TRUE(Choose(1, "Hide layer"));
  EXPECT_EQ(LayerAt(1).Hidden, 1);
  EXPECT_EQ(Steps(), steps + 1);
  EXPECT_TRUE(Greyed(1));
  EXPECT_FALSE(Greyed(0));
  EXPECT_EQ(Rows(), QStringList({"Logo/Image", "Badge/Image", "Title/Text"})) << "the row stays";
  EXPECT_EQ(UserbarAt(6, 4), kLogoColor) << "the logo shows where the badge lay";
  Select(2);
  QTest::mouseClick(PreviewView(), Qt::LeftButton, {}, PreviewPointOf({6, 4}));
  EXPECT_EQ(SelectedRow(), 0) << "the press takes the logo behind";
  QTest::mouseClick(PreviewView(), Qt::LeftButton, {}, PreviewPointOf({6, 4}));
  DragAlong(PreviewView(), PreviewPointOf({6, 4}), {{5, 0}});
  EXPECT_EQ(LayerAt(0).PosX, 10) << "and drags it";
  EXPECT_EQ(LayerAt(1).PosX, 5);
  ActivateWindow();
  Undo();

  // Saved and opened again, it is still hidden.
  window->SaveProject(folder / "hidden.tsw");
  EXPECT_NE(ReadFileText(folder / "hidden.tsw").find("Hidden = 1\r\n"), std::string::npos);
  window->OpenProject(folder / "hidden.tsw");
  ASSERT_EQ(Rows(), QStringList({"Logo/Image", "Badge/Image", "Title/Text"}));
  EXPECT_TRUE(Greyed(1));
  EXPECT_EQ(UserbarAt(6, 4), kLogoColor);

  steps = Steps();
  ASSERT_FALSE(Choose(1, "Hide layer"));
  ASSERT_TRUE(Choose(1, "Show layer"));
  EXPECT_EQ(LayerAt(1).Hidden, 0);
  EXPECT_FALSE(Greyed(1));
  EXPECT_EQ(window->renderTargets().userbar, shown);
  EXPECT_EQ(Steps(), steps + 1);
  ActivateWindow();
  Undo();
  EXPECT_EQ(LayerAt(1).Hidden, 1);
  EXPECT_TRUE(Greyed(1)) << "the list shows it again after an undo";
  EXPECT_EQ(UserbarAt(6, 4), kLogoColor);
  Redo();
  EXPECT_FALSE(Greyed(1));
  EXPECT_EQ(UserbarAt(6, 4), kBadgeColor);
}

}  // namespace
}  // namespace tsw::test
