#pragma once

#include <QLabel>

namespace tsw {

// The view of the rendered preview. It always shows the picture's own
// pixels: a disabled label would draw it greyed, and the main window is
// disabled while a layer dialog is open, just when the user judges colours.
// On a scaled screen each picture pixel becomes a square block of whole
// screen pixels, never a smoothed blend: a userbar is pixel art.
class PreviewLabel : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace tsw
