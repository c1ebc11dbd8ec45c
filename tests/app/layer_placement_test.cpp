// Placing layers with the mouse and the arrow keys in the preview and in the
// magnifier.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include "app/magnifier_window.h"
#include "bar_gestures.h"
#include "layer_fixture.h"

namespace tsw::test {
namespace {

// A 6 x 4 logo and a 3 x 3 badge over its top-left corner, both at (5, 3),
// on a plain background, with the General page in front.
class LayerPlacement : public LayerEditorTest {
 protected:
  void SetUp() override {
    LayerEditorTest::SetUp();
    PlainBackground();
    SettingsPanel()->setCurrentIndex(2);
    AddLogo();
    AddBadge();
    SettingsPanel()->setCurrentIndex(0);
    ActivateWindow();
  }

  QLabel* Preview() const { return PreviewView(); }
  const LayerBase& Logo() { return LayerAt(0); }
  QPoint LogoPosition() { return {Logo().PosX, Logo().PosY}; }
  const Image& Userbar() const { return window->renderTargets().userbar; }
  // A move of the mouse with no button held, as when it passes over.
  static void Hover(QWidget* view, QPoint at) {
    QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
  }
};

TEST_F(LayerPlacement, DraggingSevenRightAndTwoDownEqualsTheMoveButtons) {
  const Image before = Userbar();
  const int steps = window->history().steps();
  // (9, 5) is the logo's own: the badge covers 5..7 x 3..5. Alt keeps the
  // logo off the centre line, two rows below where it ends.
  DragAlong(Preview(), PreviewPointOf({9, 5}), SevenRightTwoDown(1), Qt::AltModifier);
  // The press selected the logo as a click on its row would.
  EXPECT_EQ(SettingsPanel()->currentIndex(), 2);
  EXPECT_EQ(SelectedRow(), 0);
  EXPECT_EQ(LogoPosition(), QPoint(12, 5));
  EXPECT_EQ(PositionXSpin()->value(), 12);
  EXPECT_EQ(PositionYSpin()->value(), 5);
  EXPECT_EQ(Userbar().at(12, 5), kLogoColor);
  EXPECT_NE(Userbar().at(8, 3), kLogoColor);  // left bare
  const Image dragged = Userbar();
  const Project afterDrag = window->project();
  // The whole drag is one step of the history.
  EXPECT_EQ(window->history().steps(), steps + 1);
  QTest::keySequence(window.get(), QKeySequence("Ctrl+Z"));
  EXPECT_EQ(LogoPosition(), QPoint(5, 3));
  EXPECT_EQ(Userbar(), before);

  Select(0);
  for (int i = 0; i < 7; ++i) QTest::mouseClick(MoveRightButton(), Qt::LeftButton);
  for (int i = 0; i < 2; ++i) QTest::mouseClick(MoveDownButton(), Qt::LeftButton);
  EXPECT_EQ(Userbar(), dragged);
  EXPECT_EQ(window->project().ImageLayers, afterDrag.ImageLayers);
  EXPECT_EQ(window->project().LayerOrder, afterDrag.LayerOrder);
}

TEST_F(LayerPlacement, ADragSnapsToTheCentreLinesWithinTwoPixelsUnlessAltIsHeld) {
  // Centred, the 6 x 4 logo sits at 172, 7. From (9, 5), the logo's own
  // pixel, a drag of (dx, dy) would put it at 5 + dx, 3 + dy.
  const struct {
    QPoint drag;
    Qt::KeyboardModifiers keys;
    QPoint lands;
  } cases[] = {
      {{165, 3}, {}, {172, 7}},                  // 2 and 1 away: both snap
      {{169, 6}, {}, {172, 7}},                  // 2 away on both sides
      {{164, 5}, {}, {169, 7}},                  // 3 away across: only the row snaps
      {{167, 1}, {}, {172, 4}},                  // 3 away down: only the column snaps
      {{165, 3}, Qt::AltModifier, {170, 6}},     // Alt: where the mouse puts it
      {{40, 0}, {}, {45, 3}},                    // far from both
  };
  for (const auto& c : cases) {
    LayerAt(0).PosX = 5;
    LayerAt(0).PosY = 3;
    window->RenderUserbar();
    const int steps = window->history().steps();
    DragAlong(Preview(), PreviewPointOf({9, 5}), {c.drag}, c.keys);
    EXPECT_EQ(LogoPosition(), c.lands) << c.drag.x() << ", " << c.drag.y();
    EXPECT_EQ(window->history().steps(), steps + 1);
  }
  // The arrow keys move by whole steps, never snapping: off the centre and
  // back on it.
  QTest::keyClick(Preview(), Qt::Key_Left);
  EXPECT_EQ(LogoPosition(), QPoint(44, 3));
  DragAlong(Preview(), PreviewPointOf({48, 4}), {{126, 3}});  // 2 and 1 away
  ASSERT_EQ(LogoPosition(), QPoint(172, 7));
  for (const Qt::Key key : {Qt::Key_Right, Qt::Key_Down}) QTest::keyClick(Preview(), key);
  EXPECT_EQ(LogoPosition(), QPoint(173, 8));
}

TEST_F(LayerPlacement, PressingPicksTheTopmostLayerThatShowsThere) {
  QTest::mouseClick(Preview(), Qt::LeftButton, {}, PreviewPointOf({6, 4}));  // the badge, over the logo
  EXPECT_EQ(SelectedRow(), 1);
  QTest::mouseClick(Preview(), Qt::LeftButton, {}, PreviewPointOf({10, 6}));
  EXPECT_EQ(SelectedRow(), 0);
  // On bare background, on the checkerboard around the bar: nothing is
  // picked, and dragging from there moves nothing.
  for (const QPoint bare : {PreviewPointOf({100, 10}), QPoint(3, 3)}) {
    DragAlong(Preview(), bare, SevenRightTwoDown(1));
    EXPECT_EQ(SelectedRow(), 0);
    EXPECT_EQ(LogoPosition(), QPoint(5, 3));
  }
}

TEST_F(LayerPlacement, ArrowKeysMoveTheSelectedLayerWhileThePreviewHasTheFocus) {
  QTest::mouseClick(Preview(), Qt::LeftButton, {}, PreviewPointOf({10, 6}));
  ASSERT_TRUE(Preview()->hasFocus());
  QTest::keyClick(Preview(), Qt::Key_Right);
  QTest::keyClick(Preview(), Qt::Key_Down, Qt::ShiftModifier);
  QTest::keyClick(Preview(), Qt::Key_Left, Qt::ShiftModifier);
  QTest::keyClick(Preview(), Qt::Key_Up);
  EXPECT_EQ(LogoPosition(), QPoint(5 + 1 - 10, 3 + 10 - 1));
  EXPECT_EQ(PositionXSpin()->value(), -4);
  // Elsewhere the keys are that control's own.
  LayerNameField()->setFocus();
  QTest::keyClick(LayerNameField(), Qt::Key_Left);
  EXPECT_EQ(LogoPosition(), QPoint(-4, 12));
}

TEST_F(LayerPlacement, TheCursorShowsTheMoveShapeOverALayer) {
  Hover(Preview(), PreviewPointOf({10, 6}));
  EXPECT_TRUE(Preview()->testAttribute(Qt::WA_SetCursor));
  EXPECT_EQ(Preview()->cursor().shape(), Qt::SizeAllCursor);
  Hover(Preview(), PreviewPointOf({100, 6}));
  EXPECT_FALSE(Preview()->testAttribute(Qt::WA_SetCursor));
}

TEST_F(LayerPlacement, NothingMovesWhileADialogIsOpen) {
  const int steps = window->history().steps();
  QDialog dialog(window.get());
  QTimer::singleShot(0, [&] {
    DragAlong(Preview(), PreviewPointOf({10, 6}), SevenRightTwoDown(1));
    QTest::keyClick(Preview(), Qt::Key_Right);
    dialog.accept();
  });
  dialog.exec();
  EXPECT_EQ(LogoPosition(), QPoint(5, 3));
  EXPECT_EQ(SettingsPanel()->currentIndex(), 0);
  EXPECT_EQ(window->history().steps(), steps);
}

class Magnifier : public LayerPlacement {
 protected:
  MagnifierWindow* Window() const { return window->findChild<MagnifierWindow*>("MagnifierWindow"); }
  MagnifierView* View() const { return Window()->view(); }

  // Every bar pixel is a 4 x 4 block: its first row and column carry the
  // faint grid, the other nine pixels are the bar's own.
  void ExpectEnlarged(const Image& bar) {
    const QImage shown = View()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    constexpr int z = MagnifierView::kZoom;
    ASSERT_EQ(shown.size(), QSize(bar.width * z, bar.height * z));
    int wrong = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x) {
        const Pixel want = bar.at(x / z, y / z);
        const QColor got = shown.pixelColor(x, y);
        const int slack = x % z == 0 || y % z == 0 ? 24 : 0;
        if (std::abs(got.red() - want.r) > slack || std::abs(got.green() - want.g) > slack ||
            std::abs(got.blue() - want.b) > slack)
          ++wrong;
      }
    EXPECT_EQ(wrong, 0);
  }
};

TEST_F(Magnifier, F2ShowsTheUserbarEnlargedBesideTheWindowAndFollowsEveryRender) {
  window->move(0, 0);  // room below it on the small offscreen screen
  QTest::keySequence(window.get(), QKeySequence("F2"));
  ASSERT_NE(Window(), nullptr);
  ASSERT_TRUE(Window()->isVisible());
  EXPECT_FALSE(Window()->isModal());
  EXPECT_FALSE(Window()->frameGeometry().intersects(window->frameGeometry()));
  ExpectEnlarged(Userbar());

  QTest::mouseClick(BorderCheck(), Qt::LeftButton, {}, QPoint(6, 7));  // the border back on
  ExpectEnlarged(Userbar());

  // The pixel under the mouse.
  constexpr int z = MagnifierView::kZoom;
  const auto* status = Window()->findChild<QLabel*>("MagnifierStatus");
  Hover(View(), {9 * z + 2, 5 * z + 1});
  EXPECT_EQ(status->text(), "Pixel 9, 5    Red 200  Green 30  Blue 30");
  EXPECT_EQ(View()->cursor().shape(), Qt::SizeAllCursor);

  // F2 closes it again, from either window.
  QTest::keySequence(Window(), QKeySequence("F2"));
  EXPECT_FALSE(Window()->isVisible());
}

TEST_F(Magnifier, DraggingThereMovesLayersAsInThePreview) {
  window->ToggleMagnifier();
  constexpr int z = MagnifierView::kZoom;
  DragAlong(View(), {9 * z + 1, 5 * z + 3}, SevenRightTwoDown(z), Qt::AltModifier);  // no snapping
  EXPECT_EQ(LogoPosition(), QPoint(12, 5));
  EXPECT_EQ(SelectedRow(), 0);
  ExpectEnlarged(Userbar());
  // Moves smaller than one enlarged pixel move nothing.
  DragAlong(View(), {12 * z, 5 * z}, {{1, 1}, {1, 1}});
  EXPECT_EQ(LogoPosition(), QPoint(12, 5));
}

// Beside the main window wherever the screen has room, and never over it:
// a 1920 x 1080 screen, and the same at twice the scale (960 x 540).
TEST(MagnifierPlace, BesideTheMainWindowAndNeverOverIt) {
  const QRect big(0, 0, 1920, 1080), small(0, 0, 960, 540);
  const QSize mainSize(414, 400), outer(1432, 162);
  struct Case {
    QRect room;
    QPoint mainAt;
    const char* side;
    bool onScreen;
  };
  const Case cases[] = {
      {big, {0, 0}, "below", true},
      {big, {0, 680}, "above", true},
      {small, {0, 0}, "right", true},
      {small, {273, 70}, "right", true},
      {small, {546, 0}, "left", true},
      {QRect(0, 0, 700, 540), {200, 0}, "below", false},  // no side has room: partly off the screen
      {QRect(0, 0, 414, 400), {0, 0}, "below", false},
  };
  for (const Case& c : cases) {
    const QRect main(c.mainAt, mainSize);
    const QRect place = PlaceBeside(main, c.room, outer, 256, 8);
    SCOPED_TRACE(c.side);
    SCOPED_TRACE(QString("main %1,%2 on %3x%4 at %5,%6 %7x%8")
                     .arg(main.x()).arg(main.y()).arg(c.room.width()).arg(c.room.height())
                     .arg(place.x()).arg(place.y()).arg(place.width()).arg(place.height())
                     .toStdString());
    EXPECT_FALSE(place.intersects(main));
    EXPECT_EQ(c.room.contains(place), c.onScreen);
    EXPECT_EQ(place.height(), outer.height());
    EXPECT_GE(place.width(), 256);
    const std::string side = place.top() > main.bottom()   ? "below"
                             : place.bottom() < main.top() ? "above"
                             : place.left() > main.right() ? "right"
                                                           : "left";
    EXPECT_EQ(side, c.side);
  }
}

}  // namespace
}  // namespace tsw::test
