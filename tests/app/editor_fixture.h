#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "core/scratch_folder.h"
#include "scripted_interaction.h"
#include "storage/effect_catalogs.h"
#include "system/registry.h"

namespace tsw::test {

// A program the editor asked to start.
struct StartedProgram {
  std::string file, arguments, folder;
  friend bool operator==(const StartedProgram&, const StartedProgram&) = default;
  friend std::ostream& operator<<(std::ostream& out, const StartedProgram& s) {
    return out << "{" << s.file << " | " << s.arguments << " | " << s.folder << "}";
  }
};

// A main window on the shipped catalogs, with a scratch data folder and the
// scripted interaction answering its questions.
class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EditorEnvironment env;
    env.programFolder = folder / "";
    env.data.DataFolder = folder / "";
    // Never the real home or the system's folders.
    SetKeyStoreLocations({DefaultKeyStoreLocations(env.data.DataFolder).userStore, folder / "machine-keys"});
    env.catalogs = LoadEffectCatalogs(TSW_SHIPPED_CATALOGS_DIR);
    env.ui = &ui;
    // Nothing is really started: the browser and the help are written down.
    env.start = [this](const std::string& file, const std::string& arguments, const std::string& workFolder) {
      started.push_back({file, arguments, workFolder});
    };
    window = std::make_unique<MainWindow>(std::move(env));
    window->show();
    window->RenderUserbar();
  }

  // The menu item whose caption starts with `caption` in the named menu
  // (searched through submenus too); null when there is none.
  QAction* MenuItem(const QString& menu, const QString& caption) const {
    for (QAction* top : window->menuBar()->actions())
      if (top->text() == menu && top->menu()) return Find(top->menu(), caption);
    return nullptr;
  }
  QStringList MenuCaptions(const QString& menu) const {
    QStringList captions;
    for (QAction* top : window->menuBar()->actions())
      if (top->text() == menu && top->menu())
        for (QAction* a : top->menu()->actions()) captions << (a->isSeparator() ? "-" : a->text());
    return captions;
  }

  ScratchFolder folder;
  ScriptedInteraction ui;
  std::vector<StartedProgram> started;
  std::unique_ptr<MainWindow> window;

 private:
  static QAction* Find(QMenu* menu, const QString& caption) {
    for (QAction* a : menu->actions()) {
      if (a->menu())
        if (QAction* inner = Find(a->menu(), caption)) return inner;
      if (!a->isSeparator() && a->text().startsWith(caption)) return a;
    }
    return nullptr;
  }
};

}  // namespace tsw::test
