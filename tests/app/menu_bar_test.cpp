// The menu bar, the recent-projects submenu and the keyboard shortcuts.
#include <QApplication>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSlider>
#include <QTabWidget>
#include <QKeyEvent>
#include <QTest>

#include <filesystem>

#include "editor_fixture.h"
#include "storage/app_settings.h"

namespace tsw::test {
namespace {

// A tab separates a caption from its shortcut and "-" stands for a separator. Used both for a
// fresh start and after Clear list, which has to bring back exactly this menu.
const QStringList kFileMenuWithoutRecent = {"New\tCtrl+N", "Open project\tCtrl+O", "Save project\tCtrl+S",
                                            "Save project As", "-", "Save userbar\tCtrl+E",
                                            "Copy userbar\tCtrl+Shift+C",
                                            "Save animated userbar…\tCtrl+Shift+E", "Export window\tF3", "-",
                                            "Exit\tAlt+F4"};

class MenuBarTest : public EditorTest {
 protected:
  // Copies a sample project into the scratch folder under `name`.
  std::string SampleCopy(const std::string& name) {
    const std::string path = folder / name;
    // copy_file throws when the target exists, so a name can be used only once per test.
    std::filesystem::copy_file(std::string(TSW_EXAMPLES_DIR) + "/classic.tsw", path);
    return path;
  }
  QStringList RecentCaptions() const {
    QStringList captions;
    if (QAction* sub = MenuItem("File", "Recent projects"); sub && sub->menu())
      for (QAction* a : sub->menu()->actions()) captions << (a->isSeparator() ? "-" : a->text());
    return captions;
  }
};

TEST_F(MenuBarTest, MenusReadAsTheyShouldWithAnEmptyRecentList) {
  EXPECT_EQ(MenuCaptions("File"), kFileMenuWithoutRecent);
  EXPECT_EQ(MenuCaptions("Settings"),
            QStringList({"Preferences", "-", "Text style…", "Template data…", "Centre horizontally",
                         "Centre vertically"}));
  const QStringList help = MenuCaptions("Help");
  // Stops here on a wrong count, before the indexing below could run past the end.
  ASSERT_EQ(help.size(), 5);
  EXPECT_EQ(help[0], "Contents\tF1");
  EXPECT_EQ(help[1], "-");
  // Only the form is checked: lower-case parts joined by at least one dot, then a space and
  // "Website".
  EXPECT_TRUE(QRegularExpression("^[a-z0-9-]+(\\.[a-z0-9-]+)+ Website$").match(help[2]).hasMatch()) << help[2].toStdString();
  EXPECT_EQ(help[3], "-");
  EXPECT_EQ(help[4], "About");
  EXPECT_EQ(MenuItem("File", "Recent projects"), nullptr);
}

TEST_F(MenuBarTest, OpenedProjectsAppearMostRecentFirstAndClearListRemovesThem) {
  const std::string a = SampleCopy("a.tsw"), b = SampleCopy("b.tsw"), c = SampleCopy("c.tsw");
  for (const std::string& path : {a, b, c}) window->OpenProject(path);

  EXPECT_EQ(MenuCaptions("File"),
            QStringList({"New\tCtrl+N", "Open project\tCtrl+O", "Save project\tCtrl+S", "Save project As", "-",
                         "Save userbar\tCtrl+E", "Copy userbar\tCtrl+Shift+C",
                         "Save animated userbar…\tCtrl+Shift+E", "Export window\tF3", "-", "Recent projects", "-",
                         "Exit\tAlt+F4"}));
  EXPECT_EQ(RecentCaptions(), QStringList({"Clear list", "-", "1) c.tsw", "2) b.tsw", "3) a.tsw"}));
  // The stored list holds whole paths, while the menu shows only the file names.
  EXPECT_EQ(LoadRecentList(folder / ""), RecentList({c, b, a}));

  // Reopening an entry moves it to the top without repeating it.
  window->OpenProject(a);
  EXPECT_EQ(RecentCaptions(), QStringList({"Clear list", "-", "1) a.tsw", "2) c.tsw", "3) b.tsw"}));

  // Without this the later check that the file is gone would prove nothing.
  ASSERT_TRUE(std::filesystem::exists(folder / "Recent.ini"));
  // Opening projects may already have asked something, so only the increase counts.
  const std::size_t askedBefore = ui.asked.size();
  MenuItem("File", "Clear list")->trigger();
  EXPECT_EQ(ui.asked.size(), askedBefore);  // no question
  EXPECT_EQ(MenuItem("File", "Recent projects"), nullptr);
  EXPECT_EQ(MenuCaptions("File"), kFileMenuWithoutRecent);
  EXPECT_FALSE(std::filesystem::exists(folder / "Recent.ini"));
  EXPECT_TRUE(window->environment().recent.empty());
  // The project in memory is not touched by clearing the list.
  EXPECT_EQ(window->windowTitle(), "a.tsw - Tandrel Stripewright v2.1");
}

TEST_F(MenuBarTest, AnAmpersandInAFileNameIsShownNotTakenForAMnemonic) {
  window->OpenProject(SampleCopy("rock&roll.tsw"));
  // Looked up by number, so the search does not depend on how the & is written in the caption.
  QAction* entry = MenuItem("File", "1) ");
  ASSERT_NE(entry, nullptr);
  // In a Qt caption a lone & marks the next letter as the mnemonic and && stands for a real one.
  // An unescaped name would resolve to "1) rockroll.tsw".
  EXPECT_EQ(entry->iconText(), "1) rock&roll.tsw");  // the caption with mnemonics resolved
}

// Each shortcut starts its command wherever the focus is in the window: what
// the command asks first shows which one ran.
TEST_F(MenuBarTest, ShortcutsStartTheirCommandsWhereverTheFocusIs) {
  struct Case {
    const char* keys;
    const char* kind;
    const char* title;
    const char* textStart;
  };
  const Case cases[] = {
      {"Ctrl+N", "question", "Please confirm", "Creating a new project"},
      {"Ctrl+O", "question", "Please confirm", "Opening an existing project"},
      {"Ctrl+S", "save", "Save project", "TSW project"},
      {"Ctrl+E", "save", "Please choose where to save the file", "PNG file"},
  };
  window->activateWindow();
  QApplication::setActiveWindow(window.get());
  // Widgets report the focus only in the active window, so the loop below must not start before
  // the window is active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  QWidget* const focusPlaces[] = {EffectRows()[0].transparencyBar, ColorFields()[0], LayerNameField()};
  for (QWidget* focus : focusPlaces) {
    // A widget on a hidden page cannot take the focus, so its page comes to the front first. This
    // relies on the widget being a direct child of the page.
    SettingsPanel()->setCurrentWidget(focus->parentWidget());
    focus->setFocus();
    ASSERT_TRUE(focus->hasFocus());
    for (const Case& c : cases) {
      SCOPED_TRACE(focus->objectName().toStdString() + " " + c.keys);
      // Leaves only what this key press asks, so the count and last() belong to this case.
      ui.asked.clear();
      QTest::keySequence(window.get(), QKeySequence(c.keys));
      ASSERT_EQ(ui.asked.size(), 1u);  // answered No or cancelled: nothing follows
      EXPECT_EQ(ui.last().kind, c.kind);
      EXPECT_EQ(ui.last().title, c.title);
      EXPECT_TRUE(ui.last().text.starts_with(c.textStart)) << ui.last().text;
    }
  }
}

// A text field keeps keys such as Ctrl+A (select all) for itself, and leaves
// them to the window once the window has an action for them.
TEST_F(MenuBarTest, TextFieldsLeaveTheKeysOfTheWindowsActionsToTheWindow) {
  QWidget* const fields[] = {ColorFields()[0], LayerNameField(), PositionXSpin()};
  // Qt sends ShortcutOverride to the focused widget before it tries the shortcuts; a widget that
  // accepts it keeps the key for itself.
  const auto claims = [](QWidget* field) {
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_A, Qt::ControlModifier);
    // Events are created accepted, so without this every field would seem to claim the key.
    override.ignore();
    QCoreApplication::sendEvent(field, &override);
    return override.isAccepted();
  };
  // Shows first that the fields do claim Ctrl+A, so that the later refusal can be put down to the
  // added action.
  for (QWidget* field : fields) EXPECT_TRUE(claims(field)) << field->objectName().toStdString();
  // The window owns the action as its parent, but the shortcut works only once addAction has
  // attached it.
  auto* action = new QAction(window.get());
  action->setShortcut(QKeySequence("Ctrl+A"));
  action->setShortcutContext(Qt::WindowShortcut);
  window->addAction(action);
  for (QWidget* field : fields) EXPECT_FALSE(claims(field)) << field->objectName().toStdString();
}

}  // namespace
}  // namespace tsw::test
