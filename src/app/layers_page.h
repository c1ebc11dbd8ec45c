#pragma once

#include <QWidget>

#include <optional>

#include "model/project.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSlider;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;

namespace tsw {

// The page "Layers": the layer list, whose rows top to bottom are the
// stacking order, and the controls that show and place the selected layer.
class LayersPage : public QWidget {
  Q_OBJECT

 public:
  explicit LayersPage(QWidget* parent = nullptr);

  using QWidget::show;
  // The project's layers in the list, the layer `select` selected and shown
  // when it is there, else the last one; without layers, cleared controls.
  // Runs none of the handlers.
  void show(const Project& project, std::optional<LayerId> select = std::nullopt);
  // The stacking order of the rows into the project.
  void applyTo(Project& project) const;

  // The layer of the selected row; none without a selection.
  std::optional<LayerId> selectedLayer() const;
  // Selects the layer's row as a click on it would, selection handler
  // included; false when no row shows the layer.
  bool selectLayer(LayerId id);
  // The selected layer in the controls, or cleared controls without a
  // selection.
  void showSelection(const Project& project);
  void showPosition(const LayerBase& layer);
  // A row for a new layer at the bottom of the list, selected.
  void appendLayer(const LayerBase& layer, bool isText);
  // A row for the layer right below the selected one (the bottom without a
  // selection), selected.
  void insertLayerAfterSelected(const LayerBase& layer, bool isText);
  // The layer's row greyed when it is hidden, as it normally is otherwise.
  void showHidden(const LayerBase& layer);
  // Takes the selected row away; the controls keep showing its layer.
  void removeSelectedRow();
  // Moves the selected row one place up or down; false when it cannot move.
  bool moveSelectedRow(bool towardsTop);

  // The values a new layer starts with.
  QString layerName() const;
  bool textTypeChosen() const;
  int layerTransparency() const;
  int layerScale() const;

 signals:
  void selectionChanged();
  void transparencyChanged(int value);
  void scaleChanged(int value);
  void moveClicked(int dx, int dy);
  // The user changed a position field while a row is selected.
  void positionChanged(bool x, int value);
  void addClicked();
  void editClicked();
  void removeClicked();
  void reorderClicked(bool towardsTop);
  // From the layer list's context menu.
  void textStyleClicked();
  void centreClicked(bool horizontally);
  void duplicateClicked();
  // Hide the selected layer when it shows, show it when it is hidden.
  void hideClicked();

 private:
  QTreeWidgetItem* NewRow(const LayerBase& layer, bool isText) const;
  void AppendRow(const LayerBase& layer, bool isText);
  void ShowHiddenLook(QTreeWidgetItem* item, bool hidden) const;
  void SelectRow(int row);
  int RowOf(LayerId id) const;  // -1 when no row shows the layer
  void ClearControls();
  void OnPositionSpin(bool x);

  QTreeWidget* list_ = nullptr;
  QLineEdit* nameField_ = nullptr;
  QComboBox* typeCombo_ = nullptr;
  QSlider* transparencyBar_ = nullptr;
  QSlider* scaleBar_ = nullptr;
  QLabel* positionLabel_ = nullptr;
  QSpinBox* xSpin_ = nullptr;
  QSpinBox* ySpin_ = nullptr;
  QMenu* contextMenu_ = nullptr;  // on the layer list
  QAction* hideAction_ = nullptr;  // in it: "Hide layer" or "Show layer"
};

}  // namespace tsw
