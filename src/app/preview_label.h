#pragma once

#include <QLabel>
#include <QPoint>
#include <QPointF>

#include <vector>

#include "app/fit_limits.h"

namespace tsw {

// The view of the rendered preview. It always shows the picture's own
// pixels: a disabled label would draw it greyed, and the main window is
// disabled while a layer dialog is open, just when the user judges colours.
// On a scaled screen each picture pixel becomes a square block of whole
// screen pixels, never a smoothed blend: a userbar is pixel art.
class PreviewLabel : public QLabel {
 public:
  using QLabel::QLabel;

  // The picture pixel drawn under a point of the label; it may lie outside
  // the picture.
  QPoint picturePixelAt(QPointF point) const;

  // Faint lines over the picture where a fitted text may reach, in picture
  // columns, from picture row `top` down `height` rows. They are drawn on
  // the label only: the picture stays as it is.
  void setFitLimits(std::vector<FitLimit> limits, int top, int height);
  const std::vector<FitLimit>& fitLimits() const { return limits_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void DrawFitLimits(QPainter& painter, int factor, QSize drawn) const;

  // Where the last paint put the picture, in device pixels of the label, and
  // how many device pixels each picture pixel took.
  QPointF drawnAt_;
  int factor_ = 1;
  qreal ratio_ = 1.0;
  std::vector<FitLimit> limits_;
  int limitsTop_ = 0, limitsHeight_ = 0;
};

}  // namespace tsw
