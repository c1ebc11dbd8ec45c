#pragma once

#include <QAccessible>

namespace tsw {

// Shields the toolkit's AT-SPI bridge from the screen-reader requests it
// cannot take, for as long as it lives. Create one after the application
// object.
class AccessibilityBridgeGuard : public QAccessible::ActivationObserver {
 public:
  AccessibilityBridgeGuard();
  ~AccessibilityBridgeGuard() override;
  AccessibilityBridgeGuard(const AccessibilityBridgeGuard&) = delete;
  AccessibilityBridgeGuard& operator=(const AccessibilityBridgeGuard&) = delete;

  void accessibilityActiveChanged(bool active) override;
};

}  // namespace tsw
