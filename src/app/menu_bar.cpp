// The menu bar, rebuilt whenever the recent list changes, and the keyboard
// shortcuts.
#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>

#include <functional>
#include <iterator>

#include "app/icon_set.h"
#include "app/main_window.h"
#include "app/text_convert.h"

#ifndef TSW_WEBSITE_DOMAIN
#define TSW_WEBSITE_DOMAIN "www.tandrel.com"
#endif

namespace tsw {
namespace {

// A tab in a caption puts the text after it in the shortcut column; the keys
// themselves are window shortcuts, so the items carry none of their own.
QAction* Item(QMenu* menu, const QString& caption, int icon = -1) {
  QAction* action = menu->addAction(caption);
  if (icon >= 0) action->setIcon(IconSet(icon));
  action->setIconVisibleInMenu(true);
  return action;
}

}  // namespace

void MainWindow::BuildMenuBar() {
  auto* bar = new QMenuBar(this);
  QMenu* file = bar->addMenu(tr("File"));
  connect(Item(file, tr("New\tCtrl+N"), kIconNew), &QAction::triggered, this, [this] { ResetProject(true); });
  connect(Item(file, tr("Open project\tCtrl+O"), kIconOpen), &QAction::triggered, this, [this] { OpenProject({}); });
  connect(Item(file, tr("Save project\tCtrl+S"), kIconSave), &QAction::triggered, this,
          [this] { SaveProjectCommand(); });
  connect(Item(file, tr("Save project As")), &QAction::triggered, this, [this] { SaveProject({}); });
  file->addSeparator();
  connect(Item(file, tr("Save userbar\tCtrl+E")), &QAction::triggered, this, [this] { ExportUserbar(); });
  if (!env_.recent.empty()) {
    file->addSeparator();
    QMenu* recent = file->addMenu(tr("Recent projects"));
    connect(Item(recent, tr("Clear list"), kIconClearList), &QAction::triggered, this, [this] { ClearRecentList(); });
    recent->addSeparator();
    for (std::size_t i = 0; i < env_.recent.size(); ++i) {
      QString caption = FromPath(RecentEntryCaption(i, env_.recent[i]));
      caption.replace('&', "&&");  // a file name is not a mnemonic
      const int position = static_cast<int>(i) + 1;
      connect(Item(recent, caption), &QAction::triggered, this, [this, position] { OpenRecentEntry(position); });
    }
  }
  file->addSeparator();
  connect(Item(file, tr("Exit\tAlt+F4"), kIconExit), &QAction::triggered, this, [this] { ExitCommand(); });

  QMenu* settings = bar->addMenu(tr("Settings"));
  connect(Item(settings, tr("Preferences"), kIconPreferences), &QAction::triggered, this,
          [this] { PreferencesCommand(); });
  QMenu* help = bar->addMenu(tr("Help"));
  connect(Item(help, tr("Contents\tF1"), kIconHelp), &QAction::triggered, this, [this] { HelpCommand(); });
  help->addSeparator();
  //: %1 is the maker's web address.
  connect(Item(help, tr("%1 Website").arg(QStringLiteral(TSW_WEBSITE_DOMAIN)), kIconWebsite), &QAction::triggered, this,
          [this] { WebsiteCommand(); });
  help->addSeparator();
  connect(Item(help, tr("About"), kIconAbout), &QAction::triggered, this, [this] { AboutCommand(); });

  setMenuBar(bar);  // replaces, and deletes, the previous bar
}

// The keys of the window's shortcuts, in the order RegisterShortcuts binds them.
constexpr const char* kShortcutKeys[] = {"Ctrl+N", "Ctrl+O", "Ctrl+S", "Ctrl+E", "F1"};

bool IsWindowShortcut(QKeyCombination keys) {
  for (const char* text : kShortcutKeys)
    if (QKeySequence(text)[0] == keys) return true;
  return false;
}

void MainWindow::RegisterShortcuts() {
  const std::function<void()> commands[] = {
      [this] { ResetProject(true); },
      [this] { OpenProject({}); },
      [this] { SaveProjectCommand(); },
      [this] { ExportUserbar(); },
      [this] { HelpCommand(); },
  };
  for (std::size_t i = 0; i < std::size(kShortcutKeys); ++i)
    connect(new QShortcut(QKeySequence(kShortcutKeys[i]), this), &QShortcut::activated, this, commands[i]);
  // Sees the keys before a focused text field can claim them (see eventFilter).
  qApp->installEventFilter(this);
}

}  // namespace tsw
