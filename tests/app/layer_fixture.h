#pragma once

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <string>

#include "dialogs/image_layer_dialog.h"
#include "dialogs/text_layer_dialog.h"
#include "editor_fixture.h"
#include "image/codecs/image_encode.h"

namespace tsw::test {

// Runs `act` on the layer dialog once its own event loop has shown it.
template <typename Dialog>
void WhenOpen(std::function<void(Dialog&)> act) {
  QTimer::singleShot(0, [act] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* dialog = qobject_cast<Dialog*>(w); dialog != nullptr && dialog->isVisible()) {
        act(*dialog);
        return;
      }
    ADD_FAILURE() << "no layer dialog is open";
  });
}

// The editor with the means to add layers through their dialogs and to find
// them in the layer list.
class LayerEditorTest : public EditorTest {
 protected:
  // A picture file of one colour in the scratch folder, for image layers.
  std::string SolidPicture(int w, int h, Pixel color, const char* name) {
    Image picture(w, h, 24);
    std::fill(picture.pixels.begin(), picture.pixels.end(), color);
    const std::string path = folder / name;
    EXPECT_TRUE(WriteImageFile(picture, path, ExportFormat::Png));
    return path;
  }

  // No effects and no border, so a layer's pixels are easy to find.
  void PlainBackground() {
    for (auto& row : EffectRows()) QTest::mouseClick(row.check, Qt::LeftButton, {}, QPoint(6, 7));
    QTest::mouseClick(BorderCheck(), Qt::LeftButton, {}, QPoint(6, 7));
  }

  void AddText(const QString& name, const QString& text) {
    SetName(name);
    LayerTypeCombo()->setCurrentIndex(0);
    WhenOpen<TextLayerDialog>([text](TextLayerDialog& d) {
      d.textField->setText(text);
      QTest::mouseClick(d.acceptButton, Qt::LeftButton);
    });
    QTest::mouseClick(AddLayerButton(), Qt::LeftButton);
  }
  void AddImage(const QString& name, const std::string& path) {
    SetName(name);
    LayerTypeCombo()->setCurrentIndex(1);
    WhenOpen<ImageLayerDialog>([path](ImageLayerDialog& d) {
      d.pathField->setText(QString::fromStdString(path));
      QTest::mouseClick(d.acceptButton, Qt::LeftButton);
    });
    QTest::mouseClick(AddLayerButton(), Qt::LeftButton);
  }
  void SetName(const QString& name) {
    LayerNameField()->clear();
    QTest::keyClicks(LayerNameField(), name);
  }
  QStringList Rows() const {
    QStringList rows;
    for (int i = 0; i < LayerList()->topLevelItemCount(); ++i)
      rows << LayerList()->topLevelItem(i)->text(0) + "/" + LayerList()->topLevelItem(i)->text(1);
    return rows;
  }
  void Select(int row) {
    QTreeWidgetItem* item = LayerList()->topLevelItem(row);
    QTest::mouseClick(LayerList()->viewport(), Qt::LeftButton, {},
                      LayerList()->visualItemRect(item).center());
  }
  int SelectedRow() const {
    const auto selected = LayerList()->selectedItems();
    return selected.isEmpty() ? -1 : LayerList()->indexOfTopLevelItem(selected.front());
  }
  LayerBase& LayerAt(int row) {
    return *FindLayer(window->project(), LayerList()->topLevelItem(row)->data(0, Qt::UserRole).toInt()).base();
  }
  Pixel UserbarAt(int x, int y) const { return window->renderTargets().userbar.at(x, y); }
};

}  // namespace tsw::test
