// The text style window: it edits the selected text's style, each change one
// step of the history; it says why it cannot style a picture or a text in
// the built-in font; and the centring commands, from the menu, the layer
// list's context menu and the window, put what a layer draws in the middle.
#include <QAction>
#include <QMenu>
#include <QRadioButton>
#include <QTest>

#include <functional>

#include "app/text_style_window.h"
#include "bar_gestures.h"
#include "layer_fixture.h"
#include "render/layer_ink_box.h"

namespace tsw::test {
namespace {

constexpr Pixel kLogoColor{200, 30, 30, 255};

// A text in a system font, a text in the built-in font and a 6 x 4 logo,
// each at 5, 3, on a plain background; the system-font text selected.
class TextStyleTest : public LayerEditorTest {
 protected:
  void SetUp() override {
    LayerEditorTest::SetUp();
    PlainBackground();
    SettingsPanel()->setCurrentIndex(2);
    SetName("Styled");
    WhenOpen<TextLayerDialog>([](TextLayerDialog& d) {
      d.textField->setText("Styled text");
      d.customFontChoice->click();
      QTest::mouseClick(d.acceptButton, Qt::LeftButton);
    });
    QTest::mouseClick(AddLayerButton(), Qt::LeftButton);
    AddText("Built-in", "PLAIN");
    AddImage("Logo", SolidPicture(6, 4, kLogoColor, "logo.png"));
    ASSERT_EQ(Rows(), QStringList({"Styled/Text", "Built-in/Text", "Logo/Image"}));
    Select(0);
  }

  TextStyleWindow* Open() {
    MenuItem("Settings", "Text style…")->trigger();
    TextStyleWindow* style = window->textStyleWindow();
    if (style == nullptr) ADD_FAILURE() << "the menu item opened no window";
    return style;
  }
  template <typename T>
  T* In(TextStyleWindow* w, const char* name) {
    T* control = w->findChild<T*>(name);
    if (control == nullptr) ADD_FAILURE() << "no control named " << name;
    return control;
  }
  const TextStyle& StyleOf(int row) { return FindLayer(window->project(), LayerAt(row).Id).text->Style; }
  int Steps() const { return window->history().steps(); }
  void Undo() { QTest::keySequence(window.get(), QKeySequence("Ctrl+Z")); }
};

TEST_F(TextStyleTest, EachChangeStylesTheSelectedTextAsOneStep) {
  TextStyleWindow* w = Open();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  EXPECT_FALSE(w->isModal());
  EXPECT_FALSE(w->frameGeometry().intersects(window->frameGeometry())) << "beside the main window";
  auto* slider = In<QSlider>(w, "ShadowTransparencyBar");
  ASSERT_FALSE(slider->isEnabled()) << "the shadow's controls wait for the shadow";

  const struct {
    const char* name;
    std::function<void()> act;
    std::function<bool(const TextStyle&)> done;
  } edits[] = {
      {"outline width", [&] { QTest::keyClick(In<QComboBox>(w, "OutlineWidthCombo"), Qt::Key_Down); },
       [](const TextStyle& s) { return s.OutlineWidth == 1; }},
      {"outline colour",
       [&] {
         ui.colors.push_back(0x3366CC);
         QTest::mouseClick(In<QPushButton>(w, "OutlineColorButton"), Qt::LeftButton);
       },
       [](const TextStyle& s) { return s.OutlineColor == 0x3366CC; }},
      {"shadow on", [&] { QTest::mouseClick(In<QCheckBox>(w, "ShadowCheck"), Qt::LeftButton, {}, QPoint(6, 7)); },
       [](const TextStyle& s) { return s.Shadow == 1; }},
      {"shadow across", [&] { QTest::keyClick(In<QSpinBox>(w, "ShadowXSpin"), Qt::Key_Up); },
       [](const TextStyle& s) { return s.ShadowX == 2; }},
      {"shadow down", [&] { QTest::keyClick(In<QSpinBox>(w, "ShadowYSpin"), Qt::Key_Down); },
       [](const TextStyle& s) { return s.ShadowY == 0; }},
      {"shadow colour",
       [&] {
         ui.colors.push_back(0x102030);
         QTest::mouseClick(In<QPushButton>(w, "ShadowColorButton"), Qt::LeftButton);
       },
       [](const TextStyle& s) { return s.ShadowColor == 0x102030; }},
      {"shadow transparency dragged",
       [&] {
         const int renders = window->renderCount();
         DragAlong(slider, HandleCentre(slider), std::vector<QPoint>(5, QPoint(-12, 0)));
         EXPECT_GE(window->renderCount() - renders, 4) << "every value showed at once";
       },
       [](const TextStyle& s) { return s.ShadowTransparency < 96; }},
      {"crisp glyphs", [&] { QTest::mouseClick(In<QCheckBox>(w, "CrispCheck"), Qt::LeftButton, {}, QPoint(6, 7)); },
       [](const TextStyle& s) { return s.Crisp == 1; }},
  };
  std::vector<TextStyle> styles = {StyleOf(0)};
  for (const auto& edit : edits) {
    SCOPED_TRACE(edit.name);
    const int steps = Steps();
    edit.act();
    EXPECT_TRUE(edit.done(StyleOf(0)));
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(w->style(), StyleOf(0)) << "the window shows the layer's style";
    styles.push_back(StyleOf(0));
  }
  EXPECT_EQ(StyleOf(1), TextStyle{}) << "the other text keeps its own";

  // Undone one by one, each earlier style comes back, in the window too.
  ActivateWindow();
  for (std::size_t i = styles.size() - 1; i-- > 0;) {
    Undo();
    EXPECT_EQ(StyleOf(0), styles[i]) << "undoing " << edits[i].name;
    EXPECT_EQ(w->style(), styles[i]) << "undoing " << edits[i].name;
  }
  EXPECT_EQ(StyleOf(0), TextStyle{});
}

TEST_F(TextStyleTest, FollowsTheSelectionAndSaysWhyItCannotStyleALayer) {
  TextStyleWindow* w = Open();
  ASSERT_NE(w, nullptr);
  auto* status = In<QLabel>(w, "TextStyleStatus");
  const struct {
    const char* name;
    std::function<void()> select;
    bool styled, centred;
    const char* says;
  } cases[] = {
      {"system font", [&] { Select(0); }, true, true, "Styled"},
      {"built-in font", [&] { Select(1); }, false, true, "built-in font"},
      {"picture", [&] { Select(2); }, false, true, "picture"},
      {"nothing selected",
       [&] {
         Select(2);
         ui.answers.push_back(true);
         QTest::mouseClick(RemoveLayerButton(), Qt::LeftButton);
       },
       false, false, "Select a layer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.select();
    for (const char* name : {"OutlineWidthCombo", "OutlineColorButton", "ShadowCheck", "CrispCheck"})
      EXPECT_EQ(In<QWidget>(w, name)->isEnabled(), c.styled) << name;
    for (const char* name : {"CentreHorizontallyButton", "CentreVerticallyButton"})
      EXPECT_EQ(In<QWidget>(w, name)->isEnabled(), c.centred) << name;
    EXPECT_TRUE(status->text().contains(c.says)) << status->text().toStdString();
  }
}

TEST_F(TextStyleTest, CentringPutsWhatTheLayerDrawsInTheMiddleAsOneStepEach) {
  const auto centreFromMenu = [&](bool horizontally) {
    MenuItem("Settings", horizontally ? "Centre horizontally" : "Centre vertically")->trigger();
  };
  const auto centreFromList = [&](bool horizontally) {
    auto* menu = LayerList()->findChild<QMenu*>("LayerContextMenu");
    ASSERT_NE(menu, nullptr);
    for (QAction* a : menu->actions())
      if (a->text() == (horizontally ? "Centre horizontally" : "Centre vertically")) a->trigger();
  };
  const auto centreFromWindow = [&](bool horizontally) {
    TextStyleWindow* w = Open();
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(In<QPushButton>(w, horizontally ? "CentreHorizontallyButton" : "CentreVerticallyButton"),
                      Qt::LeftButton);
  };
  const struct {
    const char* from;
    std::function<void(bool)> centre;
    int row;
  } cases[] = {{"menu", centreFromMenu, 2}, {"layer list", centreFromList, 0}, {"window", centreFromWindow, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    Select(c.row);
    const LayerId id = LayerAt(c.row).Id;
    LayerAt(c.row).PosY = 8;  // low on the bar, off the middle
    window->RenderUserbar();
    const InkBox before = LayerInkBox(window->project(), id);
    ASSERT_FALSE(before.empty());
    const int steps = Steps();
    c.centre(true);
    InkBox box = LayerInkBox(window->project(), id);
    EXPECT_EQ(box.x, (kUserbarWidth - before.width) / 2);
    EXPECT_EQ(box.y, before.y);
    EXPECT_EQ(PositionXSpin()->value(), LayerAt(c.row).PosX);
    c.centre(false);
    box = LayerInkBox(window->project(), id);
    EXPECT_EQ(box.y, (kUserbarHeight - before.height) / 2);
    EXPECT_EQ(Steps(), steps + 2);
    if (c.row == 2) {  // the bar shows it there
      EXPECT_EQ(UserbarAt(box.x, box.y), kLogoColor);
      EXPECT_NE(UserbarAt(box.x - 1, box.y), kLogoColor);
    }
    ActivateWindow();
    Undo();
    EXPECT_EQ(LayerInkBox(window->project(), id), (InkBox{box.x, before.y, box.width, box.height}));
    Undo();
    EXPECT_EQ(LayerInkBox(window->project(), id), before);
    // And redone, which leaves no undone steps behind for the next case.
    for (int i = 0; i < 2; ++i) QTest::keySequence(window.get(), QKeySequence("Ctrl+Y"));
    EXPECT_EQ(LayerInkBox(window->project(), id), box);
  }
}

TEST_F(TextStyleTest, ACommandWhileAFieldHasTheFocusIsAStepOfItsOwn) {
  Select(2);
  ActivateWindow();
  PositionXSpin()->setFocus();
  PositionXSpin()->selectAll();
  QTest::keyClicks(PositionXSpin(), "20");  // one step for the value typed
  ASSERT_EQ(LayerAt(2).PosX, 20);
  ASSERT_TRUE(PositionXSpin()->hasFocus());
  MenuItem("Settings", "Centre vertically")->trigger();
  EXPECT_EQ(LayerAt(2).PosY, 7);
  Undo();
  EXPECT_EQ(LayerAt(2).PosY, 3);
  EXPECT_EQ(LayerAt(2).PosX, 20) << "the typed value is a step of its own";
}

}  // namespace
}  // namespace tsw::test
