// The crash window, built on the offscreen platform with a real log in it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>

#include "crash_report/crash_window.h"
#include "system/crash_log.h"

namespace tsw::test {
namespace {

// Builds the crash window around a made-up log, without any real crash, and checks its frame, its
// controls, copying and closing. The log text passes from fixed facts through BuildCrashLog into
// the window, and the tests call ALog again to get the text they expect back from the view and the
// clipboard. Each test makes its own window, so none depends on another.
QString ALog() {
  CrashLogFacts facts;
  // A tm structure counts years from 1900 and months from 0, so the month 2 is March.
  facts.dateReading.tm_year = 124;
  facts.dateReading.tm_mon = 2;
  facts.dateReading.tm_mday = 7;
  facts.timeReading = facts.dateReading;
  facts.timeReading.tm_hour = 9;
  facts.code = 0xC0000094;
  facts.location = {"/home/builder/tandrel-stripewright/src/app/layer_commands.cpp", 321};
  return QString::fromStdString(BuildCrashLog(facts));
}

TEST(CrashWindow, IsATopLevelWindowOfFixedSizeAtItsPlace) {
  CrashWindow window(ALog());
  window.show();
  EXPECT_EQ(window.windowTitle(), "Tandrel Stripewright Error Log");
  EXPECT_EQ(window.parentWidget(), nullptr);
  // The flags are compared as a whole, so an added minimise or maximise button would fail here.
  EXPECT_EQ(window.windowFlags(), Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                      Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  EXPECT_EQ(window.size(), QSize(387, 183));
  // Equal minimum and maximum sizes are what keep the user from resizing the window.
  EXPECT_EQ(window.minimumSize(), window.maximumSize());
  EXPECT_EQ(window.frameGeometry().topLeft(), QPoint(294, 244));
  EXPECT_TRUE(window.isVisible());
}

TEST(CrashWindow, ControlsInTheirOrderPlacesAndTexts) {
  CrashWindow window(ALog());
  const QObjectList children = window.children();
  // Qt lists children in the order they were created, which is also the default Tab order. Further
  // children may follow these four.
  ASSERT_GE(children.size(), 4);
  EXPECT_EQ(children[0], window.logView);
  EXPECT_EQ(children[1], window.apologyLabel);
  EXPECT_EQ(children[2], window.copyButton);
  EXPECT_EQ(children[3], window.quitButton);

  EXPECT_EQ(window.logView->geometry(), QRect(0, 50, 385, 100));
  EXPECT_TRUE(window.logView->isReadOnly());
  EXPECT_EQ(window.logView->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(window.logView->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  // QTextEdit gives line ends back as a bare line feed, so the expected log is converted before
  // comparing.
  EXPECT_EQ(window.logView->toPlainText(), QString(ALog()).replace("\r\n", "\n"));

  EXPECT_EQ(window.apologyLabel->geometry(), QRect(5, 5, 320, 40));
  EXPECT_EQ(window.apologyLabel->text(),
            "We are sorry, but an error has been detected in the program. TSW has collected information about the "
            "error. Please send this log in an e-mail to " TSW_SUPPORT_EMAIL " for investigation.");
  EXPECT_EQ(window.copyButton->geometry(), QRect(180, 155, 100, 25));
  EXPECT_EQ(window.copyButton->text(), "Copy to clipboard");
  EXPECT_EQ(window.quitButton->geometry(), QRect(285, 155, 100, 25));
  EXPECT_EQ(window.quitButton->text(), "Quit");
}

TEST(CrashWindow, CopyPutsExactlyTheLogOnTheClipboardAgainAndAgain) {
  CrashWindow window(ALog());
  window.show();
  // Different text goes in before each click, so the second round cannot pass on what the first
  // one copied.
  for (const char* before : {"something else", "changed in between"}) {
    QGuiApplication::clipboard()->setText(before);
    QTest::mouseClick(window.copyButton, Qt::LeftButton);
    // Unlike the view's text, the clipboard is compared without converting line ends: the log must
    // arrive exactly as it was built.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), ALog());
    EXPECT_TRUE(window.isVisible());
  }
}

TEST(CrashWindow, QuitAndTheCloseBoxEndIt) {
  for (const bool quit : {true, false}) {
    CrashWindow window(ALog());
    window.show();
    if (quit)
      QTest::mouseClick(window.quitButton, Qt::LeftButton);
    else
      EXPECT_TRUE(window.close());
    // The window is on the stack and is still read after closing, so closing must hide it and not
    // delete it.
    EXPECT_FALSE(window.isVisible()) << quit;
  }
}

}  // namespace
}  // namespace tsw::test
