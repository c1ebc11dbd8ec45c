// Page "General": the effect rows and the border, driven by mouse and keys.
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>

#include "editor_fixture.h"

namespace tsw::test {
namespace {

// Drives the page on the project the window starts with, no sample being opened. The tests compare
// three things around each action: the stored setting, the rendered pixels and the render count,
// which shows that an action draws exactly once or not at all.
class GeneralPageTest : public EditorTest {
 protected:
  // Refers to the live picture, which the next render changes; a test that needs the earlier
  // pixels copies them into an Image first.
  const Image& Userbar() const { return window->renderTargets().userbar; }
  // A click on the check box itself, not on the empty end of its wide label.
  static void ClickCheck(QCheckBox* check) { QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(6, check->height() / 2)); }
  // The check box is left out because it must stay usable while the rest of its row is disabled.
  static std::vector<QWidget*> RowControls(const EffectRow& row) {
    return {row.combo, row.colorButton, row.flipVertButton, row.flipHorizButton, row.transparencyBar};
  }
};

TEST_F(GeneralPageTest, AnEffectTickedOffDisablesItsRowAndLeavesTheUserbarAtOnce) {
  const char* names[] = {"inner glow", "scanlines", "highlight"};
  for (EffectKind kind : kEffectKinds) {
    // The kind's number serves as index, so the order of EffectKind has to match the order of the
    // rows: inner glow, scanlines, highlight.
    const EffectRow row = EffectRows()[static_cast<std::size_t>(kind)];
    SCOPED_TRACE(names[static_cast<int>(kind)]);
    const Image before = Userbar();
    const int renders = window->renderCount();

    ClickCheck(row.check);
    EXPECT_FALSE(row.check->isChecked());
    for (QWidget* w : RowControls(row)) EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    // Exactly one more render, and already done when the click returns; a control that triggers
    // two would fail here.
    EXPECT_EQ(window->renderCount(), renders + 1);
    EXPECT_NE(Userbar(), before);
    EXPECT_EQ(window->project().effect(kind).Enabled, 0);

    ClickCheck(row.check);
    EXPECT_TRUE(row.check->isChecked());
    for (QWidget* w : RowControls(row)) EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_EQ(window->renderCount(), renders + 2);
    // Equal pixels show that the row's settings survived being switched off.
    EXPECT_EQ(Userbar(), before);
  }
}

TEST_F(GeneralPageTest, BorderCheckEnablesItsColourButtonAndRenders) {
  const Image before = Userbar();
  // The border has one dependent control, its colour button, and like the effects it must come
  // back with the same pixels.
  ClickCheck(BorderCheck());
  EXPECT_FALSE(BorderColorButton()->isEnabled());
  EXPECT_NE(Userbar(), before);
  ClickCheck(BorderCheck());
  EXPECT_TRUE(BorderColorButton()->isEnabled());
  EXPECT_EQ(Userbar(), before);
}

// Every colour button: the chooser opens at the current colour, a chosen
// colour is kept and drawn, a cancelled chooser changes and draws nothing.
TEST_F(GeneralPageTest, ColourButtonsStartAtTheCurrentColourAndApplyTheChoice) {
  struct Case {
    const char* name;
    QPushButton* button;
    RgbColor* color;
    RgbColor initial;
  };
  // The table below keeps pointers into this project, so the loop reads each colour where the
  // editor stores it.
  Project& p = window->project();
  const Case cases[] = {
      {"glow", EffectRows()[0].colorButton, &p.effect(EffectKind::InnerGlow).Color, kWhite},
      {"scanlines", EffectRows()[1].colorButton, &p.effect(EffectKind::Scanlines).Color, kWhite},
      {"highlight", EffectRows()[2].colorButton, &p.effect(EffectKind::Highlight).Color, kWhite},
      {"border", BorderColorButton(), &p.BordersColor, MakeRgb(0, 100, 0)},
  };
  const RgbColor chosen = MakeRgb(200, 30, 90);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui.asked.clear();
    const Image before = Userbar();
    const int renders = window->renderCount();

    // Answers are queued before the click, because the chooser is asked and answered while the
    // click is being handled.
    ui.colors.push_back(std::nullopt);  // cancel
    QTest::mouseClick(c.button, Qt::LeftButton);
    ASSERT_EQ(ui.asked.size(), 1u);
    EXPECT_EQ(ui.last().kind, "color");
    EXPECT_EQ(ui.last().color, c.initial);
    EXPECT_EQ(*c.color, c.initial);
    // Cancelling must not even redraw the same picture.
    EXPECT_EQ(window->renderCount(), renders);

    ui.colors.push_back(chosen);
    QTest::mouseClick(c.button, Qt::LeftButton);
    EXPECT_EQ(*c.color, chosen);
    EXPECT_EQ(window->renderCount(), renders + 1);
    EXPECT_NE(Userbar(), before);

    QTest::mouseClick(c.button, Qt::LeftButton);  // the next chooser starts at the new colour
    // The three requests are the cancelled one, the one answered with the new colour, and this
    // last one, of which only the starting colour matters.
    ASSERT_EQ(ui.asked.size(), 3u);
    EXPECT_EQ(ui.last().color, chosen);
  }
}

TEST_F(GeneralPageTest, FlippingTwiceBringsTheOverlayBackToItsFirstOrientation) {
  // The highlight's first entry, a shine on the upper half, is not symmetric top to bottom.
  const EffectRow row = EffectRows()[static_cast<std::size_t>(EffectKind::Highlight)];
  const EffectSlot& slot = window->project().effect(EffectKind::Highlight);
  // A flip mirrors the catalog's own image in place, so this reference sees the change while the
  // copy below keeps the first orientation.
  const Image& overlay = window->environment().catalogs.of(EffectKind::Highlight).front().image;
  const Image original = overlay;
  const Image userbar = Userbar();
  const int renders = window->renderCount();

  QTest::mouseClick(row.flipVertButton, Qt::LeftButton);
  EXPECT_EQ(window->renderCount(), renders + 1);
  EXPECT_EQ(slot.FlippedVert, 1);
  // Guards the comparison that follows: if the image were symmetric, mirrored would equal the
  // original and prove nothing.
  ASSERT_NE(overlay, original);
  Image mirrored = original;
  MirrorTopBottom(mirrored);
  EXPECT_EQ(overlay, mirrored);
  EXPECT_NE(Userbar(), userbar);

  QTest::mouseClick(row.flipVertButton, Qt::LeftButton);
  EXPECT_EQ(window->renderCount(), renders + 2);
  EXPECT_EQ(slot.FlippedVert, 0);
  // The other direction's flag must stay untouched by vertical flips.
  EXPECT_EQ(slot.FlippedHoriz, 0);
  EXPECT_EQ(overlay, original);
  EXPECT_EQ(Userbar(), userbar);
}

TEST_F(GeneralPageTest, FlippingHorizontallyMirrorsTheChosenEntryLeftToRight) {
  // This list runs opposite to the highlight's, whose first row is the first catalog entry;
  // flipping must reach the entry shown, not the one with the same number.
  const EffectRow row = EffectRows()[static_cast<std::size_t>(EffectKind::InnerGlow)];
  const EffectSlot& slot = window->project().effect(EffectKind::InnerGlow);
  // Row 0 of the glow list is the catalog's last entry.
  const Image& overlay = window->environment().catalogs.of(EffectKind::InnerGlow).back().image;
  const Image original = overlay;

  QTest::mouseClick(row.flipHorizButton, Qt::LeftButton);
  Image mirrored = original;
  MirrorLeftRight(mirrored);
  EXPECT_EQ(overlay, mirrored);
  EXPECT_EQ(slot.FlippedHoriz, 1);
  EXPECT_EQ(slot.FlippedVert, 0);
  QTest::mouseClick(row.flipHorizButton, Qt::LeftButton);
  EXPECT_EQ(overlay, original);
  EXPECT_EQ(slot.FlippedHoriz, 0);
}

TEST_F(GeneralPageTest, ATransparencyStepByKeyRendersAtOnce) {
  struct Case {
    Qt::Key key;
    int step;
  };
  // Each step counts from the value the previous key left: starting at v, the bar goes to v+1,
  // then v+11, then v+10.
  const Case cases[] = {{Qt::Key_Right, 1}, {Qt::Key_PageUp, 10}, {Qt::Key_Left, -1}};
  QSlider* bar = EffectRows()[static_cast<std::size_t>(EffectKind::Scanlines)].transparencyBar;
  bar->setFocus();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    const int value = bar->value();
    const int renders = window->renderCount();
    // The slider needs no release or second event: one key press changes the value, stores it and
    // renders once.
    QTest::keyClick(bar, c.key);
    EXPECT_EQ(bar->value(), value + c.step);
    EXPECT_EQ(window->renderCount(), renders + 1);
    EXPECT_EQ(window->project().effect(EffectKind::Scanlines).Transparency, value + c.step);
  }
  // A clearly visible change shows in the pixels.
  const Image before = Userbar();
  // End jumps to the maximum. The single steps above do not check pixels, since so small a change
  // might not be visible in them.
  QTest::keyClick(bar, Qt::Key_End);
  EXPECT_EQ(bar->value(), 255);
  EXPECT_NE(Userbar(), before);
}

TEST_F(GeneralPageTest, ChoosingAnotherEntryRenders) {
  QComboBox* combo = EffectRows()[static_cast<std::size_t>(EffectKind::Scanlines)].combo;
  const Image before = Userbar();
  const int renders = window->renderCount();
  combo->setFocus();
  // With the list closed, Down selects the next row at once, from 0 to 1. For scanlines the stored
  // index equals the row.
  QTest::keyClick(combo, Qt::Key_Down);
  EXPECT_EQ(combo->currentIndex(), 1);
  EXPECT_EQ(window->renderCount(), renders + 1);
  EXPECT_EQ(window->project().effect(EffectKind::Scanlines).EntryIndex, 1);
  EXPECT_NE(Userbar(), before);
}

}  // namespace
}  // namespace tsw::test
