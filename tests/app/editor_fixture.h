#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <array>
#include <filesystem>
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

// The editor's controls, found by their object names under a window.
class EditorControls {
 public:
  explicit EditorControls(const QWidget* root = nullptr) : root_(root) {}

  // One effect row of the page "General".
  struct EffectRow {
    QCheckBox* check = nullptr;
    QComboBox* combo = nullptr;
    QPushButton* colorButton = nullptr;
    QPushButton* flipVertButton = nullptr;
    QPushButton* flipHorizButton = nullptr;
    QSlider* transparencyBar = nullptr;
  };
  // Inner glow, scanlines, highlight.
  std::array<EffectRow, 3> EffectRows() const {
    std::array<EffectRow, 3> rows;
    const char* const prefixes[3] = {"Glow", "Scanline", "Highlight"};
    for (std::size_t k = 0; k < rows.size(); ++k) {
      const QString p = prefixes[k];
      rows[k] = {Named<QCheckBox>(p + "Check"),            Named<QComboBox>(p + "Combo"),
                 Named<QPushButton>(p + "ColorButton"),     Named<QPushButton>(p + "FlipVertButton"),
                 Named<QPushButton>(p + "FlipHorizButton"), Named<QSlider>(p + "TransparencyBar")};
    }
    return rows;
  }
  // First red, green, blue, second red, green, blue.
  std::array<QSlider*, 6> ColorBars() const { return Channels<QSlider>("Bar"); }
  std::array<QLineEdit*, 6> ColorFields() const { return Channels<QLineEdit>("Field"); }

  QTabWidget* SettingsPanel() const { return Named<QTabWidget>("SettingsPanel"); }
  QFrame* PreviewFrame() const { return Named<QFrame>("PreviewFrame"); }
  QLabel* PreviewView() const { return Named<QLabel>("PreviewView"); }
  QCheckBox* BorderCheck() const { return Named<QCheckBox>("BorderCheck"); }
  QPushButton* BorderColorButton() const { return Named<QPushButton>("BorderColorButton"); }
  QComboBox* GradientTypeCombo() const { return Named<QComboBox>("GradientTypeCombo"); }
  QTreeWidget* LayerList() const { return Named<QTreeWidget>("LayerList"); }
  QLineEdit* LayerNameField() const { return Named<QLineEdit>("LayerNameField"); }
  QComboBox* LayerTypeCombo() const { return Named<QComboBox>("LayerTypeCombo"); }
  QSlider* LayerTransparencyBar() const { return Named<QSlider>("LayerTransparencyBar"); }
  QSlider* LayerScaleBar() const { return Named<QSlider>("LayerScaleBar"); }
  QPushButton* MoveLeftButton() const { return Named<QPushButton>("MoveLeftButton"); }
  QPushButton* MoveUpButton() const { return Named<QPushButton>("MoveUpButton"); }
  QPushButton* MoveRightButton() const { return Named<QPushButton>("MoveRightButton"); }
  QPushButton* MoveDownButton() const { return Named<QPushButton>("MoveDownButton"); }
  QLabel* PositionLabel() const { return Named<QLabel>("PositionLabel"); }
  QSpinBox* PositionXSpin() const { return Named<QSpinBox>("PositionXSpin"); }
  QSpinBox* PositionYSpin() const { return Named<QSpinBox>("PositionYSpin"); }
  QPushButton* AddLayerButton() const { return Named<QPushButton>("AddLayerButton"); }
  QPushButton* EditLayerButton() const { return Named<QPushButton>("EditLayerButton"); }
  QPushButton* RemoveLayerButton() const { return Named<QPushButton>("RemoveLayerButton"); }
  QPushButton* ForegroundButton() const { return Named<QPushButton>("ForegroundButton"); }
  QPushButton* BackgroundButton() const { return Named<QPushButton>("BackgroundButton"); }

  // The control of that name and type; a missing one fails the test.
  template <typename T>
  T* Named(const QString& name) const {
    T* control = root_ != nullptr ? root_->findChild<T*>(name) : nullptr;
    if (control == nullptr) ADD_FAILURE() << "no control named " << name.toStdString();
    return control;
  }

 protected:
  const QWidget* root_ = nullptr;

 private:
  template <typename T>
  std::array<T*, 6> Channels(const char* kind) const {
    std::array<T*, 6> controls{};
    const char* const names[6] = {"FirstRed", "FirstGreen", "FirstBlue", "SecondRed", "SecondGreen", "SecondBlue"};
    for (std::size_t i = 0; i < controls.size(); ++i) controls[i] = Named<T>(QString(names[i]) + kind);
    return controls;
  }
};

// A main window on the shipped catalogs, with a scratch data folder and the
// scripted interaction answering its questions.
class EditorTest : public ::testing::Test, public EditorControls {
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
    root_ = window.get();
    window->show();
    window->RenderUserbar();
  }

  // The night-owl sample (a userbar with text, effects and a gradient, so
  // that its pixels say something), opened from a copy in the scratch folder
  // named `name`; what opening asked is forgotten.
  std::string OpenSampleCopy(const std::string& name = "night-owl.tsw") {
    const std::string path = folder / name;
    std::filesystem::copy_file(std::string(TSW_EXAMPLES_DIR) + "/night-owl.tsw", path);
    window->OpenProject(path);
    ui.asked.clear();
    return path;
  }

  // The window becomes the active one, which its shortcuts need.
  void ActivateWindow() {
    window->activateWindow();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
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
