/*
 * Filters the view's events and turns them into calls on the LayerDragTarget. A left press on a
 * layer picks it and records where it starts, moves shift it by the difference to where the drag
 * last put it, and the release ends the drag with dragFinished. Events that are used return true
 * and stop here; the others go on to the view.
 */
#include "app/layer_drag.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace tsw {

// The view becomes the QObject parent and so owns this filter, while the target is only referenced
// and must outlive it.
LayerDrag::LayerDrag(QWidget* view, PixelAt pixelAt, LayerDragTarget& target)
    : QObject(view), view_(view), pixelAt_(std::move(pixelAt)), target_(target) {
  // The view takes the focus only when a press picks a layer (below): the
  // tab order, and a click on the bare bar, stay as they were.
  view_->setMouseTracking(true);
  view_->installEventFilter(this);
}

void LayerDrag::ShowCursorAt(QPoint pixel) {
  if (target_.layerAt(pixel.x(), pixel.y()))
    view_->setCursor(Qt::SizeAllCursor);
  else
    view_->unsetCursor();
}

bool LayerDrag::eventFilter(QObject* watched, QEvent* event) {
  if (watched != view_) return false;
  // Only new drags, keys and the hover cursor heed this: a drag already running can still move and
  // finish.
  const bool dialogOpen = QApplication::activeModalWidget() != nullptr;
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (dialogOpen || dragging_ || mouse->button() != Qt::LeftButton) return false;
      const QPoint pixel = pixelAt_(mouse->position());
      const std::optional<LayerId> layer = target_.layerAt(pixel.x(), pixel.y());
      if (!layer) return false;
      view_->setFocus(Qt::MouseFocusReason);
      target_.pickLayer(*layer);
      dragging_ = true;
      pressed_ = pixel;
      // Asked only after pickLayer, because the placement is that of the selected layer.
      const auto placement = target_.selectedLayerPlacement();
      start_ = placed_ = placement ? placement->position : LayerPosition{};
      ink_ = placement ? placement->ink : InkBox{};
      return true;
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      const QPoint pixel = pixelAt_(mouse->position());
      if (!dragging_) {
        if (!dialogOpen) ShowCursorAt(pixel);
        return false;
      }
      if (!(mouse->buttons() & Qt::LeftButton)) {  // the release went elsewhere
        dragging_ = false;
        target_.dragFinished();
        return true;
      }
      // Measured from the press, not from the last event, so snapping never adds up: start 5,
      // press at 40 and mouse at 43 always ask for 8 before snapping.
      const QPoint moved = pixel - pressed_;
      LayerPosition wanted{start_.x + moved.x(), start_.y + moved.y()};
      // Back on the pixel it started from, the layer is back where it was:
      // a press that barely moves never makes it jump.
      if (!moved.isNull() && !(mouse->modifiers() & Qt::AltModifier))
        wanted = SnappedPosition(wanted, {wanted.x + ink_.x, wanted.y + ink_.y, ink_.width, ink_.height});
      if (wanted != placed_) {
        target_.moveSelectedLayer(wanted.x - placed_.x, wanted.y - placed_.y);
        placed_ = wanted;
      }
      return true;
    }
    case QEvent::MouseButtonRelease: {
      if (!dragging_ || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return false;
      dragging_ = false;
      target_.dragFinished();
      return true;
    }
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      // Arrow keys can arrive with the keypad flag set, which must not count as a modifier.
      const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
      // A key move during a drag would shift the layer without updating placed_, and the next
      // mouse move would start from a wrong place.
      if (dialogOpen || dragging_ || (modifiers != Qt::NoModifier && modifiers != Qt::ShiftModifier)) return false;
      const int step = modifiers == Qt::ShiftModifier ? 10 : 1;
      switch (key->key()) {
        case Qt::Key_Left: target_.moveSelectedLayer(-step, 0); return true;
        case Qt::Key_Right: target_.moveSelectedLayer(step, 0); return true;
        case Qt::Key_Up: target_.moveSelectedLayer(0, -step); return true;
        case Qt::Key_Down: target_.moveSelectedLayer(0, step); return true;
        default: return false;
      }
    }
    case QEvent::Leave:
      if (!dragging_) view_->unsetCursor();
      return false;
    default: return false;
  }
}

}  // namespace tsw
