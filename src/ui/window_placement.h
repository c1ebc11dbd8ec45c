#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

#include "storage/app_settings.h"

class QWidget;

namespace tsw {

// Whether the windows go where the program puts them and come to the front
// when it asks: on X11, not on native Wayland, where the compositor decides
// both. Elsewhere the program leaves its windows' places to the compositor.
bool WindowsGoWherePlaced();

// A window's place is the outer top-left corner of its frame, as the user
// sees it on the screen; that is also what "Config.ini" keeps.

// The size of a window whose client area is `client`, inside `frame`.
QSize OuterSize(QSize client, QMargins frame);

// The frame the window manager drew around a shown window; none yet for a
// window it has not framed.
QMargins FrameMargins(const QWidget& window);

// The corner that centres a window of `outerSize` over `owner` (both with
// their frames), never left of or above the screen's origin.
QPoint CentredOuterCorner(const QRect& owner, QSize outerSize);

// Where the main window starts: the stored corner when positions are kept
// and one was stored, else centred on `desktop`.
QPoint StartCorner(const AppSettings& settings, const QRect& desktop, QSize outerSize);

// Gives a window that has no native window yet its outer corner, and
// creates the native window there and then. Qt then asks the window manager
// to put the frame's corner at that point. Created later by something else
// (a message box parented to the hidden window), the native window would
// exist before its frame is known, and the point would place the client
// area instead: the frame would land one border and a title bar too high.
// Where windows do not go where placed, only the native window is created.
void PlaceBeforeCreation(QWidget& window, QPoint outerCorner);

}  // namespace tsw
