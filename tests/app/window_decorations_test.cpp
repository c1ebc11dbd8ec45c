// What the window manager is asked to draw around the main window and the
// layer dialogs, and the fixed column widths of the layer list.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include "dialogs/image_layer_dialog.h"
#include "dialogs/text_layer_dialog.h"
#include "editor_fixture.h"

namespace tsw::test {
namespace {

constexpr Qt::WindowFlags kButtons = Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                                     Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint;

TEST_F(EditorTest, TheMainWindowHasATitleBarWithMinimiseAndCloseOnly) {
  const Qt::WindowFlags flags = window->windowFlags();
  EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Window);
  // Without the customise hint the platform adds the buttons it likes.
  EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
  EXPECT_EQ(flags & (kButtons | Qt::WindowTitleHint), Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  EXPECT_EQ(window->minimumSize(), window->maximumSize());
}

TEST_F(EditorTest, TheLayerListsColumnsKeepTheirWidths) {
  SettingsPanel()->setCurrentIndex(2);
  EXPECT_EQ(LayerList()->columnWidth(0), 200);
  EXPECT_EQ(LayerList()->columnWidth(1), 165);
  EXPECT_EQ(LayerList()->header()->sectionSize(1), 165);
}

// The dialogs have a title bar and nothing on it; the close key combination
// of the window manager and Escape still end them, as Cancel does.
TEST(LayerDialogFrames, TitleBarOnlyAndCloseOrEscapeCancel) {
  for (const bool escape : {false, true}) {
    ScriptedInteraction ui;
    TextLayerDialog text(nullptr, ui, nullptr, 96);
    ImageLayerDialog image(nullptr, ui, nullptr);
    text.textField->setText("Hi");
    image.pathField->setText("/nowhere.png");
    for (QDialog* dialog : {static_cast<QDialog*>(&text), static_cast<QDialog*>(&image)}) {
      const std::string title = dialog->windowTitle().toStdString();
      EXPECT_EQ(dialog->windowFlags(), Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) << title;
      dialog->show();
      if (escape)
        QTest::keyClick(dialog, Qt::Key_Escape);
      else
        dialog->close();
      EXPECT_FALSE(dialog->isVisible()) << title;
      EXPECT_EQ(dialog->result(), QDialog::Rejected) << title;
    }
    EXPECT_FALSE(text.takeResult());
    EXPECT_FALSE(image.takeResult());
    EXPECT_TRUE(ui.asked.empty());  // no check ran, as Accept's would
  }
}

}  // namespace
}  // namespace tsw::test
