#pragma once

#include <QWidget>

#include <optional>

#include "model/project.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;
class QTimer;

namespace tsw {

// A tool window beside the main window for the selected layer: the outline,
// shadow and crisp glyphs of a text in a system font; the alignment of any
// text, the width it must fit within, and the characters the built-in font
// lacks; and the commands that centre any layer on the bar. It shows what
// the main window hands it and says through its signals what the user
// changed; the main window carries the change out, each as one step of the
// history.
class TextStyleWindow : public QWidget {
  Q_OBJECT

 public:
  explicit TextStyleWindow(QWidget* mainWindow);

  // Shows the window; the first time, beside the main window.
  void open();
  // The layer's style in the controls, without signals; with a layer that
  // has no style (an image, a text in the built-in font) or none at all,
  // the controls are disabled and a line says why. Alignment and fitting
  // are there for every text; for one in the built-in font a line names
  // the characters that font lacks. A text's colour shows beside its name.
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
  // The user chose the text's alignment: kAlignLeft, kAlignCentre or
  // kAlignRight.
  void alignClicked(int align);
  // The user switched "Fit within" on or off.
  void fitSwitched(bool on);
  // The user set the width to fit within, for the layer `id` (the one shown
  // when the edit began). Typing gives the value once it is entered; steps
  // of the arrows that follow each other closely give their last value.
  void fitWidthChanged(LayerId id, int width);
  // The window was shown or hidden.
  void visibilityChanged(bool visible);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void OnControl();
  void UpdateEnabled();
  void PlaceBesideMainWindow();
  void ShowAlign(std::optional<int> align);
  void ShowGaps(const ConstLayerRef& layer);
  void FinishFitWidth();

  QLabel* status_ = nullptr;
  QLabel* textSwatch_ = nullptr;  // the text's own colour, for a text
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
  QButtonGroup* alignButtons_ = nullptr;  // ids kAlignLeft .. kAlignRight
  QCheckBox* fitCheck_ = nullptr;
  QSpinBox* fitWidth_ = nullptr;
  QTimer* fitWidthPause_ = nullptr;  // runs while arrow steps may follow
  // A width entered or stepped and not yet sent, for the text it was meant for.
  struct FitEdit {
    LayerId id = 0;
    int width = 0;
  };
  std::optional<FitEdit> fitEdit_;
  QLabel* gaps_ = nullptr;
  QList<QWidget*> textControls_;  // enabled for any text
  QList<QWidget*> styleControls_;
  QList<QWidget*> shadowControls_;  // enabled only with the shadow on
  TextStyle shown_;                 // the colours live here, shown on their buttons
  RgbColor textColor_ = 0;          // of the text shown
  // The text whose outline colour the user chose while it had no outline:
  // switched on, the outline keeps that colour.
  std::optional<LayerId> outlineChosen_;
  bool styled_ = false;             // the layer shown takes a style
  std::optional<LayerId> shownId_;  // the text shown, if a text
  bool placed_ = false;
};

}  // namespace tsw
