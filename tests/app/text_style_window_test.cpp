// The text style window: it edits the selected text's style, each change one
// step of the history; it says why it cannot style a picture or a text in
// the built-in font; it aligns any text, sets the width it fits within and
// names the characters the built-in font lacks; and the centring commands,
// from the menu, the layer list's context menu and the window, put what a
// layer draws in the middle.
#include <QAction>
#include <QMenu>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <set>

#include "app/magnifier_window.h"
#include "app/text_style_window.h"
#include "bar_gestures.h"
#include "layer_fixture.h"
#include "render/layer_hit_map.h"
#include "render/layer_ink_box.h"

namespace tsw::test {
namespace {

// A text in a system font, a text in the built-in font and a 6 x 4 logo,
// each at 5, 3, on a plain background; the system-font text selected.
class TextStyleTest : public LayerEditorTest {
 protected:
  void SetUp() override {
    LayerEditorTest::SetUp();
    PlainBackground();
    SettingsPanel()->setCurrentIndex(2);
    AddSystemFontText("Styled", "Styled text");
    AddText("Built-in", "PLAIN");
    AddLogo();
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
  TextLayer& TextAt(int row) { return *FindLayer(window->project(), LayerAt(row).Id).text; }
  InkBox InkOf(int row) { return LayerInkBox(window->project(), LayerAt(row).Id); }
  // Gives the text layer on `row` a new text through its dialog, as a user
  // would.
  void EditText(int row, const QString& text) {
    Select(row);
    WhenOpen<TextLayerDialog>([text](TextLayerDialog& d) {
      d.textField->setText(text);
      QTest::mouseClick(d.acceptButton, Qt::LeftButton);
    });
    QTest::mouseClick(EditLayerButton(), Qt::LeftButton);
  }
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

// An outline or a shadow switched on starts in black on a light text and
// in white on a dark one, in the same step; the window shows the text's
// colour beside its name.
TEST_F(TextStyleTest, AnOutlineOrShadowSwitchedOnStandsOutAgainstTheText) {
  TextStyleWindow* w = Open();
  ASSERT_NE(w, nullptr);
  auto* swatch = In<QLabel>(w, "TextColorSwatch");
  constexpr RgbColor kBlack = MakeRgb(0, 0, 0), kWhite = MakeRgb(255, 255, 255);
  const struct {
    const char* name;
    RgbColor text, contrast;
  } cases[] = {
      {"black", kBlack, kWhite},
      {"white", kWhite, kBlack},
      {"yellow", MakeRgb(255, 255, 0), kBlack},
      {"navy", MakeRgb(0, 0, 128), kWhite},
      {"grey, just light", MakeRgb(128, 128, 128), kBlack},
      {"grey, just dark", MakeRgb(127, 127, 127), kWhite},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WhenOpen<TextLayerDialog>([&](TextLayerDialog& d) {
      ui.colors.push_back(c.text);
      QTest::mouseClick(d.colorButton, Qt::LeftButton);
      QTest::mouseClick(d.acceptButton, Qt::LeftButton);
    });
    QTest::mouseClick(EditLayerButton(), Qt::LeftButton);
    ASSERT_EQ(TextAt(0).TextColor, c.text);
    ASSERT_TRUE(swatch->isVisible());
    EXPECT_EQ(swatch->pixmap().toImage().pixelColor(8, 8), QColor(RedOf(c.text), GreenOf(c.text), BlueOf(c.text)));

    const int steps = Steps();
    QTest::keyClick(In<QComboBox>(w, "OutlineWidthCombo"), Qt::Key_Down);
    EXPECT_EQ(StyleOf(0).OutlineWidth, 1);
    EXPECT_EQ(StyleOf(0).OutlineColor, c.contrast);
    QTest::mouseClick(In<QCheckBox>(w, "ShadowCheck"), Qt::LeftButton, {}, QPoint(6, 7));
    EXPECT_EQ(StyleOf(0).Shadow, 1);
    EXPECT_EQ(StyleOf(0).ShadowColor, c.contrast);
    EXPECT_EQ(Steps(), steps + 2) << "one step each, colour and all";
    EXPECT_EQ(w->style(), StyleOf(0));

    ActivateWindow();
    Undo();
    EXPECT_EQ(StyleOf(0).ShadowColor, TextStyle{}.ShadowColor);
    Undo();
    EXPECT_EQ(StyleOf(0), TextStyle{});
  }
  const int width = w->width();
  Select(1);
  EXPECT_TRUE(swatch->isVisible()) << "a text in the built-in font has its colour too";
  EXPECT_EQ(w->width(), width) << "its longer line wraps beside the swatch";
  Select(2);
  EXPECT_FALSE(swatch->isVisible()) << "a picture has none";
  EXPECT_EQ(w->width(), width);
}

// Only switching on picks the colour: one the user chose stays while the
// outline or the shadow stays on, and so does an outline colour chosen
// while there was no outline.
TEST_F(TextStyleTest, TheUsersOwnColourStaysOnceChosen) {
  TextStyleWindow* w = Open();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(TextAt(0).TextColor, 0u) << "black text: the contrast is white";
  auto* width = In<QComboBox>(w, "OutlineWidthCombo");
  const auto setWidth = [&](int index) {
    width->setCurrentIndex(index);
    emit width->activated(index);
  };
  const auto chooseOutline = [&](std::optional<RgbColor> color) {
    if (color) ui.colors.push_back(*color);
    QTest::mouseClick(In<QPushButton>(w, "OutlineColorButton"), Qt::LeftButton);
  };
  constexpr RgbColor kRed = MakeRgb(200, 0, 0), kBlue = MakeRgb(0, 0, 200), kWhite = MakeRgb(255, 255, 255);

  setWidth(1);
  ASSERT_EQ(StyleOf(0).OutlineColor, kWhite);
  chooseOutline(kRed);
  setWidth(2);
  EXPECT_EQ(StyleOf(0).OutlineColor, kRed) << "a wider outline keeps its colour";
  setWidth(0);
  setWidth(1);
  EXPECT_EQ(StyleOf(0).OutlineColor, kWhite) << "switched on again";

  setWidth(0);
  chooseOutline(kBlue);
  setWidth(3);
  EXPECT_EQ(StyleOf(0).OutlineColor, kBlue) << "chosen while off";

  setWidth(0);
  chooseOutline(std::nullopt);  // the chooser cancelled
  EXPECT_EQ(StyleOf(0).OutlineColor, kBlue);
  setWidth(1);
  EXPECT_EQ(StyleOf(0).OutlineColor, kWhite) << "nothing chosen while off";

  QTest::mouseClick(In<QCheckBox>(w, "ShadowCheck"), Qt::LeftButton, {}, QPoint(6, 7));
  ASSERT_EQ(StyleOf(0).ShadowColor, kWhite);
  ui.colors.push_back(kRed);
  QTest::mouseClick(In<QPushButton>(w, "ShadowColorButton"), Qt::LeftButton);
  QTest::keyClick(In<QSpinBox>(w, "ShadowXSpin"), Qt::Key_Up);
  EXPECT_EQ(StyleOf(0).ShadowColor, kRed) << "a moved shadow keeps its colour";
}

TEST_F(TextStyleTest, FollowsTheSelectionAndSaysWhyItCannotStyleALayer) {
  TextStyleWindow* w = Open();
  ASSERT_NE(w, nullptr);
  auto* status = In<QLabel>(w, "TextStyleStatus");
  const struct {
    const char* name;
    std::function<void()> select;
    bool styled, centred, text;
    const char* says;
  } cases[] = {
      {"system font", [&] { Select(0); }, true, true, true, "Styled"},
      {"built-in font", [&] { Select(1); }, false, true, true, "built-in font"},
      {"picture", [&] { Select(2); }, false, true, false, "picture"},
      {"nothing selected",
       [&] {
         Select(2);
         ui.answers.push_back(true);
         QTest::mouseClick(RemoveLayerButton(), Qt::LeftButton);
       },
       false, false, false, "Select a layer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.select();
    for (const char* name : {"OutlineWidthCombo", "OutlineColorButton", "ShadowCheck", "CrispCheck"})
      EXPECT_EQ(In<QWidget>(w, name)->isEnabled(), c.styled) << name;
    for (const char* name : {"CentreHorizontallyButton", "CentreVerticallyButton"})
      EXPECT_EQ(In<QWidget>(w, name)->isEnabled(), c.centred) << name;
    for (const char* name : {"AlignLeftButton", "AlignCentreButton", "AlignRightButton", "FitWithinCheck"})
      EXPECT_EQ(In<QWidget>(w, name)->isEnabled(), c.text) << name;
    EXPECT_EQ(In<QToolButton>(w, "AlignLeftButton")->isChecked(), c.text) << "a new text is aligned left";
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

// Each alignment button, for a text in a system font and for one in the
// built-in font: PosX goes to the matching point of what the text draws,
// the text keeps its place on the bar, and each change is one step.
TEST_F(TextStyleTest, AligningATextKeepsItWhereItIsAsOneStepEach) {
  TextStyleWindow* w = Open();
  ASSERT_NE(w, nullptr);
  const struct {
    const char* button;
    int align;
  } clicks[] = {{"AlignCentreButton", kAlignCentre}, {"AlignRightButton", kAlignRight}, {"AlignLeftButton", kAlignLeft}};
  for (const int row : {0, 1}) {
    SCOPED_TRACE(row == 0 ? "system font" : "built-in font");
    Select(row);
    LayerAt(row).PosX = 40;
    window->RenderUserbar();
    const Image bar = window->renderTargets().userbar;
    const InkBox box = InkOf(row);
    ASSERT_FALSE(box.empty());
    const int centre = box.x + (box.width + 1) / 2, right = box.x + box.width;
    for (const auto& click : clicks) {
      SCOPED_TRACE(click.button);
      const int steps = Steps();
      QTest::mouseClick(In<QToolButton>(w, click.button), Qt::LeftButton);
      EXPECT_EQ(TextAt(row).Align, click.align);
      EXPECT_TRUE(In<QToolButton>(w, click.button)->isChecked());
      EXPECT_EQ(LayerAt(row).PosX, click.align == kAlignCentre ? centre : click.align == kAlignRight ? right : 40);
      EXPECT_EQ(PositionXSpin()->value(), LayerAt(row).PosX);
      EXPECT_EQ(InkOf(row), box) << "the text stays where it was";
      EXPECT_EQ(window->renderTargets().userbar, bar);
      EXPECT_EQ(Steps(), steps + 1);
    }
    const int steps = Steps();
    QTest::mouseClick(In<QToolButton>(w, "AlignLeftButton"), Qt::LeftButton);
    EXPECT_EQ(Steps(), steps) << "the alignment it has already";

    ActivateWindow();
    for (const int x : {right, centre}) {
      Undo();
      EXPECT_EQ(LayerAt(row).PosX, x);
      EXPECT_EQ(InkOf(row), box);
    }
    Undo();
    EXPECT_EQ(TextAt(row).Align, kAlignLeft);
    EXPECT_EQ(LayerAt(row).PosX, 40);
    EXPECT_TRUE(In<QToolButton>(w, "AlignLeftButton")->isChecked());
  }
}

TEST_F(TextStyleTest, FitWithinSetsTheWidthAsOneStepPerChange) {
  TextStyleWindow* w = Open();
  ASSERT_NE(w, nullptr);
  auto* check = In<QCheckBox>(w, "FitWithinCheck");
  auto* spin = In<QSpinBox>(w, "FitWithinSpin");
  EXPECT_FALSE(spin->isEnabled()) << "waits for the check";
  const int drawn = InkOf(0).width;
  ASSERT_GT(drawn, 0);
  const auto maxWidth = [&] { return TextAt(0).MaxWidth; };

  const struct {
    const char* name;
    std::function<void()> act;
    int width;
  } edits[] = {
      {"switched on: as wide as the text draws",
       [&] { QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(6, 7)); }, drawn},
      {"typed and entered",
       [&] {
         spin->setFocus();
         spin->selectAll();
         QTest::keyClicks(spin, "120");
         EXPECT_EQ(maxWidth(), drawn) << "not at every digit";
         QTest::keyClick(spin, Qt::Key_Return);
       },
       120},
      {"stepped three times in a row",
       [&] {
         const int steps = Steps();
         for (int i = 0; i < 3; ++i) QTest::keyClick(spin, Qt::Key_Up);
         EXPECT_EQ(Steps(), steps) << "further steps may follow";
         EXPECT_TRUE(QTest::qWaitFor([&] { return maxWidth() != 120; }, 3000));
       },
       123},
      {"switched off", [&] { QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(6, 7)); }, 0},
  };
  std::vector<int> widths = {0};
  for (const auto& edit : edits) {
    SCOPED_TRACE(edit.name);
    const int steps = Steps();
    edit.act();
    EXPECT_EQ(maxWidth(), edit.width);
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(check->isChecked(), edit.width > 0);
    EXPECT_EQ(spin->isEnabled(), edit.width > 0);
    if (edit.width > 0) {
      EXPECT_EQ(spin->value(), edit.width);
    }
    widths.push_back(edit.width);
  }
  ActivateWindow();
  for (std::size_t i = widths.size() - 1; i-- > 0;) {
    Undo();
    EXPECT_EQ(maxWidth(), widths[i]) << "undoing " << edits[i].name;
    EXPECT_EQ(check->isChecked(), widths[i] > 0);
  }

  // A text that draws nothing starts at the bar's width.
  LayerAt(1).Transparency = 255;
  window->RenderUserbar();
  Select(1);
  ASSERT_TRUE(InkOf(1).empty());
  QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(6, 7));
  EXPECT_EQ(TextAt(1).MaxWidth, kUserbarWidth);
  EXPECT_EQ(TextAt(0).MaxWidth, 0) << "the other text keeps its own";
}

// The columns in which two pictures of the same size differ, and the first
// and last row where they do.
struct Differences {
  std::set<int> columns;
  int top = -1, bottom = -1;
};
Differences Compare(const QImage& a, const QImage& b) {
  Differences found;
  EXPECT_EQ(a.size(), b.size());
  for (int y = 0; y < std::min(a.height(), b.height()); ++y)
    for (int x = 0; x < std::min(a.width(), b.width()); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) {
        found.columns.insert(x);
        if (found.top < 0) found.top = y;
        found.bottom = y;
      }
  return found;
}

TEST_F(TextStyleTest, TheWidthToFitWithinShowsAsFaintLinesOverThePreviewWhileTheWindowIsOpen) {
  window->ToggleMagnifier();
  MagnifierView* magnifier = window->findChild<MagnifierView*>("MagnifierView");
  ASSERT_NE(magnifier, nullptr);
  // The lines lie just outside the columns the text may take: at 1:1 in
  // the column before its first and in the one after its last; enlarged,
  // on the device pixels beside the boundary.
  const struct {
    int align, x, maxWidth;
    std::set<int> columns, magnified;
  } cases[] = {
      {kAlignLeft, 40, 100, {140}, {140 * 4}},                  // ends by 139
      {kAlignCentre, 175, 101, {123, 225}, {124 * 4 - 1, 225 * 4}},  // 124 .. 224
      {kAlignRight, 300, 50, {249, 300}, {250 * 4 - 1, 300 * 4}},   // 250 .. 299
      {kAlignLeft, 40, 0, {}, {}},                              // no limit, no line
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "align " << c.align << ", x " << c.x << ", width " << c.maxWidth);
    TextAt(0).Align = c.align;
    LayerAt(0).PosX = c.x;
    TextAt(0).MaxWidth = c.maxWidth;
    window->RenderUserbar();
    TextStyleWindow* w = Open();
    ASSERT_NE(w, nullptr);
    const QImage preview = PreviewView()->grab().toImage(), magnified = magnifier->grab().toImage();
    w->close();
    const Differences inPreview = Compare(preview, PreviewView()->grab().toImage());
    std::set<int> shifted;
    for (const int column : c.columns) shifted.insert(column + kPreviewUserbarX);
    EXPECT_EQ(inPreview.columns, shifted);
    if (!shifted.empty()) {
      EXPECT_GE(inPreview.top, kPreviewUserbarY);
      EXPECT_LT(inPreview.bottom, kPreviewUserbarY + kUserbarHeight) << "over the bar only";
    }
    EXPECT_EQ(Compare(magnified, magnifier->grab().toImage()).columns, c.magnified);
  }
  // The text of another layer selected: its own limits, here none.
  TextAt(0).MaxWidth = 60;
  window->RenderUserbar();
  Select(1);
  Open();
  const QImage other = PreviewView()->grab().toImage();
  window->textStyleWindow()->close();
  EXPECT_TRUE(Compare(other, PreviewView()->grab().toImage()).columns.empty());
}

TEST_F(TextStyleTest, NamesTheCharactersTheBuiltInFontLacksAndWhatItDrawsForThem) {
  TextStyleWindow* w = Open();
  ASSERT_NE(w, nullptr);
  auto* gaps = In<QLabel>(w, "BuiltinFontGapsLabel");
  const struct {
    int row;
    const char* text;
    const char* says;  // none: the line is hidden
  } cases[] = {
      {1, "PLAIN text!", nullptr},
      {1, "Ságó", "The built-in font lacks á, ó: drawn as “Z”."},
      {1, "Łódź à Łó", "The built-in font lacks ó, à: drawn as “Z”. Ł, ź: drawn as “?”."},
      {1, "ŁŹ", "The built-in font lacks Ł, Ź: drawn as “?”."},
      {1, "PLAIN", nullptr},
      {0, "Łódź", nullptr},  // a system font draws them
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EditText(c.row, QString::fromUtf8(c.text));
    ASSERT_EQ(QString::fromStdString(LayerText(TextAt(c.row))), QString::fromUtf8(c.text));
    EXPECT_EQ(gaps->isVisible(), c.says != nullptr);
    if (c.says != nullptr) {
      EXPECT_EQ(gaps->text(), QString::fromUtf8(c.says));
    }
  }
  Select(1);  // the other text's gaps come back with it
  EditText(1, "Ó");
  Select(2);
  EXPECT_FALSE(gaps->isVisible()) << "a picture";
  Select(1);
  EXPECT_EQ(gaps->text(), QString::fromUtf8("The built-in font lacks Ó: drawn as “Z”."));
}

// A text with fields shows another value on each bar of a batch: centring
// it left to right centres it on its PosX, at the bar's middle. Escaped
// braces and a malformed text are no fields: those centre as any layer.
TEST_F(TextStyleTest, CentringATextWithFieldsCentresItOnTheMiddleOfTheBar) {
  const struct {
    int row;
    const char* text;
    bool fields;
  } cases[] = {
      {0, "{name} of the Night Owls", true},
      {1, "{RANK}", true},
      {1, "{{NOT A FIELD}}", false},
      {1, "{BROKEN", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EditText(c.row, c.text);
    LayerAt(c.row).PosX = 5;
    LayerAt(c.row).PosY = 8;
    window->RenderUserbar();
    const InkBox before = InkOf(c.row);
    ASSERT_FALSE(before.empty());
    const int steps = Steps();
    MenuItem("Settings", "Centre horizontally")->trigger();
    EXPECT_EQ(Steps(), steps + 1);
    const InkBox box = InkOf(c.row);
    EXPECT_EQ(box.x, CentredStart(box.width, kUserbarWidth)) << "in the middle either way";
    EXPECT_EQ(box.y, before.y);
    EXPECT_EQ(LayerAt(c.row).PosY, 8);
    EXPECT_EQ(PositionXSpin()->value(), LayerAt(c.row).PosX);
    if (c.fields) {
      EXPECT_EQ(TextAt(c.row).Align, kAlignCentre);
      EXPECT_EQ(LayerAt(c.row).PosX, kUserbarWidth / 2);
      EXPECT_EQ(box.x + (box.width + 1) / 2, LayerAt(c.row).PosX) << "centred on its position";
    } else {
      EXPECT_EQ(TextAt(c.row).Align, kAlignLeft);
      EXPECT_EQ(LayerAt(c.row).PosX, 5 + box.x - before.x);
    }
    // Top to bottom, it centres as any layer and keeps its alignment.
    const int align = TextAt(c.row).Align;
    MenuItem("Settings", "Centre vertically")->trigger();
    EXPECT_EQ(InkOf(c.row).y, (kUserbarHeight - before.height) / 2);
    EXPECT_EQ(TextAt(c.row).Align, align);
    ActivateWindow();
    Undo();
    Undo();
    EXPECT_EQ(TextAt(c.row).Align, kAlignLeft);
    EXPECT_EQ(LayerAt(c.row).PosX, 5);
    EXPECT_EQ(InkOf(c.row), before);
  }
}

// A bar pixel that the layer on `row` paints itself, where a press picks it.
QPoint PaintedPixel(const Project& project, LayerId id) {
  const InkBox box = LayerInkBox(project, id);
  const LayerHitMap hits(project);
  for (int y = box.y; y < box.y + box.height; ++y)
    for (int x = box.x; x < box.x + box.width; ++x)
      if (hits.at(x, y) == id) return {x, y};
  ADD_FAILURE() << "the layer paints no pixel of the bar";
  return {};
}

// Dragging a centred text moves its PosX, the middle of what it draws, by
// whole pixels as with any layer; near the bar's middle it snaps there.
TEST_F(TextStyleTest, DraggingACentredTextMovesItsMiddleAndSnapsToTheBarsMiddle) {
  Select(1);
  TextAt(1).Align = kAlignCentre;
  LayerAt(1).PosX = 60;
  window->RenderUserbar();
  const LayerId id = LayerAt(1).Id;
  const InkBox box = InkOf(1);
  ASSERT_FALSE(box.empty());
  ActivateWindow();
  DragAlong(PreviewView(), PreviewPointOf(PaintedPixel(window->project(), id)), {{30, 0}, {0, 1}}, Qt::AltModifier);
  EXPECT_EQ(LayerAt(1).PosX, 90);
  EXPECT_EQ(LayerAt(1).PosY, 4);
  EXPECT_EQ(TextAt(1).Align, kAlignCentre);
  EXPECT_EQ(InkOf(1), (InkBox{box.x + 30, box.y + 1, box.width, box.height}));
  EXPECT_EQ(InkOf(1).x + (box.width + 1) / 2, 90) << "centred on its position";

  // One pixel right of the middle, and a row above: it snaps to both.
  const InkBox moved = InkOf(1);
  const QPoint towardsMiddle(CentredStart(box.width, kUserbarWidth) + 1 - moved.x,
                             CentredStart(box.height, kUserbarHeight) - 1 - moved.y);
  const int steps = Steps();
  DragAlong(PreviewView(), PreviewPointOf(PaintedPixel(window->project(), id)), {towardsMiddle});
  EXPECT_EQ(LayerAt(1).PosX, kUserbarWidth / 2);
  EXPECT_EQ(InkOf(1).x, CentredStart(box.width, kUserbarWidth));
  EXPECT_EQ(InkOf(1).y, CentredStart(box.height, kUserbarHeight));
  EXPECT_EQ(Steps(), steps + 1);
}

}  // namespace
}  // namespace tsw::test
