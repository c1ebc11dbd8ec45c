#pragma once

#include <QWidget>

#include "model/project.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;

namespace tsw {

// A tool window beside the main window for the selected layer: the outline,
// shadow and crisp glyphs of a text in a system font, and the commands that
// centre any layer on the bar. It shows what the main window hands it and
// says through its signals what the user changed; the main window carries
// the change out, each as one step of the history.
class TextStyleWindow : public QWidget {
  Q_OBJECT

 public:
  explicit TextStyleWindow(QWidget* mainWindow);

  // Shows the window; the first time, beside the main window.
  void open();
  // The layer's style in the controls, without signals; with a layer that
  // has no style (an image, a text in the built-in font) or none at all,
  // the controls are disabled and a line says why.
  void showLayer(const ConstLayerRef& layer);

  // The style the controls show.
  TextStyle style() const;
  // Whether the user holds the transparency slider: the edit goes on.
  bool sliderDown() const;

 signals:
  // The user changed a control: the selected layer takes `style`.
  void styleChanged(TextStyle style);
  // The user asks for the outline's (false) or the shadow's (true) colour.
  void colorClicked(bool shadow);
  // The user let go of the slider: the drag is one edit.
  void sliderReleased();
  void centreClicked(bool horizontally);

 private:
  void OnControl();
  void UpdateEnabled();
  void PlaceBesideMainWindow();

  QLabel* status_ = nullptr;
  QComboBox* outlineWidth_ = nullptr;
  QPushButton* outlineColor_ = nullptr;
  QCheckBox* shadowCheck_ = nullptr;
  QSpinBox* shadowX_ = nullptr;
  QSpinBox* shadowY_ = nullptr;
  QPushButton* shadowColor_ = nullptr;
  QSlider* shadowTransparency_ = nullptr;
  QCheckBox* crispCheck_ = nullptr;
  QPushButton* centreH_ = nullptr;
  QPushButton* centreV_ = nullptr;
  QList<QWidget*> styleControls_;
  QList<QWidget*> shadowControls_;  // enabled only with the shadow on
  TextStyle shown_;                 // the colours live here, shown on their buttons
  bool styled_ = false;             // the layer shown takes a style
  bool placed_ = false;
};

}  // namespace tsw
