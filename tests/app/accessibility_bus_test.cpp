// The editor answers a screen reader on the accessibility bus. Qt's bridge
// only runs on a real display, so this starts the editor under a private X
// server with a private session bus, tells it that this bus is also the
// accessibility bus, and plays the screen reader from here.
#include <gtest/gtest.h>
#include <sys/prctl.h>

#include <csignal>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTest>

#include <fstream>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/scratch_folder.h"
#include "storage/app_settings.h"
#include "storage/project_file.h"

namespace tsw::test {
namespace {

constexpr int kStartTimeoutMs = 30000;
const QString kAccessible = "org.a11y.atspi.Accessible";
const QString kProperties = "org.freedesktop.DBus.Properties";
const QString kRootPath = "/org/a11y/atspi/accessible/root";

using ObjectRef = std::pair<QString, QString>;  // bus name, object path

// The helpers and the editor go when the test program goes, however it ends.
void EndWithTest(QProcess& process) {
  process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

// A helper program that prints one line once it is ready (the bus address,
// the display number), and is killed when the test ends.
class Helper {
 public:
  Helper() = default;
  Helper(const Helper&) = delete;
  Helper& operator=(const Helper&) = delete;
  ~Helper() {
    if (process.state() != QProcess::NotRunning) {
      process.kill();
      process.waitForFinished(kStartTimeoutMs);
    }
  }

  QString StartAndReadLine(const QString& program, const QStringList& arguments) {
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardErrorFile(QProcess::nullDevice());
    EndWithTest(process);
    process.start();
    const QDeadlineTimer deadline(kStartTimeoutMs);
    while (!process.canReadLine() && process.waitForReadyRead(int(deadline.remainingTime()))) {
    }
    return process.canReadLine() ? QString::fromUtf8(process.readLine()).trimmed() : QString();
  }

  QProcess process;
};

// Stands in for the accessibility bus launcher on the session bus: asked where
// the accessibility bus is, it names the session bus itself.
class BusLauncher : public QDBusVirtualObject {
 public:
  explicit BusLauncher(QString address) : address_(std::move(address)) {}
  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.member() != "GetAddress") return false;
    connection.send(message.createReply(address_));
    return true;
  }

 private:
  QString address_;
};

QDBusMessage Call(const QDBusConnection& bus, const ObjectRef& object, const QString& interface,
                  const QString& method, const QVariantList& arguments) {
  QDBusMessage call = QDBusMessage::createMethodCall(object.first, object.second, interface, method);
  call.setArguments(arguments);
  return bus.call(call, QDBus::Block, kStartTimeoutMs);
}

std::optional<QVariant> Property(const QDBusConnection& bus, const ObjectRef& object, const QString& name) {
  const QDBusMessage reply = Call(bus, object, kProperties, "Get", {kAccessible, name});
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
  return reply.arguments().front().value<QDBusVariant>().variant();
}

std::vector<ObjectRef> Children(const QDBusConnection& bus, const ObjectRef& object) {
  std::vector<ObjectRef> children;
  const QDBusMessage reply = Call(bus, object, kAccessible, "GetChildren", {});
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return children;
  const QDBusArgument list = reply.arguments().front().value<QDBusArgument>();
  list.beginArray();
  while (!list.atEnd()) {
    QString name;
    QDBusObjectPath path;
    list.beginStructure();
    list >> name >> path;
    list.endStructure();
    children.emplace_back(name, path.path());
  }
  list.endArray();
  return children;
}

class AccessibilityBusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
    if (xvfb.isEmpty() || daemon.isEmpty()) GTEST_SKIP() << "needs Xvfb and dbus-daemon";

    // A bus of our own, without service activation.
    std::ofstream(folder / "bus.conf")
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig><type>session</type><listen>unix:dir="
        << folder.path().string()
        << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
           "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/>"
           "</policy></busconfig>\n";
    const QString address = busDaemon.StartAndReadLine(
        daemon, {"--config-file=" + QString::fromStdString(folder / "bus.conf"), "--nofork", "--print-address=1"});
    ASSERT_FALSE(address.isEmpty()) << "the private bus did not start";
    const QString display = xServer.StartAndReadLine(xvfb, {"-displayfd", "1", "-screen", "0", "1024x768x24"});
    ASSERT_FALSE(display.isEmpty()) << "the private X server did not start";

    bus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, "tsw-screen-reader"));
    ASSERT_TRUE(bus->isConnected());
    launcher = std::make_unique<BusLauncher>(address);
    ASSERT_TRUE(bus->registerVirtualObject("/org/a11y/bus", launcher.get()));
    ASSERT_TRUE(bus->registerService("org.a11y.Bus"));

    // Settings exist already, so the main window is the first thing shown.
    const std::string configBase = folder / "config";
    LoadAppSettings(ChooseDataFolder(folder / "no-program/", configBase).DataFolder);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("WAYLAND_DISPLAY");
    environment.remove("AT_SPI_BUS_ADDRESS");
    environment.insert("DISPLAY", ":" + display);
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("DBUS_SESSION_BUS_ADDRESS", address);
    environment.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    environment.insert("HOME", QString::fromStdString(folder.path().string()));
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString(configBase));
    editor.setProcessEnvironment(environment);
    editor.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    editor.setStandardOutputFile(QProcess::nullDevice());
    EndWithTest(editor);
    editor.start(TSW_EDITOR_PATH, {});
    ASSERT_TRUE(editor.waitForStarted(kStartTimeoutMs));
    root = FindEditorRoot();
    ASSERT_TRUE(root.has_value()) << "the editor never showed its window on the accessibility bus";
  }

  void TearDown() override {
    if (editor.state() != QProcess::NotRunning) {
      editor.kill();
      editor.waitForFinished(kStartTimeoutMs);
    }
    if (bus) bus->unregisterObject("/org/a11y/bus");
    bus.reset();
    QDBusConnection::disconnectFromBus("tsw-screen-reader");
  }

  bool EditorRunning() { return editor.state() == QProcess::Running && !editor.waitForFinished(0); }

  // The editor's accessible root, once the root has the main window as a
  // child. The editor has more than one connection to the bus; the root is
  // served on one of them.
  std::optional<ObjectRef> FindEditorRoot() {
    const QDeadlineTimer deadline(kStartTimeoutMs);
    while (!deadline.hasExpired() && EditorRunning()) {
      for (const QString& name : bus->interface()->registeredServiceNames().value()) {
        if (!name.startsWith(':') || name == bus->baseService()) continue;
        if (bus->interface()->servicePid(name).value() != uint(editor.processId())) continue;
        const ObjectRef candidate{name, kRootPath};
        if (Property(*bus, candidate, "ChildCount").value_or(0).toInt() > 0) return candidate;
      }
      QTest::qWait(100);  // and answer the launcher's caller
    }
    return std::nullopt;
  }

  ScratchFolder folder;
  Helper busDaemon;
  Helper xServer;
  QProcess editor;
  std::unique_ptr<QDBusConnection> bus;
  std::unique_ptr<BusLauncher> launcher;
  std::optional<ObjectRef> root;
};

// A screen reader that caches properties asks every object it meets for all
// of them at once, then walks on through the children.
TEST_F(AccessibilityBusTest, EveryObjectSurvivesGetAllAndStillAnswersEachProperty) {
  std::vector<ObjectRef> pending{*root};
  QSet<QString> seen;
  QStringList topLevelNames;
  while (!pending.empty()) {
    const ObjectRef object = pending.back();
    pending.pop_back();
    if (seen.contains(object.second)) continue;
    seen.insert(object.second);

    const QDBusMessage all = Call(*bus, object, kProperties, "GetAll", {kAccessible});
    if (all.errorName() == "org.freedesktop.DBus.Error.NoReply" || !EditorRunning()) {
      editor.waitForFinished(kStartTimeoutMs);
      FAIL() << "GetAll on " << object.second.toStdString() << " ended the editor"
             << (editor.exitStatus() == QProcess::CrashExit ? " with signal " : " with status ") << editor.exitCode();
    }

    const std::optional<QVariant> name = Property(*bus, object, "Name");
    EXPECT_TRUE(name.has_value()) << object.second.toStdString();
    const std::vector<ObjectRef> children = Children(*bus, object);
    if (object == *root)
      for (const ObjectRef& child : children)
        topLevelNames << Property(*bus, child, "Name").value_or(QVariant()).toString();
    pending.insert(pending.end(), children.begin(), children.end());
  }
  EXPECT_GT(seen.size(), 10);
  EXPECT_TRUE(topLevelNames.contains(QString::fromStdString(ProgramTitle()))) << topLevelNames.join(", ").toStdString();
  EXPECT_TRUE(EditorRunning());
}

}  // namespace
}  // namespace tsw::test
