#include "crash_report/crash_window.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

#include "system/window_platform.h"

namespace tsw {
namespace {

QPushButton* Button(QWidget* parent, const QString& caption, int x) {
  auto* button = new QPushButton(caption, parent);
  button->setGeometry(x, 155, 100, 25);
  return button;
}

}  // namespace

QString CrashText(const char* text) { return QCoreApplication::translate("tsw::CrashWindow", text); }

QString CrashApologyText() {
  //: %1 is the maker's support e-mail address.
  return QCoreApplication::translate("tsw::CrashWindow",
                                     "We are sorry, but an error has been detected in the program. TSW has collected "
                                     "information about the error. Please send this log in an e-mail to %1 for "
                                     "investigation.")
      .arg(QStringLiteral(TSW_SUPPORT_EMAIL));
}

CrashWindow::CrashWindow(const QString& log) : QWidget(nullptr) {
  setWindowTitle(CrashText(kCrashWindowTitle));
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(387, 183);
  // Moved before it has a native window, the corner is the frame's; the
  // native window is made at once so that nothing else decides first. On
  // native Wayland the compositor places it.
  if (PlatformPlacesWindows(QGuiApplication::platformName().toStdString())) move(294, 244);
  winId();

  logView = new QTextEdit(this);
  logView->setGeometry(0, 50, 385, 100);
  logView->setReadOnly(true);
  logView->setLineWrapMode(QTextEdit::NoWrap);
  logView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  logView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

  apologyLabel = new QLabel(CrashApologyText(), this);
  apologyLabel->setGeometry(5, 5, 320, 40);
  apologyLabel->setTextFormat(Qt::PlainText);
  apologyLabel->setWordWrap(true);
  apologyLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  copyButton = Button(this, QCoreApplication::translate("tsw::CrashWindow", "Copy to clipboard"), 180);
  quitButton = Button(this, QCoreApplication::translate("tsw::CrashWindow", "Quit"), 285);

  // The text box counts a lone CR as a line end too; it holds the lines
  // with plain line feeds.
  QString lines = log;
  logView->setPlainText(lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));

  connect(copyButton, &QPushButton::clicked, this, [this] { QGuiApplication::clipboard()->setText(logText()); });
  connect(quitButton, &QPushButton::clicked, this, &QWidget::close);
}

QString CrashWindow::logText() const {
  return logView->toPlainText().replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
}

}  // namespace tsw
