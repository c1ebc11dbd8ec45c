#include "app/preview_label.h"

#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <utility>

namespace tsw {

void PreviewLabel::setFitLimits(std::vector<FitLimit> limits, int top, int height) {
  if (limits == limits_ && top == limitsTop_ && height == limitsHeight_) return;
  limits_ = std::move(limits);
  limitsTop_ = top;
  limitsHeight_ = height;
  update();
}

// Over the picture as drawn at the painter's origin, `factor` device pixels
// to a picture pixel, `drawn` device pixels in all.
void PreviewLabel::DrawFitLimits(QPainter& painter, int factor, QSize drawn) const {
  const int top = std::max(0, limitsTop_ * factor);
  const int bottom = std::min(drawn.height(), (limitsTop_ + limitsHeight_) * factor);
  if (bottom <= top) return;
  for (const FitLimit& limit : limits_) {
    const int x = FitLimitDeviceColumn(limit, 0, factor);
    if (x >= 0 && x < drawn.width()) DrawFitLimit(painter, x, top, bottom - top);
  }
}

void PreviewLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QPixmap& picture = pixmap();
  if (picture.isNull()) return;
  // The painter knows the real scale: the screen's, or that of a picture
  // the widget is rendered into.
  const QTransform device = painter.deviceTransform();
  const qreal ratio = device.m11();
  ratio_ = ratio;
  if (ratio == 1.0) {
    drawnAt_ = {};
    factor_ = 1;
    painter.drawPixmap(0, 0, picture);
    DrawFitLimits(painter, 1, picture.size());
    return;
  }
  // The largest whole factor that fits, drawn one to one onto the device's
  // pixels, centred, and starting on a whole device pixel.
  const int factor = std::max(1, static_cast<int>(std::floor(ratio + 1e-9)));
  const QPixmap blocks = picture.scaled(picture.size() * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  const qreal left = std::floor(device.dx() + std::max(0.0, (width() * ratio - blocks.width()) / 2)) - device.dx();
  const qreal top = std::floor(device.dy() + std::max(0.0, (height() * ratio - blocks.height()) / 2)) - device.dy();
  drawnAt_ = {left, top};
  factor_ = factor;
  painter.scale(1 / ratio, 1 / ratio);  // in device pixels from here
  painter.drawPixmap(QPointF(left, top), blocks);
  painter.translate(left, top);
  DrawFitLimits(painter, factor, blocks.size());
}

QPoint PreviewLabel::picturePixelAt(QPointF point) const {
  const QPointF device = point * ratio_ - drawnAt_;
  return {static_cast<int>(std::floor(device.x() / factor_)), static_cast<int>(std::floor(device.y() / factor_))};
}

}  // namespace tsw
