#include "app/accessibility.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QPointer>

namespace tsw {
namespace {

// Where Qt's bridge serves every accessible object of the program: one
// virtual object on its own connection to the accessibility bus.
const QString kBridgeConnection = QStringLiteral("a11y");
const QString kAccessiblePath = QStringLiteral("/org/a11y/atspi/accessible");

// Qt 6.4's bridge takes every org.freedesktop.DBus.Properties call for a Get
// or a Set and reads a second argument that GetAll does not carry
// (QTBUG-107897), so one GetAll, which clients that cache properties send
// for each object they meet, ends the program with SIGSEGV. This stands in
// front of the bridge, refuses those calls with an error (Get still answers
// each property) and passes everything else on.
class PropertiesCallFilter : public QDBusVirtualObject {
 public:
  explicit PropertiesCallFilter(QDBusVirtualObject* bridge) : QDBusVirtualObject(bridge), bridge_(bridge) {}

  QString introspect(const QString& path) const override { return bridge_ ? bridge_->introspect(path) : QString(); }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties") && message.arguments().size() < 2) {
      connection.send(message.createErrorReply(
          QDBusError::NotSupported, QStringLiteral("Ask for each property with org.freedesktop.DBus.Properties.Get")));
      return true;
    }
    return bridge_ && bridge_->handleMessage(message, connection);
  }

 private:
  QPointer<QDBusVirtualObject> bridge_;
};

void PutFilterInFrontOfBridge() {
  QDBusConnection bus(kBridgeConnection);
  if (!bus.isConnected()) return;
  auto* bridge = qobject_cast<QDBusVirtualObject*>(bus.objectRegisteredAt(kAccessiblePath));
  if (bridge == nullptr || dynamic_cast<PropertiesCallFilter*>(bridge) != nullptr) return;
  // The filter is the bridge's child, so it goes with it and QtDBus drops
  // the registration then.
  bus.unregisterObject(kAccessiblePath);
  bus.registerVirtualObject(kAccessiblePath, new PropertiesCallFilter(bridge), QDBusConnection::SubPath);
}

}  // namespace

AccessibilityBridgeGuard::AccessibilityBridgeGuard() {
  QAccessible::installActivationObserver(this);
  PutFilterInFrontOfBridge();
}

AccessibilityBridgeGuard::~AccessibilityBridgeGuard() { QAccessible::removeActivationObserver(this); }

void AccessibilityBridgeGuard::accessibilityActiveChanged(bool active) {
  // The bridge announces itself active just before it registers on the bus;
  // a queued call runs after that and before the first request can arrive.
  if (active && QCoreApplication::instance() != nullptr)
    QMetaObject::invokeMethod(QCoreApplication::instance(), &PutFilterInFrontOfBridge, Qt::QueuedConnection);
}

}  // namespace tsw
