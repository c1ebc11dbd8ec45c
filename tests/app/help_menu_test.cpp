// The Help menu: the help document, the web site and the About window, with
// the programs they would start written down instead.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "base/text_encoding.h"
#include "dialogs/about_window.h"
#include "editor_fixture.h"
#include "embedded_assets.h"
#include "image/codecs/image_decode.h"
#include "system/about_text.h"
#include "system/web_and_help.h"

namespace tsw::test {
namespace {

class HelpMenuTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    // No window of the desktop may answer for the help window.
    if (const char* display = std::getenv("DISPLAY")) display_ = display;
    ::unsetenv("DISPLAY");
  }
  void TearDown() override {
    if (display_) ::setenv("DISPLAY", display_->c_str(), 1);
  }

  // Opens the About window from the menu and lets `act` work on it; the
  // window must have ended when the menu command returns.
  void RunAbout(const std::function<void(AboutWindow&)>& act) {
    bool seen = false;
    QTimer::singleShot(0, [&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* about = qobject_cast<AboutWindow*>(w); about != nullptr && about->isVisible()) {
          seen = true;
          EXPECT_FALSE(window->isEnabled());
          act(*about);
          return;
        }
    });
    MenuItem("Help", "About")->trigger();
    EXPECT_TRUE(seen) << "no About window opened";
    EXPECT_TRUE(window->isEnabled());
    for (QWidget* w : QApplication::topLevelWidgets())
      EXPECT_FALSE(qobject_cast<AboutWindow*>(w) && w->isVisible()) << "the About window is still open";
  }

 private:
  std::optional<std::string> display_;
};

TEST_F(HelpMenuTest, ContentsAndF1OpenTheHelpDocumentAndTheWebsiteItemTheSite) {
  MenuItem("Help", "Contents")->trigger();
  window->activateWindow();
  QApplication::setActiveWindow(window.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  // F1 works while a text field has the focus, too.
  SettingsPanel()->setCurrentWidget(LayerNameField()->parentWidget());
  LayerNameField()->setFocus();
  QTest::keySequence(window.get(), QKeySequence("F1"));
  // With no browser named in the machine's key store, the desktop opens the
  // address itself.
  MenuItem("Help", "www.")->trigger();
  EXPECT_EQ(started, (std::vector<StartedProgram>{{"tsw-help.html", "", ""},
                                           {"tsw-help.html", "", ""},
                                           {WebsiteAddress(), "", ""}}));
}

TEST_F(HelpMenuTest, AboutWindowFrameControlsAndText) {
  // Room all round, so that the window can be centred.
  window->move(300, 300);
  for (const bool portable : {false, true}) {
    window->environment().data.PortableMode = portable;
    RunAbout([&](AboutWindow& a) {
      EXPECT_EQ(a.windowTitle(), "About TSW");
      EXPECT_EQ(a.size(), QSize(467, 253));
      EXPECT_EQ(a.minimumSize(), a.maximumSize());
      EXPECT_EQ(a.windowFlags(), Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                     Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
      EXPECT_LE(std::abs(a.frameGeometry().center().x() - window->frameGeometry().center().x()), 1);
      EXPECT_LE(std::abs(a.frameGeometry().center().y() - window->frameGeometry().center().y()), 1);
      struct Expected {
        QWidget* control;
        QRect place;
        QString text;
      };
      const Expected table[] = {
          {a.warningLabel, {4, 176, 332, 70}, ""},
          {a.donateButton, {344, 176, 118, 21}, "Donate"},
          // The picture control has its picture's size.
          {a.bannerView, {0, 0, 467, 37}, ""},
          {a.aboutTextBox, {5, 45, 457, 124}, ""},
          {a.websiteButton, {344, 201, 118, 21}, "Website"},
          {a.closeButton, {344, 226, 118, 21}, "Close"},
      };
      for (const Expected& e : table) {
        EXPECT_EQ(e.control->geometry(), e.place) << e.text.toStdString();
        if (auto* button = qobject_cast<QPushButton*>(e.control)) {
          EXPECT_EQ(button->text(), e.text);
        }
        EXPECT_EQ(e.control->font(), QApplication::font()) << e.text.toStdString();
      }
      EXPECT_EQ(a.warningLabel->text(), "");
      EXPECT_TRUE(a.warningLabel->wordWrap());
      // Creation order is the order of the focus chain's buttons.
      const QList<QWidget*> children = a.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
      ASSERT_GE(children.size(), 6);
      EXPECT_EQ(children.mid(0, 6), (QList<QWidget*>{a.warningLabel, a.donateButton, a.bannerView, a.aboutTextBox,
                                                    a.websiteButton, a.closeButton}));

      // The banner, pixel for pixel.
      const std::optional<Image> banner = DecodeBmp(assets::about_banner_bmp);
      ASSERT_TRUE(banner);
      const QImage shown = a.bannerView->pixmap().toImage();
      ASSERT_EQ(shown.size(), QSize(467, 37));
      for (const QPoint p : {QPoint(0, 0), QPoint(466, 36), QPoint(20, 18), QPoint(200, 10)}) {
        const Pixel& want = banner->row(p.y())[p.x()];
        EXPECT_EQ(shown.pixel(p), qRgb(want.r, want.g, want.b)) << p.x() << "," << p.y();
      }

      EXPECT_TRUE(a.aboutTextBox->isReadOnly());
      QString text = QString::fromStdString(Cp1252ToUtf8(AboutText(portable, TotalPhysicalMemory())));
      EXPECT_EQ(a.aboutTextBox->toPlainText(), text.replace("\r\n", "\n"));
      EXPECT_TRUE(a.aboutTextBox->toPlainText().contains(portable ? "Version: 2.1 (portable)\n\n"
                                                                  : "Version: 2.1\n\n"));
      a.reject();
    });
  }
}

TEST_F(HelpMenuTest, WebButtonsHandTheAddressesToTheBrowserAndLeaveTheWindowOpen) {
  RunAbout([&](AboutWindow& a) {
    QTest::mouseClick(a.donateButton, Qt::LeftButton);
    QTest::mouseClick(a.websiteButton, Qt::LeftButton);
    EXPECT_TRUE(a.isVisible());
    EXPECT_EQ(started, (std::vector<StartedProgram>{{"iexplore", DonationAddress(), ""}, {"iexplore", WebsiteAddress(), ""}}));
    QTest::mouseClick(a.closeButton, Qt::LeftButton);
  });
  // The close box and Escape end it too. Centred over a main window in the
  // screen's corner, the wider window would stick out to the left: it
  // keeps to the screen's edge instead.
  window->move(0, 0);
  RunAbout([](AboutWindow& a) {
    EXPECT_EQ(a.frameGeometry().left(), 0);
    a.close();
  });
  RunAbout([](AboutWindow& a) { QTest::keyClick(&a, Qt::Key_Escape); });
}

}  // namespace
}  // namespace tsw::test
