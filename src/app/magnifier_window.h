#pragma once

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QWidget>

#include <optional>
#include <vector>

#include "app/fit_limits.h"
#include "image/image.h"

class QLabel;
class QScrollArea;

namespace tsw {

// The userbar drawn kZoom times its size, each pixel a square block, with a
// faint line along the top and the left of every block.
class MagnifierView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kZoom = 4;

  explicit MagnifierView(QWidget* parent = nullptr);

  void showUserbar(const QImage& userbar);
  const QImage& userbar() const { return userbar_; }
  // Faint lines over the enlarged bar where a fitted text may reach, in bar
  // columns, down the whole bar.
  void setFitLimits(std::vector<FitLimit> limits);
  // The bar pixel under a point of the view; it may lie outside the bar.
  static QPoint barPixelAt(QPointF point);

 signals:
  // The bar pixel under the mouse; none when the mouse left the bar.
  void pointed(std::optional<QPoint> pixel);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(class QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QImage userbar_;
  std::vector<FitLimit> limits_;
};

// Where a window of `outer` size goes beside `main` (both outer frames) on a
// screen whose free area is `room`: below it, else above, else to its right
// or left, narrowed to the room there but never below `minWidth`; `gap`
// apart. It never covers `main`: where no side has room, it goes below or
// above, whichever shows more of it, and reaches past the screen's edge.
QRect PlaceBeside(const QRect& main, const QRect& room, QSize outer, int minWidth, int gap);

// Places a tool window beside its parent, the main window, with the two
// title bars level: on the preferred side when there is room, else on the
// other, else wherever PlaceBeside finds room; `gap` apart.
enum class Side { Left, Right };
void PlaceToolWindowBesideMain(QWidget& window, Side preferred, int gap);

// A small window beside the main window that shows the userbar enlarged and
// the coordinates and colour of the pixel under the mouse. It keeps nothing
// in the settings.
class MagnifierWindow : public QWidget {
  Q_OBJECT

 public:
  explicit MagnifierWindow(QWidget* mainWindow);

  MagnifierView* view() const { return view_; }
  void showUserbar(const Image& userbar);
  // Shows the window; the first time, beside the main window.
  void open();

 private:
  void PlaceBesideMainWindow();
  void ShowPointed(std::optional<QPoint> pixel);

  MagnifierView* view_ = nullptr;
  QScrollArea* scroller_ = nullptr;
  QLabel* status_ = nullptr;
  bool placed_ = false;
};

}  // namespace tsw
