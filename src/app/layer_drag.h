#pragma once

#include <QObject>
#include <QPoint>
#include <QPointF>

#include <functional>
#include <optional>

#include "model/layer_ids.h"
#include "render/layer_ink_box.h"

class QWidget;

namespace tsw {

// What dragging layers on a picture of the bar works on.
class LayerDragTarget {
 public:
  virtual ~LayerDragTarget() = default;
  // The layer the user points at on the bar pixel (x, y), if any.
  virtual std::optional<LayerId> layerAt(int x, int y) = 0;
  // Selects the layer as a click on its row in the layer list does.
  virtual void pickLayer(LayerId id) = 0;
  // Where the selected layer is, and the box of what it draws measured from
  // there; none without a selected layer.
  struct Placement {
    LayerPosition position;
    InkBox ink;  // x and y from the position
  };
  virtual std::optional<Placement> selectedLayerPlacement() = 0;
  // Moves the selected layer, as the move buttons do.
  virtual void moveSelectedLayer(int dx, int dy) = 0;
  // A drag has ended: its moves are one edit.
  virtual void dragFinished() = 0;
};

// Places layers on a widget that shows the bar: pressing the mouse on a
// layer's pixels selects it, dragging moves it by whole bar pixels, and the
// arrow keys move the selected layer by one pixel (ten with Shift) while
// the widget has the focus. The cursor shows the move shape over a layer.
// A drag snaps the layer to the bar's centre lines when what it draws comes
// within kSnapDistance pixels of them, unless Alt is held; the keys never
// snap.
// Nothing happens while a modal dialog is open.
class LayerDrag : public QObject {
 public:
  // The bar pixel under a point of the widget; it may lie outside the bar.
  using PixelAt = std::function<QPoint(QPointF)>;

  LayerDrag(QWidget* view, PixelAt pixelAt, LayerDragTarget& target);

  bool dragging() const { return dragging_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowCursorAt(QPoint pixel);

  QWidget* view_;
  PixelAt pixelAt_;
  LayerDragTarget& target_;
  bool dragging_ = false;
  QPoint pressed_;  // the bar pixel the drag started on
  // The layer's place when the drag started and where the drag has put it;
  // what it draws, measured once at the start.
  LayerPosition start_, placed_;
  InkBox ink_;
};

}  // namespace tsw
