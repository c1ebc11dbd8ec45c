/*
 * Matches a key press, modifiers included, against the shortcuts of the enabled window-wide
 * actions added to the widget's top-level window.
 */
#include "app/window_keys.h"

#include <QAction>
#include <QKeySequence>

namespace tsw {

bool IsWindowActionKey(const QWidget& widget, const QKeyEvent& key) {
  const QKeySequence pressed(key.keyCombination());
  for (const QAction* action : widget.window()->actions())
    if (action->isEnabled() && action->shortcutContext() == Qt::WindowShortcut && action->shortcut() == pressed)
      return true;
  return false;
}

}  // namespace tsw
