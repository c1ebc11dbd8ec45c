/*
 * Computes where windows go, measured by their outer frames, and applies a corner before the
 * native window exists.
 */
#include "ui/window_placement.h"

#include <QGuiApplication>
#include <QWidget>

#include <algorithm>

#include "system/window_platform.h"

namespace tsw {

bool WindowsGoWherePlaced() { return PlatformPlacesWindows(QGuiApplication::platformName().toStdString()); }

QSize OuterSize(QSize client, QMargins frame) {
  return client.grownBy(frame);
}

QMargins FrameMargins(const QWidget& window) {
  const QRect outer = window.frameGeometry(), client = window.geometry();
  // QRect's right() and bottom() fall one short of the edge in both rectangles, so the differences
  // are exact.
  return {client.left() - outer.left(), client.top() - outer.top(), outer.right() - client.right(),
          outer.bottom() - client.bottom()};
}

QPoint CentredOuterCorner(const QRect& owner, QSize outerSize) {
  // An owner at 50, 400 wide, and a window 600 wide give -50, raised to 0.
  const int x = owner.x() + (owner.width() - outerSize.width()) / 2;
  const int y = owner.y() + (owner.height() - outerSize.height()) / 2;
  return {std::max(x, 0), std::max(y, 0)};
}

QPoint StartCorner(const AppSettings& settings, const QRect& desktop, QSize outerSize) {
  // A -1 in either coordinate means centring.
  if (settings.SaveWindowPos == 1 && settings.WinX != -1 && settings.WinY != -1)
    return {settings.WinX, settings.WinY};
  return CentredOuterCorner(desktop, outerSize);
}

void PlaceBeforeCreation(QWidget& window, QPoint outerCorner) {
  if (WindowsGoWherePlaced()) window.move(outerCorner);
  window.winId();
}

}  // namespace tsw
