// The page "Animation": turning animation on plays the preview, the shine
// and a layer's motion come from its controls, every edit is one step of
// the history, and Save animated userbar writes every frame.
#include <QMetaObject>

#include <cmath>
#include <QTimer>

#include "bar_gestures.h"
#include "image/codecs/image_decode.h"
#include "layer_fixture.h"
#include "render/animation_frames.h"

namespace tsw::test {
namespace {

class AnimationPageTest : public LayerEditorTest {
 protected:
  void SetUp() override {
    LayerEditorTest::SetUp();
    PlainBackground();
    SettingsPanel()->setCurrentIndex(2);
    AddLogo();
    SettingsPanel()->setCurrentIndex(3);
    ActivateWindow();
  }
  void Keys(const char* keys) { QTest::keySequence(window.get(), QKeySequence(keys)); }

  QCheckBox* AnimateCheck() const { return Named<QCheckBox>("AnimateCheck"); }
  QSpinBox* FramesSpin() const { return Named<QSpinBox>("FramesSpin"); }
  QCheckBox* ShineCheck() const { return Named<QCheckBox>("ShineCheck"); }
  QComboBox* MarqueeCombo() const { return Named<QComboBox>("MarqueeCombo"); }
  QSpinBox* BlinkToSpin() const { return Named<QSpinBox>("BlinkToSpin"); }
  QTimer* Player() const { return window->findChild<QTimer*>("PreviewPlayer"); }
  static void Click(QWidget* control) { QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(6, 7)); }
  // The player's next step, without waiting for its timer.
  void Step() { QMetaObject::invokeMethod(Player(), "timeout", Qt::DirectConnection); }
  QImage ShownUserbar() const { return PreviewView()->pixmap().toImage().copy(25, 9, 350, 19); }
  int LogoLeftOnRow(int y) const {
    const QImage shown = ShownUserbar();
    for (int x = 0; x < shown.width(); ++x)
      if (shown.pixel(x, y) == qRgb(kLogoColor.r, kLogoColor.g, kLogoColor.b)) return x;
    return -1;
  }
};

TEST_F(AnimationPageTest, TheFourthPageTurnsAnimationOnAndThePreviewPlays) {
  EXPECT_EQ(SettingsPanel()->count(), 4);
  EXPECT_EQ(SettingsPanel()->tabText(3), "Animation");
  EXPECT_FALSE(FramesSpin()->isEnabled());
  ASSERT_NE(Player(), nullptr);
  EXPECT_FALSE(Player()->isActive());
  const int steps = window->history().steps();

  Click(AnimateCheck());
  EXPECT_EQ(window->project().Animation.Frames, kDefaultAnimationFrames);
  EXPECT_TRUE(FramesSpin()->isEnabled());
  EXPECT_TRUE(Player()->isActive());
  EXPECT_EQ(Player()->interval(), window->project().Animation.FrameDelay);
  EXPECT_EQ(window->history().steps(), steps + 1);

  // The shine crosses the preview frame by frame.
  Click(ShineCheck());
  EXPECT_EQ(window->project().Animation.Shine, 1);
  const QImage first = ShownUserbar();
  std::vector<QImage> shown;
  for (int i = 0; i < kDefaultAnimationFrames; ++i) {
    Step();
    shown.push_back(ShownUserbar());
  }
  EXPECT_EQ(window->shownFrame(), 0);
  EXPECT_EQ(shown.back(), first) << "round again at frame 0";
  EXPECT_NE(shown[5], first);
  EXPECT_NE(shown[5], shown[6]);

  // Undo takes the shine, then the animation away, and the preview stops.
  Keys("Ctrl+Z");
  EXPECT_EQ(window->project().Animation.Shine, 0);
  EXPECT_FALSE(ShineCheck()->isChecked());
  Keys("Ctrl+Z");
  EXPECT_FALSE(window->project().Animation.animated());
  EXPECT_FALSE(AnimateCheck()->isChecked());
  EXPECT_FALSE(Player()->isActive());
  EXPECT_EQ(window->shownFrame(), 0);
}

TEST_F(AnimationPageTest, ALayersMarqueeAndBlinkComeFromThePageAndADragWorksOnThePlayingPreview) {
  Click(AnimateCheck());
  Player()->stop();  // stepped by hand below
  ASSERT_EQ(Named<QComboBox>("MotionLayerCombo")->currentText(), "Logo");
  MarqueeCombo()->setCurrentIndex(1);
  emit MarqueeCombo()->activated(1);
  EXPECT_EQ(LayerAt(0).Motion.Marquee, static_cast<int>(MarqueeDirection::Left));
  EXPECT_EQ(LogoLeftOnRow(3), 5);

  // On frame 2 of 12 the logo has moved 58 pixels to the left: it shows
  // wrapped round at the right end, and a press there takes it.
  Step();
  Step();
  ASSERT_EQ(window->shownFrame(), 2);
  EXPECT_EQ(LogoLeftOnRow(3), 5 - 58 + 350);
  const int steps = window->history().steps();
  // Alt: no snapping to the centre line.
  DragAlong(PreviewView(), PreviewPointOf({5 - 58 + 350 + 1, 4}), SevenRightTwoDown(1), Qt::AltModifier);
  EXPECT_EQ(SettingsPanel()->currentIndex(), 3) << "the animation page stays in front";
  EXPECT_EQ(QPoint(LayerAt(0).PosX, LayerAt(0).PosY), QPoint(12, 5));
  EXPECT_EQ(window->history().steps(), steps + 1);
  EXPECT_EQ(window->shownFrame(), 2);
  EXPECT_EQ(LogoLeftOnRow(5), 12 - 58 + 350) << "the playing preview shows the move";

  // Shown on the first half only.
  BlinkToSpin()->setValue(50);
  EXPECT_EQ(LayerAt(0).Motion.BlinkTo, 50);
  for (int i = 0; i < 4; ++i) Step();
  ASSERT_EQ(window->shownFrame(), 6);
  EXPECT_EQ(LogoLeftOnRow(5), -1);
  Keys("Ctrl+Z");
  EXPECT_EQ(LayerAt(0).Motion.BlinkTo, 100);
  EXPECT_EQ(BlinkToSpin()->value(), 100);
}

TEST_F(AnimationPageTest, SaveAnimatedUserbarWritesEveryFrame) {
  // A still userbar has nothing to animate: the command says so.
  ui.asked.clear();
  window->ExportAnimation();
  ASSERT_EQ(ui.asked.size(), 1u);
  EXPECT_EQ(ui.asked[0].kind, "message");
  EXPECT_EQ(ui.asked[0].title, "Save animated userbar");

  Click(AnimateCheck());
  Click(ShineCheck());
  FramesSpin()->setValue(6);
  ScratchFolder target;
  struct Case {
    const char* typed;
    int filter;
    const char* written;
    std::string_view magic;
  };
  for (const Case& c : {Case{"shine", 0, "shine.gif", "GIF89a"}, Case{"shine.PNG", 1, "shine.PNG", "\x89PNG"}}) {
    SCOPED_TRACE(c.typed);
    ui.asked.clear();
    ui.files = {{target / c.typed, c.filter}};
    Keys("Ctrl+Shift+E");
    ASSERT_EQ(ui.asked.size(), 2u);
    EXPECT_EQ(ui.asked[0].text, "Animated GIF (*.gif)|*.gif|Animated PNG (*.png)|*.png");
    EXPECT_EQ(ui.asked[1].text, "The image was saved successfully.");
    const auto bytes = ReadFileBytes(target / c.written);
    ASSERT_GE(bytes.size(), c.magic.size());
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + static_cast<long>(c.magic.size())), c.magic);
  }
  // The GIF plays the editor's frames: the gradient and the shine hold more
  // colours than a palette, so they come close (40 dB).
  const AnimatedImageLoadResult gif = LoadAnimatedImageFile(target / "shine.gif");
  ASSERT_EQ(gif.frames.size(), 6u) << gif.message;
  Player()->stop();
  for (int frame = 0; frame < 6; ++frame) {
    const QImage shown = ShownUserbar();
    double squares = 0;
    for (int y = 0; y < 19; ++y)
      for (int x = 0; x < 350; ++x) {
        const Pixel p = gif.frames[static_cast<std::size_t>(frame)].at(x, y);
        const QRgb q = shown.pixel(x, y);
        for (const int d : {p.r - qRed(q), p.g - qGreen(q), p.b - qBlue(q)}) squares += d * d;
      }
    const double mse = squares / (350.0 * 19 * 3);
    EXPECT_TRUE(mse == 0 || 10 * std::log10(255.0 * 255.0 / mse) >= 40) << "frame " << frame << ": " << mse;
    Step();
  }
}

}  // namespace
}  // namespace tsw::test
