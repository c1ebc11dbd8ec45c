// Where the main window starts and where the layer dialogs open: the outer
// corner of each frame, as the user sees the windows on the screen.
#include <gtest/gtest.h>

#include <QWidget>

#include "app/editor_startup.h"
#include "app/main_window.h"
#include "core/scratch_folder.h"
#include "dialogs/image_layer_dialog.h"
#include "dialogs/text_layer_dialog.h"
#include "editor_fixture.h"
#include "scripted_interaction.h"
#include "ui/window_placement.h"

namespace tsw::test {
namespace {

const QRect kDesktop(0, 0, 1280, 1024);

TEST(WindowPlacement, TheMainWindowStartsAtTheStoredCornerOrCentred) {
  struct Case {
    int save, x, y;
    QPoint corner;
  };
  const QSize outer(417, 456);  // 415 x 435 inside a 1-pixel border and a 20-pixel title bar
  const QPoint centred(431, 284);
  const Case cases[] = {
      {1, 100, 150, {100, 150}}, {1, 0, 0, {0, 0}},          {1, 5000, 3000, {5000, 3000}},  // beyond: as stored
      {0, 100, 150, centred},    {1, -1, 150, centred},      {1, 100, -1, centred},
      {2, 100, 150, centred},  // only exactly 1 keeps positions
  };
  for (const Case& c : cases) {
    AppSettings settings;
    settings.SaveWindowPos = c.save;
    settings.WinX = c.x;
    settings.WinY = c.y;
    EXPECT_EQ(StartCorner(settings, kDesktop, outer), c.corner) << c.save << " " << c.x << "," << c.y;
  }
}

TEST(WindowPlacement, DialogFramesAreCentredOverTheMainWindowsFrame) {
  struct Case {
    QRect owner;  // the main window's frame
    QSize client;
    QMargins frame;
    QPoint corner;
  };
  const QMargins openbox(1, 20, 1, 1);
  const Case cases[] = {
      {{98, 110, 417, 456}, {380, 200}, openbox, {115, 227}},  // text layer dialog, frame 382 x 221
      {{98, 110, 417, 456}, {380, 204}, openbox, {115, 225}},  // image layer dialog, frame 382 x 225
      {{98, 110, 417, 456}, {380, 200}, {}, {116, 238}},       // no frame: the client area is centred
      {{0, 0, 417, 456}, {500, 500}, openbox, {0, 0}},         // larger than the owner: clamped
      {{-300, 50, 417, 456}, {380, 200}, openbox, {0, 167}},   // main window off the left edge
      {{40, -400, 417, 456}, {380, 200}, openbox, {57, 0}},    // and off the top
  };
  for (const Case& c : cases)
    EXPECT_EQ(CentredOuterCorner(c.owner, OuterSize(c.client, c.frame)), c.corner)
        << c.owner.x() << "," << c.owner.y() << " " << c.client.height();
}

// Records where the hidden main window stood when the first message came.
class WatchingInteraction : public ScriptedInteraction {
 public:
  QWidget* window = nullptr;
  std::optional<QPoint> cornerAtMessage;
  bool nativeAtMessage = false;
  void showMessage(const std::string& title, const std::string& text, Icon icon) override {
    if (!cornerAtMessage) {
      cornerAtMessage = window->pos();
      nativeAtMessage = window->testAttribute(Qt::WA_WState_Created);
    }
    ScriptedInteraction::showMessage(title, text, icon);
  }
};

// A message about the command-line project is raised before the main window
// is shown. A real message box parented to the hidden window creates its
// native window; placed only afterwards, the window manager would put the
// client area, not the frame, at the stored corner.
TEST(WindowPlacement, TheMainWindowIsPlacedBeforeTheCommandLineProjectCanRaiseAMessage) {
  ScratchFolder folder;
  WatchingInteraction ui;
  EditorEnvironment env;
  env.programFolder = folder / "";
  env.data.DataFolder = folder / "";
  env.ui = &ui;
  env.settings.WinX = 100;
  env.settings.WinY = 150;
  MainWindow window(std::move(env));
  ui.window = &window;
  PrepareMainWindow(window, folder / "missing.tsw", kDesktop);
  ASSERT_TRUE(ui.cornerAtMessage);
  EXPECT_EQ(ui.last().text, "Could not read the project file. Please check the path and try again.");
  EXPECT_EQ(*ui.cornerAtMessage, QPoint(100, 150));
  EXPECT_TRUE(ui.nativeAtMessage);
  window.show();
  EXPECT_EQ(window.frameGeometry().topLeft(), QPoint(100, 150));
}

TEST_F(EditorTest, LayerDialogsOpenWithTheirFrameCentredOverTheMainWindow) {
  const QRect owner = window->frameGeometry();
  ASSERT_NE(owner, window->geometry());  // the offscreen platform frames its windows too
  TextLayerDialog text(window.get(), ui, nullptr, 96);
  ImageLayerDialog image(window.get(), ui, nullptr);
  for (QDialog* dialog : {static_cast<QDialog*>(&text), static_cast<QDialog*>(&image)}) {
    dialog->show();
    const QRect frame = dialog->frameGeometry();
    const int left = frame.left() - owner.left(), right = owner.right() - frame.right();
    const int top = frame.top() - owner.top(), bottom = owner.bottom() - frame.bottom();
    EXPECT_LE(std::abs(left - right), 1) << dialog->windowTitle().toStdString() << " " << left << " " << right;
    EXPECT_LE(std::abs(top - bottom), 1) << dialog->windowTitle().toStdString() << " " << top << " " << bottom;
  }
}

}  // namespace
}  // namespace tsw::test
