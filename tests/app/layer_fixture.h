#pragma once

#include <QApplication>
#include <QRadioButton>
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

// The colours of the pictures LayerEditorTest's AddLogo and AddBadge add.
inline constexpr Pixel kLogoColor{200, 30, 30, 255};
inline constexpr Pixel kBadgeColor{20, 40, 220, 255};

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
  // Like AddText, in the dialog's custom (system) font.
  void AddSystemFontText(const QString& name, const QString& text) {
    SetName(name);
    LayerTypeCombo()->setCurrentIndex(0);
    WhenOpen<TextLayerDialog>([text](TextLayerDialog& d) {
      d.textField->setText(text);
      d.customFontChoice->click();
      QTest::mouseClick(d.acceptButton, Qt::LeftButton);
    });
    QTest::mouseClick(AddLayerButton(), Qt::LeftButton);
  }
  // "Logo", a 6 x 4 picture of kLogoColor, and "Badge", 3 x 3 of
  // kBadgeColor; each at the new layer's place, (5, 3).
  void AddLogo() { AddImage("Logo", SolidPicture(6, 4, kLogoColor, "logo.png")); }
  void AddBadge() { AddImage("Badge", SolidPicture(3, 3, kBadgeColor, "badge.png")); }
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
