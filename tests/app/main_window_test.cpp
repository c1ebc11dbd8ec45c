/*
 * Checks the main window as it first appears and the choice of project to open at program start.
 * The window tests read the fixture's widgets and compare them with the effect catalogues, with a
 * default project rendered separately, or with fixed values and coordinates. Preview pixels are
 * compared both in the stored picture and as the widget paints them. The command-line test needs
 * no window.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>

#include "app/editor_startup.h"
#include "editor_fixture.h"
#include "render/compositor.h"

namespace tsw::test {
namespace {

TEST_F(EditorTest, StartsAsANewProject) {
  EXPECT_EQ(window->windowTitle(), "Tandrel Stripewright v2.1");
  EXPECT_EQ(window->size(), QSize(415, 435));
  EXPECT_EQ(window->minimumSize(), window->maximumSize());  // no resizing
  EXPECT_EQ(SettingsPanel()->currentIndex(), 0);
  EXPECT_EQ(SettingsPanel()->tabText(2), "Layers");
  for (const auto& row : EffectRows()) {
    EXPECT_TRUE(row.check->isChecked());
    EXPECT_EQ(row.combo->currentIndex(), 0);
    EXPECT_TRUE(row.colorButton->isEnabled());
  }
  EXPECT_EQ(EffectRows()[1].transparencyBar->value(), 150);
  EXPECT_EQ(ColorFields()[1]->text(), "140");
  EXPECT_EQ(ColorBars()[3]->value(), 200);
  EXPECT_EQ(LayerScaleBar()->value(), 100);
  EXPECT_EQ(LayerList()->columnCount(), 2);
  EXPECT_EQ(LayerList()->headerItem()->text(1), "Type");
  EXPECT_EQ(PositionLabel()->text(), "Current position: 0,0");

  // The preview shows the userbar over the checkerboard, as the core renders it.
  Project fresh;
  // RenderUserbar takes the catalogues along with the project, so the comparison holds only with
  // the window's own.
  EffectCatalogs catalogs = window->environment().catalogs;
  RenderTargets expected;
  RenderUserbar(fresh, catalogs, expected);
  EXPECT_EQ(window->renderTargets().preview, expected.preview);
  const QImage shown = PreviewView()->pixmap().toImage();
  EXPECT_EQ(shown.size(), QSize(400, 35));
  // The bar's top-left pixel lands at (25, 9) of the preview; what lies above and to the left of
  // it is checkerboard.
  EXPECT_EQ(shown.pixelColor(25, 9), QColor(expected.userbar.at(0, 0).r, expected.userbar.at(0, 0).g,
                                          expected.userbar.at(0, 0).b));
}

// A layer dialog disables the main window; its preview must not turn grey.
TEST_F(EditorTest, ThePreviewShowsTheTruePixelsWhileTheWindowIsDisabled) {
  window->setEnabled(false);
  // Grabbed while the window is disabled, since Qt by default paints a label's pixmap greyed in
  // that state. The image keeps the pixels, so the window can be enabled again before they are
  // compared.
  const QImage shown = PreviewView()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  window->setEnabled(true);
  const Image& preview = window->renderTargets().preview;
  // The view may be larger than its picture (401 against 400 wide) but not smaller, or pixel()
  // below would read outside the grabbed image.
  ASSERT_GE(shown.width(), preview.width);
  ASSERT_GE(shown.height(), preview.height);
  // Counted, so that a wrong preview gives one failure and not up to 400 x 35 = 14000.
  int differing = 0;
  for (int y = 0; y < preview.height; ++y)
    for (int x = 0; x < preview.width; ++x) {
      const Pixel p = preview.at(x, y);
      if (shown.pixel(x, y) != qRgb(p.r, p.g, p.b)) ++differing;
    }
  EXPECT_EQ(differing, 0);
}

TEST_F(EditorTest, EffectListsFollowTheCatalogs) {
  const auto& catalogs = window->environment().catalogs;
  const QComboBox* glows = EffectRows()[0].combo;
  const auto& glowCatalog = catalogs.of(EffectKind::InnerGlow);
  ASSERT_EQ(glows->count(), static_cast<int>(glowCatalog.size()));
  EXPECT_EQ(glows->itemText(0).toStdString(), glowCatalog.back().Name);  // reversed
  // Row 0 is the last catalogue entry, so the row number does not identify an effect; the item
  // data carries its EntryId.
  EXPECT_EQ(glows->itemData(0).toInt(), glowCatalog.back().EntryId);
  const QComboBox* scanlines = EffectRows()[1].combo;
  EXPECT_EQ(scanlines->itemText(0).toStdString(), catalogs.of(EffectKind::Scanlines).front().Name);
}

TEST_F(EditorTest, ControlsSitWhereTheLayoutPutsThem) {
  struct Place {
    const char* name;
    QRect rect;
  };
  // geometry() is relative to the parent widget, so controls on a settings page are measured from
  // that page and not from the window.
  const Place places[] = {
      {"SettingsPanel", {5, 5, 405, 365}},       {"PreviewFrame", {5, 374, 405, 37}},
      {"PreviewView", {7, 375, 401, 35}},        {"GlowCheck", {12, 13, 375, 15}},
      {"ScanlineCombo", {12, 133, 285, 20}},     {"HighlightFlipHorizButton", {362, 231, 25, 25}},
      {"BorderColorButton", {362, 308, 25, 25}}, {"SecondBlueBar", {353, 83, 20, 210}},
      {"FirstGreenField", {88, 298, 30, 20}},    {"LayerList", {13, 13, 375, 130}},
      {"MoveUpButton", {158, 248, 25, 25}},      {"PositionYSpin", {308, 273, 80, 20}},
      {"BackgroundButton", {363, 303, 25, 25}},
  };
  for (const Place& p : places) {
    const QWidget* w = window->findChild<QWidget*>(p.name);
    ASSERT_NE(w, nullptr) << p.name;
    EXPECT_EQ(w->geometry(), p.rect) << p.name;
  }
  EXPECT_EQ(window->findChild<QWidget*>("GlowColorButton")->toolTip(), "Choose color");
  // The top row is drawn first: the up arrow sends a layer back, the down
  // arrow brings it forward, and their tooltips say so.
  EXPECT_EQ(window->findChild<QWidget*>("ForegroundButton")->toolTip(), "Send layer to the background");
  EXPECT_EQ(window->findChild<QWidget*>("BackgroundButton")->toolTip(), "Send layer to the foreground");
}

TEST(CommandLine, OnlyASingleNonBlankArgumentOpens) {
  EXPECT_EQ(ProjectToOpenAtStart({}, "/start"), std::nullopt);
  EXPECT_EQ(ProjectToOpenAtStart({"a.tsw", "b.tsw"}, "/start"), std::nullopt);
  EXPECT_EQ(ProjectToOpenAtStart({"   "}, "/start"), std::nullopt);
  // The blanks are trimmed, and an absolute path is returned without the start folder in front.
  EXPECT_EQ(ProjectToOpenAtStart({"  /bars/x.tsw "}, "/start"), "/bars/x.tsw");
  // Relative: the start folder when the file is there, else left to the program's folder.
  EXPECT_EQ(ProjectToOpenAtStart({"nowhere.tsw"}, "/start"), "nowhere.tsw");
  EXPECT_EQ(ProjectToOpenAtStart({"classic.tsw"}, TSW_EXAMPLES_DIR), std::string(TSW_EXAMPLES_DIR) + "/classic.tsw");
}

}  // namespace
}  // namespace tsw::test
