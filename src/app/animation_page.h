#pragma once

#include <QWidget>

#include <optional>

#include "model/project.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;

namespace tsw {

// The page "Animation": whether the userbar plays, its frames and their
// delay, the shine sweep, and how the chosen layer moves. The project's
// animation settings live in its controls; a layer's motion goes to the
// project through motionChanged.
class AnimationPage : public QWidget {
  Q_OBJECT

 public:
  explicit AnimationPage(QWidget* parent = nullptr);

  using QWidget::show;
  // Writes the project's values into the controls, with the layer `select`
  // chosen when it exists, without running the handlers that would copy
  // them back.
  void show(const Project& project, std::optional<LayerId> select = std::nullopt);
  // Copies the values that live in the controls into the project.
  void applyTo(Project& project) const;

  // The layer whose motion the page shows; none without layers.
  std::optional<LayerId> chosenLayer() const;
  // Chooses the layer as the user would, without signals; false when the
  // list does not have it.
  bool chooseLayer(const Project& project, LayerId id);

  // The shine's colour lives on the page, like its other values.
  RgbColor shineColor() const { return shineColor_; }
  void setShineColor(RgbColor color) { shineColor_ = color; }

 signals:
  // The user changed a value that lives in the controls.
  void changed();
  void shineColorClicked();
  // The user chose another layer in the page's list.
  void layerChosen(LayerId id);
  // The user changed the chosen layer's motion.
  void motionChanged(LayerId id, LayerMotion motion);

 private:
  void ShowMotion(const Project& project);
  void UpdateEnabled();
  void UpdateCycleText();
  void OnMotionControl();

  QCheckBox* animateCheck_ = nullptr;
  QSpinBox* framesSpin_ = nullptr;
  QSpinBox* delaySpin_ = nullptr;
  QLabel* cycleLabel_ = nullptr;
  QCheckBox* shineCheck_ = nullptr;
  QPushButton* shineColorButton_ = nullptr;
  QSpinBox* shineWidthSpin_ = nullptr;
  QSlider* shineTransparencyBar_ = nullptr;
  QComboBox* layerCombo_ = nullptr;
  QComboBox* marqueeCombo_ = nullptr;
  QSpinBox* blinkFromSpin_ = nullptr;
  QSpinBox* blinkToSpin_ = nullptr;
  QList<QWidget*> animationControls_;  // enabled only while the userbar plays
  QList<QWidget*> layerControls_;      // enabled only with a layer to move
  RgbColor shineColor_ = kWhite;       // shown on the colour button; the project's own
};

}  // namespace tsw
