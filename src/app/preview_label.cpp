#include "app/preview_label.h"

#include <QPainter>
#include <QPixmap>

namespace tsw {

void PreviewLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawPixmap(0, 0, pixmap());
}

}  // namespace tsw
