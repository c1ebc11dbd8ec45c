/*
 * Draws the userbar enlarged with a grid and fit limits, reads out the pixel under the mouse, and
 * works out where tool windows go beside the main window. The view turns mouse positions into bar
 * pixels and emits them; the window looks up the colour in the view's current picture and writes
 * it into the status line. PlaceBeside is plain arithmetic on rectangles, used by the magnifier
 * and, as a last resort, by PlaceToolWindowBesideMain.
 */
#include "app/magnifier_window.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

#include "model/project.h"
#include "ui/image_convert.h"
#include "ui/window_placement.h"

namespace tsw {
namespace {

// Grey at a low opacity: seen on light and dark pixels alike, and never far
// from the pixel's own colour.
const QColor kGridColor(128, 128, 128, 48);
constexpr int kGap = 8;  // between the main window and the magnifier

}  // namespace

MagnifierView::MagnifierView(QWidget* parent) : QWidget(parent) {
  setObjectName("MagnifierView");
  setFixedSize(kUserbarWidth * kZoom, kUserbarHeight * kZoom);
  // Without tracking, Qt reports mouse moves only while a button is held.
  setMouseTracking(true);
}

void MagnifierView::showUserbar(const QImage& userbar) {
  userbar_ = userbar;
  update();
}

void MagnifierView::setFitLimits(std::vector<FitLimit> limits) {
  // Equal limits are dropped here because the main window sends them again after every new
  // preview; repainting for them would be wasted.
  if (limits == limits_) return;
  limits_ = std::move(limits);
  update();
}

// Rounds down instead of cutting off the fraction: x = -2 gives -0.5 and so column -1, outside the
// bar, where a plain cast would give column 0.
QPoint MagnifierView::barPixelAt(QPointF point) {
  return {static_cast<int>(std::floor(point.x() / kZoom)), static_cast<int>(std::floor(point.y() / kZoom))};
}

// Paints the bar first, then the grid, then the fit limits, so that each lies over the one before.
void MagnifierView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Smoothing would blur the blocks into each other; every bar pixel has to stay a sharp square.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  if (userbar_.isNull()) return;
  painter.drawImage(QRect(0, 0, userbar_.width() * kZoom, userbar_.height() * kZoom), userbar_);
  for (int x = 0; x < userbar_.width(); ++x) painter.fillRect(x * kZoom, 0, 1, height(), kGridColor);
  for (int y = 0; y < userbar_.height(); ++y) {
    // The crossings already have their line: the rows leave them out, so
    // every grid pixel is blended once.
    for (int x = 0; x < userbar_.width(); ++x) painter.fillRect(x * kZoom + 1, y * kZoom, kZoom - 1, 1, kGridColor);
  }
  const int shownWidth = userbar_.width() * kZoom;
  for (const FitLimit& limit : limits_) {
    const int x = FitLimitDeviceColumn(limit, 0, kZoom);
    // A limit outside the enlarged bar is left out and not moved to its edge.
    if (x >= 0 && x < shownWidth) DrawFitLimit(painter, x, 0, userbar_.height() * kZoom);
  }
}

// Emits for every move, also outside the bar, where the empty value makes the window show its hint
// again.
void MagnifierView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pixel = barPixelAt(event->position());
  if (pixel.x() >= 0 && pixel.y() >= 0 && pixel.x() < kUserbarWidth && pixel.y() < kUserbarHeight)
    emit pointed(pixel);
  else
    emit pointed(std::nullopt);
  QWidget::mouseMoveEvent(event);
}

void MagnifierView::leaveEvent(QEvent* event) {
  emit pointed(std::nullopt);
  QWidget::leaveEvent(event);
}

// As a tool window with a parent it stays above the main window and is deleted with it.
MagnifierWindow::MagnifierWindow(QWidget* mainWindow) : QWidget(mainWindow, Qt::Tool) {
  setObjectName("MagnifierWindow");
  setWindowTitle(tr("Magnifier"));
  // The view and the scroll area are made without a parent: setWidget and the layout take them
  // over below.
  view_ = new MagnifierView;
  scroller_ = new QScrollArea;
  scroller_->setWidget(view_);
  scroller_->setFrameShape(QFrame::NoFrame);
  // The window is made high enough for the whole bar, so only sideways scrolling is ever needed.
  scroller_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroller_->setAlignment(Qt::AlignCenter);
  status_ = new QLabel;
  status_->setObjectName("MagnifierStatus");
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(4);
  layout->addWidget(scroller_);
  layout->addWidget(status_);
  connect(view_, &MagnifierView::pointed, this, &MagnifierWindow::ShowPointed);
  ShowPointed(std::nullopt);
}

// The new picture goes to the view first, because ShowPointed reads the colour from there.
void MagnifierWindow::showUserbar(const Image& userbar) {
  view_->showUserbar(ToOpaqueQImage(userbar));
  // The colour under a mouse that stands still changes with the picture.
  const QPoint mouse = view_->mapFromGlobal(QCursor::pos());
  if (view_->underMouse()) ShowPointed(MagnifierView::barPixelAt(mouse));
}

// The pixel may be none or lie outside the picture, as barPixelAt does not limit it. Both cases,
// and a picture not set yet, end in the hint before any colour is read.
void MagnifierWindow::ShowPointed(std::optional<QPoint> pixel) {
  const QImage& bar = view_->userbar();
  if (!pixel || bar.isNull() || !bar.rect().contains(*pixel)) {
    status_->setText(tr("Point at a pixel to read its place and colour."));
    return;
  }
  const QColor color = bar.pixelColor(*pixel);
  //: %1, %2: the pixel's column and row on the userbar; %3, %4, %5: its red, green and blue.
  status_->setText(tr("Pixel %1, %2    Red %3  Green %4  Blue %5")
                       .arg(pixel->x())
                       .arg(pixel->y())
                       .arg(color.red())
                       .arg(color.green())
                       .arg(color.blue()));
}

// Only the first call looks for a place. Later the window opens where the user left it.
void MagnifierWindow::open() {
  if (!placed_) PlaceBesideMainWindow();
  placed_ = true;
  show();
  raise();
}

// Tries below, above, right and left in this order. QRect's right() and bottom() name the last
// pixel inside, hence the many + 1. With a room 1080 high, a main window from y 100 to 599, a gap
// of 8 and a height of 200, below is 608 and 808 fits. With the main window from 700 to 999 the
// lower place would end at 1208, so the window goes above, at 700 - 8 - 200 = 492.
QRect PlaceBeside(const QRect& main, const QRect& room, QSize outer, int minWidth, int gap) {
  const int width = std::min(outer.width(), room.width());
  const int height = outer.height();
  const int x = std::clamp(main.left(), room.left(), std::max(room.left(), room.right() + 1 - width));
  const int below = main.bottom() + 1 + gap;
  const int above = main.top() - gap - height;
  if (below + height <= room.bottom() + 1) return {x, below, width, height};
  if (above >= room.top()) return {x, above, width, height};
  // clamp needs an upper bound that is not under the lower one. A window higher than the room
  // would break that, so max keeps the room's top as the bound.
  const int y = std::clamp(main.top(), room.top(), std::max(room.top(), room.bottom() + 1 - height));
  const int right = main.right() + 1 + gap;
  const int roomRight = room.right() + 1 - right;
  const int roomLeft = main.left() - gap - room.left();
  if (roomRight >= minWidth) return {right, y, std::min(width, roomRight), height};
  if (roomLeft >= minWidth) {
    const int narrowed = std::min(width, roomLeft);
    return {main.left() - gap - narrowed, y, narrowed, height};
  }
  const int roomBelow = room.bottom() + 1 - below;
  const int roomAbove = main.top() - gap - room.top();
  return {x, roomBelow >= roomAbove ? below : above, width, height};
}

// The window must have a parent, whose frame is the one to stay clear of.
void PlaceToolWindowBesideMain(QWidget& window, Side preferred, int gap) {
  QWidget* main = window.parentWidget();
  const QScreen* screen = main->screen();
  const QRect room = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
  // The size has to be settled before the window shows, as the checks below are made with it.
  window.adjustSize();
  const int borders = 16;  // the window manager's frame, not known before it shows
  const QSize outer = window.size() + QSize(borders, 2 * borders);
  const QRect frame = main->frameGeometry();
  const int top = main->geometry().top();
  const bool leftFits = frame.left() - gap - outer.width() >= room.left();
  // With the frame ending at pixel 999, a gap of 8 and a width of 300, the window covers 1008 to
  // 1307, and 999 + 8 + 300 is that last pixel.
  const bool rightFits = frame.right() + gap + outer.width() <= room.right();
  const QPoint left{frame.left() - gap - outer.width(), top}, right{frame.right() + 1 + gap, top};
  QPoint at;
  if (preferred == Side::Left ? leftFits : rightFits)
    at = preferred == Side::Left ? left : right;
  else if (preferred == Side::Left ? rightFits : leftFits)
    at = preferred == Side::Left ? right : left;
  else
    at = PlaceBeside(frame, room, outer, outer.width(), gap).topLeft();
  if (WindowsGoWherePlaced()) window.move(at);
}

// Sizes the window and finds its place. The height depends on the scroll bar, the scroll bar on
// the width, and the width on the place, so it first assumes a scroll bar and drops it when the
// full width turns out to fit.
void MagnifierWindow::PlaceBesideMainWindow() {
  QWidget* main = parentWidget();
  const QScreen* screen = main->screen();
  const QRect room = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
  // Room for the window manager's frame, which is not known before the
  // window is shown.
  const int borders = 16;
  const QMargins margins = layout()->contentsMargins();
  const int fullWidth = view_->width() + margins.left() + margins.right();
  const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  // The place is found for the taller form, with a scroll bar, so that the
  // window fits wherever it turns out narrower than the enlarged bar.
  scroller_->setFixedHeight(view_->height() + scrollBar);
  const int tallest = layout()->sizeHint().height();
  const QRect place = PlaceBeside(main->frameGeometry(), room, QSize(fullWidth + borders, tallest + 2 * borders),
                                  std::min(fullWidth, 240) + borders, kGap);
  // As wide as the enlarged bar, or as the room, where the bar scrolls.
  const int width = place.width() - borders;
  // Nothing scrolls at the full width, so the strip for the scroll bar is given back. This has to
  // come before resize, which takes its height from the layout's new size hint.
  if (width >= fullWidth) scroller_->setFixedHeight(view_->height());
  // Wider than the enlarged bar the window would only show empty space.
  setMaximumWidth(fullWidth);
  resize(width, layout()->sizeHint().height());
  if (WindowsGoWherePlaced()) move(place.topLeft());
}

}  // namespace tsw
