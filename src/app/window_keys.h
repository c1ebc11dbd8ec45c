#pragma once

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace tsw {

// Whether the keys belong to one of the window-wide actions of the widget's
// window.
bool IsWindowActionKey(const QWidget& widget, const QKeyEvent& key);

// An input control that leaves the keys of its window's actions to the
// window. Text fields claim keys such as Ctrl+E (end of line) for
// themselves; the window's shortcuts must work wherever the focus is.
template <typename Control>
class LeavesWindowKeys : public Control {
 public:
  using Control::Control;

 protected:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::ShortcutOverride && IsWindowActionKey(*this, *static_cast<QKeyEvent*>(event))) {
      event->ignore();
      return true;
    }
    return Control::event(event);
  }
};

}  // namespace tsw
