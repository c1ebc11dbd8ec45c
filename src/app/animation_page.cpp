/*
 * Builds the controls for a userbar's animation and carries values between them and a Project.
 * show() writes a project in with signals blocked, and applyTo() copies the animation settings
 * back out. A layer's motion goes another way: OnMotionControl() sends it with the layer's id
 * through motionChanged. The chosen layer is known only from the id in the layer list's current
 * row, so the list has to be filled before ShowMotion() and UpdateEnabled() run.
 */
#include "app/animation_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>

#include "ui/icon_set.h"
#include "ui/text_convert.h"

namespace tsw {
namespace {

QLabel* Caption(QWidget* parent, const QString& text, int x, int y, int w) {
  auto* label = new QLabel(text, parent);
  label->setGeometry(x, y, w, 20);
  return label;
}

// With keyboard tracking on, valueChanged comes with each keystroke, so the cycle text follows the
// typing. The spin box clamps a value outside low to high, also one set by show().
QSpinBox* Spin(QWidget* parent, const char* name, int x, int y, int w, int low, int high, const QString& suffix) {
  auto* spin = new QSpinBox(parent);
  spin->setObjectName(name);
  spin->setGeometry(x, y, w, 22);
  spin->setRange(low, high);
  spin->setSuffix(suffix);
  spin->setKeyboardTracking(true);
  return spin;
}

void Separator(QWidget* parent, int y) {
  auto* line = new QFrame(parent);
  line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
  line->setGeometry(12, y, 375, 10);
}

}  // namespace

// The signals are connected last, after ranges and items are set, because setting a range can
// already change a value and would run the handlers on a half-built page.
AnimationPage::AnimationPage(QWidget* parent) : QWidget(parent) {
  animateCheck_ = new QCheckBox(tr("Animate this userbar"), this);
  animateCheck_->setObjectName("AnimateCheck");
  animateCheck_->setGeometry(12, 13, 375, 15);
  auto* framesCaption = Caption(this, tr("Frames:"), 12, 36, 60);
  framesSpin_ = Spin(this, "FramesSpin", 75, 35, 60, kMinAnimationFrames, kMaxAnimationFrames, {});
  auto* delayCaption = Caption(this, tr("Each frame shows for:"), 150, 36, 140);
  delaySpin_ = Spin(this, "FrameDelaySpin", 292, 35, 95, kMinFrameDelay, kMaxFrameDelay, tr(" ms"));
  delaySpin_->setSingleStep(10);
  cycleLabel_ = Caption(this, {}, 12, 62, 375);
  cycleLabel_->setObjectName("CycleLabel");
  Separator(this, 85);

  shineCheck_ = new QCheckBox(tr("Shine sweep: a soft band of light crosses the bar"), this);
  shineCheck_->setObjectName("ShineCheck");
  shineCheck_->setGeometry(12, 103, 345, 15);
  shineColorButton_ = MakeIconButton(this, "ShineColorButton", 362, 98, kIconChooseColor, tr("Choose color"));
  auto* widthCaption = Caption(this, tr("Width:"), 12, 128, 60);
  shineWidthSpin_ = Spin(this, "ShineWidthSpin", 75, 127, 75, kMinShineWidth, kMaxShineWidth, tr(" px"));
  auto* transparencyCaption = Caption(this, tr("Transparency:"), 165, 128, 90);
  shineTransparencyBar_ = new QSlider(Qt::Horizontal, this);
  shineTransparencyBar_->setObjectName("ShineTransparencyBar");
  shineTransparencyBar_->setGeometry(257, 128, 130, 20);
  shineTransparencyBar_->setRange(0, 255);
  shineTransparencyBar_->setToolTip(tr("Set transparency"));
  Separator(this, 155);

  auto* layerCaption = Caption(this, tr("Layer:"), 12, 176, 60);
  layerCombo_ = new QComboBox(this);
  layerCombo_->setObjectName("MotionLayerCombo");
  layerCombo_->setGeometry(75, 175, 312, 22);
  auto* marqueeCaption = Caption(this, tr("Marquee:"), 12, 206, 60);
  marqueeCombo_ = new QComboBox(this);
  marqueeCombo_->setObjectName("MarqueeCombo");
  marqueeCombo_->setGeometry(75, 205, 312, 22);
  // Each row carries its direction as an int, by which ShowMotion() finds the row and
  // OnMotionControl() reads it back. The first row is also the fallback for an unknown direction.
  marqueeCombo_->addItem(tr("Stays in place"), static_cast<int>(MarqueeDirection::None));
  marqueeCombo_->addItem(tr("Scrolls to the left, round and round"), static_cast<int>(MarqueeDirection::Left));
  marqueeCombo_->addItem(tr("Scrolls to the right, round and round"), static_cast<int>(MarqueeDirection::Right));
  auto* blinkCaption = Caption(this, tr("Shows from"), 12, 236, 75);
  blinkFromSpin_ = Spin(this, "BlinkFromSpin", 90, 235, 70, 0, 100, tr(" %"));
  auto* blinkToCaption = Caption(this, tr("to"), 166, 236, 20);
  blinkToSpin_ = Spin(this, "BlinkToSpin", 188, 235, 70, 0, 100, tr(" %"));
  Caption(this, tr("of each cycle"), 264, 236, 123);
  auto* hint = new QLabel(tr("The layer blinks when it shows on part of the cycle only.\n"
                             "Save the animation with File, Save animated userbar (Ctrl+Shift+E)."),
                          this);
  hint->setObjectName("AnimationHint");
  hint->setGeometry(12, 270, 375, 40);
  hint->setWordWrap(true);

  // animateCheck_ is not in the list: disabled along with the rest, it could not be ticked again.
  animationControls_ = {framesCaption,       framesSpin_,           delayCaption,  delaySpin_,   cycleLabel_,
                        shineCheck_,         shineColorButton_,     widthCaption,  shineWidthSpin_,
                        transparencyCaption, shineTransparencyBar_, layerCaption,  layerCombo_,  marqueeCaption,
                        marqueeCombo_,       blinkCaption,          blinkFromSpin_, blinkToCaption, blinkToSpin_};
  layerControls_ = {marqueeCombo_, blinkFromSpin_, blinkToSpin_};

  connect(animateCheck_, &QCheckBox::clicked, this, [this] {
    UpdateEnabled();
    emit changed();
  });
  connect(shineCheck_, &QCheckBox::clicked, this, [this] {
    UpdateEnabled();
    emit changed();
  });
  for (QSpinBox* spin : {framesSpin_, delaySpin_, shineWidthSpin_})
    connect(spin, &QSpinBox::valueChanged, this, [this] {
      UpdateCycleText();
      emit changed();
    });
  connect(shineTransparencyBar_, &QSlider::valueChanged, this, &AnimationPage::changed);
  connect(shineColorButton_, &QPushButton::clicked, this, &AnimationPage::shineColorClicked);
  // activated comes even when the same row is picked again. The handler has no project at hand, so
  // the motion controls keep their values until show() or chooseLayer() refills them.
  connect(layerCombo_, &QComboBox::activated, this, [this] {
    UpdateEnabled();
    if (const auto id = chosenLayer()) emit layerChosen(*id);
  });
  connect(marqueeCombo_, &QComboBox::activated, this, [this] { OnMotionControl(); });
  for (QSpinBox* spin : {blinkFromSpin_, blinkToSpin_})
    connect(spin, &QSpinBox::valueChanged, this, [this] { OnMotionControl(); });
}

void AnimationPage::show(const Project& project, std::optional<LayerId> select) {
  const AnimationSettings& a = project.Animation;
  {
    // Without the blockers an early setValue() would emit changed while later controls still hold
    // old values, and a receiver calling applyTo() would copy that mixture into its project.
    const QSignalBlocker b1(animateCheck_), b2(framesSpin_), b3(delaySpin_), b4(shineCheck_), b5(shineWidthSpin_),
        b6(shineTransparencyBar_);
    animateCheck_->setChecked(a.animated());
    // A still userbar has no frame count to show, so the default stands ready for when the box is
    // ticked.
    framesSpin_->setValue(a.animated() ? a.Frames : kDefaultAnimationFrames);
    delaySpin_->setValue(a.FrameDelay);
    shineCheck_->setChecked(a.Shine == 1);
    shineWidthSpin_->setValue(a.ShineWidth);
    shineTransparencyBar_->setValue(a.ShineTransparency);
    shineColor_ = a.ShineColor;
  }
  {
    // The layers top first, as the layer list shows them.
    const QSignalBlocker block(layerCombo_);
    // This is read before clear(), which throws away the ids and the choice with them.
    const std::optional<LayerId> keep = select ? select : chosenLayer();
    layerCombo_->clear();
    const auto layers = IndexLayers(project);
    for (auto it = project.LayerOrder.rbegin(); it != project.LayerOrder.rend(); ++it) {
      const auto found = layers.find(*it);
      if (found == layers.end()) continue;
      layerCombo_->addItem(FromProjectText(found->second.base()->Name), QVariant::fromValue<qulonglong>(*it));
    }
    // findData() answers -1 for an id that is gone, and then the top row is taken. With layers 3,
    // 5 and 8 in the order and 4 to keep, the choice falls on 8; an empty list stays at -1.
    const int row = keep ? layerCombo_->findData(QVariant::fromValue<qulonglong>(*keep)) : -1;
    layerCombo_->setCurrentIndex(row >= 0 ? row : (layerCombo_->count() > 0 ? 0 : -1));
  }
  // These come after the list is filled because they ask for the chosen layer. The blocked signals
  // did not refresh the cycle text, so it is done here.
  ShowMotion(project);
  UpdateCycleText();
  UpdateEnabled();
}

void AnimationPage::applyTo(Project& project) const {
  AnimationSettings& a = project.Animation;
  // Unticked is stored as 0 frames. The shine's values are copied even then, so they survive
  // switching the animation off.
  a.Frames = animateCheck_->isChecked() ? framesSpin_->value() : 0;
  a.FrameDelay = delaySpin_->value();
  a.Shine = shineCheck_->isChecked() ? 1 : 0;
  a.ShineWidth = shineWidthSpin_->value();
  a.ShineTransparency = shineTransparencyBar_->value();
  a.ShineColor = shineColor_;
}

std::optional<LayerId> AnimationPage::chosenLayer() const {
  if (layerCombo_->currentIndex() < 0) return std::nullopt;
  return static_cast<LayerId>(layerCombo_->currentData().toULongLong());
}

bool AnimationPage::chooseLayer(const Project& project, LayerId id) {
  const int row = layerCombo_->findData(QVariant::fromValue<qulonglong>(id));
  if (row < 0) return false;
  {
    const QSignalBlocker block(layerCombo_);
    layerCombo_->setCurrentIndex(row);
  }
  // setCurrentIndex() does not raise activated, so the motion and the enabled state are brought up
  // to date by hand.
  ShowMotion(project);
  UpdateEnabled();
  return true;
}

// With signals on, filling the blink fields one by one would send out a half-changed motion: going
// from a layer at 0 to 100 to one at 25 to 75, the first setValue() would emit 25 to 100 for the
// new layer.
void AnimationPage::ShowMotion(const Project& project) {
  const QSignalBlocker b1(marqueeCombo_), b2(blinkFromSpin_), b3(blinkToSpin_);
  const std::optional<LayerId> id = chosenLayer();
  const ConstLayerRef layer = id ? FindLayer(project, *id) : ConstLayerRef{};
  const LayerMotion motion = layer ? layer.base()->Motion : LayerMotion{};
  // An unknown direction gives -1 from findData(), and max() turns it into row 0, the one that
  // stays in place.
  marqueeCombo_->setCurrentIndex(std::max(0, marqueeCombo_->findData(motion.Marquee)));
  blinkFromSpin_->setValue(motion.BlinkFrom);
  blinkToSpin_->setValue(motion.BlinkTo);
}

void AnimationPage::OnMotionControl() {
  const std::optional<LayerId> id = chosenLayer();
  if (!id) return;
  LayerMotion motion;
  motion.Marquee = marqueeCombo_->currentData().toInt();
  motion.BlinkFrom = blinkFromSpin_->value();
  motion.BlinkTo = blinkToSpin_->value();
  emit motionChanged(*id, motion);
}

void AnimationPage::UpdateEnabled() {
  const bool on = animateCheck_->isChecked();
  // Everything is switched first and the shine and layer controls are narrowed afterwards; the
  // other way round this loop would undo the narrowing. With the animation on and the shine
  // unticked, the shine box stays usable while its colour, width and transparency go grey.
  for (QWidget* w : animationControls_) w->setEnabled(on);
  const bool shine = on && shineCheck_->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(shineColorButton_), static_cast<QWidget*>(shineWidthSpin_),
                     static_cast<QWidget*>(shineTransparencyBar_)})
    w->setEnabled(shine);
  const bool layer = on && chosenLayer().has_value();
  for (QWidget* w : layerControls_) w->setEnabled(layer);
}

void AnimationPage::UpdateCycleText() {
  // Dividing by 1000.0 rather than 1000 keeps the fraction: 12 frames of 80 ms make 960 ms, shown
  // as 0.96.
  const double seconds = framesSpin_->value() * delaySpin_->value() / 1000.0;
  //: %1 frames, %2 seconds.
  cycleLabel_->setText(tr("One cycle of %1 frames lasts %2 s, then it starts again.")
                           .arg(framesSpin_->value())
                           .arg(seconds, 0, 'f', 2));
}

}  // namespace tsw
