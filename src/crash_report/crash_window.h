#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class QTextEdit;

namespace tsw {

// Texts of the context "tsw::CrashWindow"; shown through CrashText.
inline constexpr const char* kCrashWindowTitle =
    QT_TRANSLATE_NOOP("tsw::CrashWindow", "Tandrel Stripewright Error Log");
inline constexpr const char* kCrashMessageTitle =
    QT_TRANSLATE_NOOP("tsw::CrashWindow", "Tandrel Stripewright error detected");

// A text of the crash report in the user's language.
QString CrashText(const char* text);

// The apology above the log, with the maker's support address.
QString CrashApologyText();

// The window that shows the crash log: a top-level window of its own at a
// fixed place, with the log, "Copy to clipboard" and "Quit". Closing it,
// by Quit or by its close box, ends the report.
class CrashWindow : public QWidget {
 public:
  // `log` has CR LF line ends.
  explicit CrashWindow(const QString& log);

  QTextEdit* logView = nullptr;
  QLabel* apologyLabel = nullptr;
  QPushButton* copyButton = nullptr;
  QPushButton* quitButton = nullptr;

  // The log view's whole text, with the CR LF line ends of the log.
  QString logText() const;
};

}  // namespace tsw
