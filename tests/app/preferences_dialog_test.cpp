// Settings -> Preferences: the dialog driven as a user would, with the
// settings file, the recent list and the key stores in the scratch folder.
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <optional>
#include <utility>

#include "dialogs/preferences_dialog.h"
#include "editor_fixture.h"
#include "storage/app_settings.h"
#include "system/registry.h"

namespace tsw::test {
namespace {

// Other groups and a comment, in the form the settings file writes, so that
// the bytes show what changed.
constexpr const char* kConfig =
    "; kept\r\n[First]\r\nA = 1\r\n[MainSettings]\r\nAssociateExtension = 0\r\nWinX = 12\r\nWinY = 34\r\n"
    "SaveWindowPos = 1\r\nSaveRecents = 2\r\n[Last]\r\nB = x\r\n";

// Only the first occurrence is replaced. If `from` is absent, `find` yields npos and `replace`
// throws std::out_of_range, so an expectation built from a key that kConfig lacks stops the test.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

class PreferencesDialogTest : public EditorTest {
 protected:
  // The base set-up goes first, because the scratch folder and the window are both used below.
  void SetUp() override {
    EditorTest::SetUp();
    // The desktop side of the association goes to the scratch folder too.
    for (auto& [name, value] : desktopFolders_) {
      // The old value is copied into a string before `setenv`, since the pointer from `getenv` may
      // not survive a change of the environment. A variable that was not set keeps an empty
      // optional, which TearDown reads as "unset it again".
      const char* old = std::getenv(name);
      if (old != nullptr) value = old;
      ::setenv(name, (folder / name).c_str(), 1);
    }
    // The window already exists when these files are written, so nothing here reaches it by
    // itself: settings and recent list are loaded into its environment by hand, and the menu bar
    // is built again so that the File menu shows the two entries.
    WriteFileBytes(ConfigPath(), kConfig);
    WriteFileBytes(RecentPath(), "[RecentFiles]\r\nFile1=/p/one.tsw\r\nFile2=/p/two.tsw\r\n");
    EditorEnvironment& env = window->environment();
    env.settings = LoadAppSettings(env.data.DataFolder).settings;
    env.recent = LoadRecentList(env.data.DataFolder);
    window->BuildMenuBar();
  }
  // A variable that was set to nothing is still set, so it comes back as an empty string. Only one
  // that was absent before the test is removed.
  void TearDown() override {
    for (const auto& [name, value] : desktopFolders_)
      if (value)
        ::setenv(name, value->c_str(), 1);
      else
        ::unsetenv(name);
  }

  std::string ConfigPath() const { return ConfigFilePath(window->environment().data.DataFolder); }
  std::string RecentPath() const { return RecentFilePath(window->environment().data.DataFolder); }
  // Reads the link to the running executable, which on Linux gives the test binary's own name. The
  // association tests expect the extension to be registered under that name.
  static std::string ProgramName() {
    return std::filesystem::read_symlink("/proc/self/exe").filename().string();
  }
  // Gives an empty list when the submenu is absent. Separators and the "Clear list" command are
  // skipped, so only the numbered entries are compared.
  QStringList RecentCaptions() const {
    QStringList captions;
    if (QAction* sub = MenuItem("File", "Recent projects"); sub && sub->menu())
      for (QAction* a : sub->menu()->actions())
        if (!a->isSeparator() && a->text() != "Clear list") captions << a->text();
    return captions;
  }

  // Opens the dialog from the menu and lets `act` work on it; the dialog
  // must have ended when the menu command returns.
  void Run(std::function<void(PreferencesDialog&)> act) {
    // Set by the timer callback, so that a menu command that opens no dialog fails the test
    // instead of passing without `act` having run.
    bool seen = false;
    // The callback has to be queued before `trigger()`, which returns only when the dialog has
    // ended. It then runs from the event loop that turns while the dialog is open.
    QTimer::singleShot(0, [&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<PreferencesDialog*>(w); dialog != nullptr && dialog->isVisible()) {
          seen = true;
          // Qt's modality blocks input without changing `isEnabled()`, so this checks that the
          // main window really is disabled meanwhile. The check after `trigger()` makes sure it is
          // enabled again.
          EXPECT_FALSE(window->isEnabled());
          act(*dialog);
          // `act` may have ended the dialog, so the walk over the copied widget list stops here
          // and touches no further pointer.
          return;
        }
    });
    MenuItem("Settings", "Preferences")->trigger();
    EXPECT_TRUE(seen) << "no preferences dialog opened";
    EXPECT_TRUE(window->isEnabled());
    // A dialog object that still exists but is hidden is accepted. Only a visible one counts as
    // open.
    for (QWidget* w : QApplication::topLevelWidgets())
      EXPECT_FALSE(qobject_cast<PreferencesDialog*>(w) && w->isVisible()) << "the dialog is still open";
  }

 private:
  // Each variable with the value it had before the test.
  std::pair<const char*, std::optional<std::string>> desktopFolders_[2] = {{"XDG_DATA_HOME", {}},
                                                                          {"XDG_CONFIG_HOME", {}}};
};

TEST_F(PreferencesDialogTest, WindowControlsAndSwitchesAsStored) {
  Run([this](PreferencesDialog& d) {
    EXPECT_EQ(d.windowTitle(), "TSW Preferences");
    EXPECT_EQ(d.size(), QSize(369, 136));
    // Equal minimum and maximum sizes mean that the user cannot resize the dialog.
    EXPECT_EQ(d.minimumSize(), d.maximumSize());
    // The flags are compared as a whole, so an additional title bar button would fail as well as a
    // missing one.
    EXPECT_EQ(d.windowFlags(), Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                   Qt::WindowCloseButtonHint);
    // One pixel of tolerance, because centres are whole numbers and the dialog's odd width of 369
    // has to be rounded to one side.
    EXPECT_LE(std::abs(d.frameGeometry().center().x() - window->frameGeometry().center().x()), 1);
    EXPECT_LE(std::abs(d.frameGeometry().center().y() - window->frameGeometry().center().y()), 1);
    struct Expected {
      QWidget* control;
      QRect place;
      QString text;
    };
    const Expected table[] = {
        {d.associateCheck, {10, 10, 350, 15}, "Associate the .TSW extension with the program"},
        {d.windowPositionCheck, {10, 35, 350, 15}, "Remember the main window position"},
        {d.recentProjectsCheck, {10, 60, 350, 15}, "Remember recently used projects"},
        {d.separator, {10, 90, 350, 15}, ""},
        {d.closeButton, {80, 105, 100, 25}, "Close"},
        {d.okButton, {185, 105, 100, 25}, "OK"},
    };
    // The separator is no button, so the cast fails for it and its text is not compared. Place and
    // font are checked for all six controls.
    for (const Expected& e : table) {
      EXPECT_EQ(e.control->geometry(), e.place) << e.text.toStdString();
      if (auto* button = qobject_cast<QAbstractButton*>(e.control)) {
        EXPECT_EQ(button->text(), e.text);
      }
      EXPECT_EQ(e.control->font(), QApplication::font()) << e.text.toStdString();
    }
    EXPECT_EQ(d.separator->frameStyle(), QFrame::HLine | QFrame::Sunken);
    // SaveRecents=2 counts as on.
    EXPECT_FALSE(d.associateCheck->isChecked());
    EXPECT_TRUE(d.windowPositionCheck->isChecked());
    EXPECT_TRUE(d.recentProjectsCheck->isChecked());
    // `Run` expects the dialog to be over when the menu command returns, so each callback has to
    // end it in some way.
    d.reject();
  });
}

TEST_F(PreferencesDialogTest, CloseCloseBoxAndEscapeChangeNothing) {
  const std::vector<std::function<void(PreferencesDialog&)>> ways = {
      [](PreferencesDialog& d) { QTest::mouseClick(d.closeButton, Qt::LeftButton); },
      [](PreferencesDialog& d) { d.close(); },
      [](PreferencesDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); },
  };
  const auto recentBytes = ReadFileBytes(RecentPath());
  for (std::size_t i = 0; i < ways.size(); ++i) {
    Run([&](PreferencesDialog& d) {
      // All three boxes are flipped, so a value that leaked through would show as 1, 0, 0 instead
      // of 0, 1, 2. The click goes to the left end, where the indicator is; without a point QTest
      // would click the middle, at x = 175 of 350.
      for (QCheckBox* box : {d.associateCheck, d.windowPositionCheck, d.recentProjectsCheck})
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, 7));
      ways[i](d);
    });
    EXPECT_EQ(ReadFileText(ConfigPath()), kConfig) << i;
    EXPECT_EQ(ReadFileBytes(RecentPath()), recentBytes) << i;
    EXPECT_EQ(RecentCaptions(), QStringList({"1) one.tsw", "2) two.tsw"})) << i;
    const AppSettings& s = window->environment().settings;
    // SaveRecents must still be 2. A 1 would mean that the value had been stored back from the
    // ticked box, as OK does.
    EXPECT_EQ(std::tuple(s.AssociateExtension, s.SaveWindowPos, s.SaveRecents), std::tuple(0, 1, 2)) << i;
    EXPECT_FALSE(std::filesystem::exists(CurrentKeyStoreLocations().userStore)) << i;
    // SetUp pointed the variable at this folder without creating it, so its existence would mean
    // that something of the association had been written.
    EXPECT_FALSE(std::filesystem::exists(folder / "XDG_DATA_HOME")) << i;
    EXPECT_TRUE(ui.asked.empty()) << i;
  }
}

TEST_F(PreferencesDialogTest, OkRewritesTheThreeKeysRegistersAndAsksForARestart) {
  // Nothing changed but the association: SaveRecents=2 goes back as "1".
  Run([](PreferencesDialog& d) {
    QTest::mouseClick(d.associateCheck, Qt::LeftButton, {}, QPoint(6, 7));
    QTest::mouseClick(d.okButton, Qt::LeftButton);
  });
  // The expected text is the original with two values exchanged. The comment, the other sections,
  // the window position and the order of keys must therefore come through byte for byte.
  EXPECT_EQ(ReadFileText(ConfigPath()), Replaced(Replaced(kConfig, "AssociateExtension = 0", "AssociateExtension = 1"),
                                                 "SaveRecents = 2", "SaveRecents = 1"));
  ASSERT_EQ(ui.asked.size(), 1u);
  EXPECT_EQ(ui.last().title, "Information");
  EXPECT_EQ(ui.last().text,
            "The settings file was updated. Please restart the program for the changes to take effect.");
  EXPECT_EQ(ui.last().icon, UserInteraction::Icon::Information);
  // A reference into the window's environment, so the check after the second run sees the values
  // that run stored.
  const AppSettings& s = window->environment().settings;
  EXPECT_EQ(std::tuple(s.AssociateExtension, s.SaveWindowPos, s.SaveRecents), std::tuple(1, 1, 1));
  EXPECT_EQ(RecentCaptions(), QStringList({"1) one.tsw", "2) two.tsw"}));

  const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string userClass = "Software\\Classes\\" + ProgramName();
  EXPECT_EQ(ReadStringValue(RegistryRoot::CurrentUser, "Software\\Classes\\.tsw", ""), ProgramName());
  EXPECT_EQ(ReadStringValue(RegistryRoot::CurrentUser, userClass + "\\DefaultIcon", ""), "\"" + program + "\",0");
  EXPECT_TRUE(KeyExists(RegistryRoot::CurrentUser, userClass + "\\shell\\Open with TSW\\command"));

  // Switched off again: the per-user class goes.
  Run([](PreferencesDialog& d) {
    EXPECT_TRUE(d.associateCheck->isChecked());
    QTest::mouseClick(d.associateCheck, Qt::LeftButton, {}, QPoint(6, 7));
    QTest::mouseClick(d.windowPositionCheck, Qt::LeftButton, {}, QPoint(6, 7));
    QTest::mouseClick(d.okButton, Qt::LeftButton);
  });
  // Built from kConfig again, not from the file of the first round: the association is back at 0,
  // the window position is now 0, and SaveRecents stays at 1.
  EXPECT_EQ(ReadFileText(ConfigPath()),
            Replaced(Replaced(kConfig, "SaveWindowPos = 1", "SaveWindowPos = 0"), "SaveRecents = 2", "SaveRecents = 1"));
  EXPECT_EQ(std::tuple(s.AssociateExtension, s.SaveWindowPos, s.SaveRecents), std::tuple(0, 0, 1));
  EXPECT_FALSE(KeyExists(RegistryRoot::CurrentUser, userClass));
  // One message for each OK, so two by now.
  EXPECT_EQ(ui.asked.size(), 2u);
  EXPECT_EQ(ui.last().text, kRestartMessage);
}

TEST_F(PreferencesDialogTest, SwitchingRecentsOffEmptiesTheListAtOnce) {
  Run([](PreferencesDialog& d) {
    QTest::mouseClick(d.recentProjectsCheck, Qt::LeftButton, {}, QPoint(6, 7));
    QTest::mouseClick(d.okButton, Qt::LeftButton);
  });
  // The other two keys keep their values, so a single line differs.
  EXPECT_EQ(ReadFileText(ConfigPath()), Replaced(kConfig, "SaveRecents = 2", "SaveRecents = 0"));
  EXPECT_FALSE(MenuItem("File", "Recent projects"));
  EXPECT_TRUE(window->environment().recent.empty());
  EXPECT_FALSE(std::filesystem::exists(RecentPath()));
  EXPECT_EQ(window->environment().settings.SaveRecents, 0);
  // Without waiting for a restart: an opened project is not remembered.
  const std::string project = folder / "opened.tsw";
  std::filesystem::copy_file(std::string(TSW_EXAMPLES_DIR) + "/classic.tsw", project);
  window->OpenProject(project);
  EXPECT_FALSE(MenuItem("File", "Recent projects"));
  EXPECT_FALSE(std::filesystem::exists(RecentPath()));

  // Switched on again, the old entries stay gone.
  Run([](PreferencesDialog& d) {
    QTest::mouseClick(d.recentProjectsCheck, Qt::LeftButton, {}, QPoint(6, 7));
    QTest::mouseClick(d.okButton, Qt::LeftButton);
  });
  // The box stores 1 for on. The original 2 does not come back.
  EXPECT_EQ(window->environment().settings.SaveRecents, 1);
  EXPECT_FALSE(MenuItem("File", "Recent projects"));
}

TEST_F(PreferencesDialogTest, ASettingsFileGoneMeanwhileIsReportedAndTheDialogStays) {
  // The settings were loaded in SetUp, so the dialog still opens with the stored values and only
  // the saving can fail.
  std::filesystem::remove(ConfigPath());
  Run([this](PreferencesDialog& d) {
    QTest::mouseClick(d.associateCheck, Qt::LeftButton, {}, QPoint(6, 7));
    QTest::mouseClick(d.recentProjectsCheck, Qt::LeftButton, {}, QPoint(6, 7));
    QTest::mouseClick(d.okButton, Qt::LeftButton);
    // Checked inside the callback, while the dialog is up. The Close button then ends it, as `Run`
    // requires.
    EXPECT_TRUE(d.isVisible());
    ASSERT_EQ(ui.asked.size(), 1u);
    EXPECT_EQ(ui.last().title, "Warning");
    EXPECT_EQ(ui.last().text, "The settings file could not be updated.");
    EXPECT_EQ(ui.last().icon, UserInteraction::Icon::Warning);
    QTest::mouseClick(d.closeButton, Qt::LeftButton);
  });
  EXPECT_FALSE(std::filesystem::exists(ConfigPath()));
  const AppSettings& s = window->environment().settings;
  // The failed save must have no partial effect: memory still holds 0, 1, 2, the recent list
  // survives although its box was cleared, and no association is registered.
  EXPECT_EQ(std::tuple(s.AssociateExtension, s.SaveWindowPos, s.SaveRecents), std::tuple(0, 1, 2));
  EXPECT_EQ(RecentCaptions(), QStringList({"1) one.tsw", "2) two.tsw"}));
  EXPECT_TRUE(std::filesystem::exists(RecentPath()));
  EXPECT_FALSE(std::filesystem::exists(CurrentKeyStoreLocations().userStore));
  EXPECT_EQ(ui.asked.size(), 1u);
}

}  // namespace
}  // namespace tsw::test
