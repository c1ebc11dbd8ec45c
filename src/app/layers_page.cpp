/*
 * Builds the layer list and its controls and turns what the user does there into signals. Those
 * signals name no layer: the receiver asks selectedLayer which one is meant. show fills the list
 * from a project, and applyTo hands back only the order of the rows. Each row carries its layer's
 * id and hidden state as item data, so the list holds no pointers into the project. Selecting a
 * row by code is silent, so the caller then fills the controls through showSelection, or uses
 * selectLayer, which emits the signal itself.
 */
#include "app/layers_page.h"

#include <QComboBox>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTreeWidget>

#include "app/window_keys.h"
#include "ui/icon_set.h"
#include "ui/text_convert.h"

namespace tsw {
namespace {

// A row's own data beside the layer's id (Qt::UserRole): whether it is hidden.
constexpr int kHiddenRole = Qt::UserRole + 1;

QLabel* Caption(QWidget* page, const QString& text, int y) {
  auto* label = new QLabel(text, page);
  label->setGeometry(13, y, 115, 15);
  return label;
}

// A negative `icon` gives a button with text only; the buttons with an icon are given an empty
// text instead.
QPushButton* Button(QWidget* page, const char* name, int x, int y, int w, const QString& text, int icon,
                    const QString& tooltip) {
  auto* button = new QPushButton(text, page);
  button->setObjectName(name);
  button->setGeometry(x, y, w, 25);
  if (icon >= 0) {
    button->setIcon(IconSet(icon));
    button->setIconSize(QSize(16, 16));
  }
  button->setToolTip(tooltip);
  return button;
}

QSpinBox* PositionSpin(QWidget* page, const char* name, int x, int w) {
  auto* spin = new LeavesWindowKeys<QSpinBox>(page);
  spin->setObjectName(name);
  spin->setGeometry(x, 273, w, 20);
  // The field clamps what is written to it: a layer at 1500 would show as 1024. Since
  // showSelection and showPosition block the signals, the clamped value does not travel back to
  // the layer.
  spin->setRange(-1024, 1024);
  return spin;
}

}  // namespace

// Places the children at fixed pixels, writes the starting values and connects the signals last.
// The children belong to the page through their parent; buttons needed only for their connections
// stay in local variables.
LayersPage::LayersPage(QWidget* parent) : QWidget(parent) {
  list_ = new QTreeWidget(this);
  list_->setObjectName("LayerList");
  list_->setGeometry(13, 13, 375, 130);
  list_->setHeaderLabels({tr("Layer name")});
  // The rows are a flat list, so there is nothing to unfold and no room is kept for branch marks.
  list_->setRootIsDecorated(false);
  list_->setItemsExpandable(false);
  list_->setUniformRowHeights(true);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setAllColumnsShowFocus(true);
  list_->header()->setSectionsMovable(false);
  // The columns keep their widths (200 and 165); a stretched last column
  // would fill the rest of the list.
  list_->header()->setStretchLastSection(false);
  list_->setIconSize(QSize(16, 16));

  Caption(this, tr("Layer name:"), 151);
  nameField_ = new LeavesWindowKeys<QLineEdit>(this);
  nameField_->setObjectName("LayerNameField");
  nameField_->setGeometry(133, 148, 255, 20);
  Caption(this, tr("Type:"), 176);
  typeCombo_ = new QComboBox(this);
  typeCombo_->setObjectName("LayerTypeCombo");
  typeCombo_->setGeometry(133, 173, 255, 20);
  Caption(this, tr("Transparency:"), 203);
  transparencyBar_ = new QSlider(Qt::Horizontal, this);
  transparencyBar_->setObjectName("LayerTransparencyBar");
  transparencyBar_->setGeometry(133, 201, 255, 20);
  transparencyBar_->setRange(0, 255);
  Caption(this, tr("Scale:"), 228);
  scaleBar_ = new QSlider(Qt::Horizontal, this);
  scaleBar_->setObjectName("LayerScaleBar");
  scaleBar_->setGeometry(133, 226, 255, 20);
  // The range is even around the default: 100 lies in the middle of 1 and 199.
  scaleBar_->setRange(1, 199);
  Caption(this, tr("Layer position:"), 266);
  auto* left = Button(this, "MoveLeftButton", 133, 261, 25, {}, kIconLeft, tr("Move layer to the left"));
  auto* up = Button(this, "MoveUpButton", 158, 248, 25, {}, kIconUp, tr("Move layer up"));
  auto* right = Button(this, "MoveRightButton", 183, 261, 25, {}, kIconRight, tr("Move layer to the right"));
  auto* down = Button(this, "MoveDownButton", 158, 273, 25, {}, kIconDown, tr("Move layer down"));
  positionLabel_ = new QLabel(tr("Current position: 0,0"), this);
  positionLabel_->setObjectName("PositionLabel");
  positionLabel_->setGeometry(218, 253, 170, 15);
  xSpin_ = PositionSpin(this, "PositionXSpin", 218, 85);
  ySpin_ = PositionSpin(this, "PositionYSpin", 308, 80);
  auto* add = Button(this, "AddLayerButton", 13, 303, 100, tr("Add"), -1, tr("Add a new layer"));
  auto* edit = Button(this, "EditLayerButton", 118, 303, 100, tr("Edit"), -1, tr("Edit the selected layer"));
  auto* remove = Button(this, "RemoveLayerButton", 223, 303, 100, tr("Remove"), -1, tr("Remove the selected layer"));
  auto* foreground = Button(this, "ForegroundButton", 333, 303, 25, {}, kIconUp, tr("Send layer to the background"));
  auto* background = Button(this, "BackgroundButton", 363, 303, 25, {}, kIconDown, tr("Send layer to the foreground"));

  // The second label brings the second column into being, so the widths have to be set after this
  // line.
  list_->setHeaderLabels({tr("Layer name"), tr("Type")});
  list_->setColumnWidth(0, 200);
  list_->setColumnWidth(1, 165);
  list_->setFont(QFont("Tahoma", 9));
  typeCombo_->addItems({tr("Text"), tr("Image")});
  // The starting values go in before the connections below are made, so they cause no signals of
  // the page.
  scaleBar_->setValue(100);
  xSpin_->setValue(0);
  ySpin_->setValue(0);

  // Three list signals lead to the same one. A press on the row that is already selected changes
  // no selection, yet it has to show the layer again, for instance after other values were set in
  // the controls. One click can therefore emit selectionChanged more than once, and its handlers
  // must bear repetition.
  connect(list_, &QTreeWidget::itemSelectionChanged, this, &LayersPage::selectionChanged);
  connect(list_, &QTreeWidget::itemPressed, this, &LayersPage::selectionChanged);
  connect(list_, &QTreeWidget::itemDoubleClicked, this, &LayersPage::selectionChanged);
  // Every step of a drag changes the selected layer at once.
  connect(transparencyBar_, &QSlider::valueChanged, this, &LayersPage::transparencyChanged);
  connect(scaleBar_, &QSlider::valueChanged, this, &LayersPage::scaleChanged);
  // The arguments are steps in x and y. Y grows downwards, so up is -1.
  connect(left, &QPushButton::clicked, this, [this] { emit moveClicked(-1, 0); });
  connect(up, &QPushButton::clicked, this, [this] { emit moveClicked(0, -1); });
  connect(right, &QPushButton::clicked, this, [this] { emit moveClicked(1, 0); });
  connect(down, &QPushButton::clicked, this, [this] { emit moveClicked(0, 1); });
  // Values the program writes into the spin fields are written with their
  // signals blocked, so these run for the user's changes only.
  connect(xSpin_, &QSpinBox::valueChanged, this, [this] { OnPositionSpin(true); });
  connect(ySpin_, &QSpinBox::valueChanged, this, [this] { OnPositionSpin(false); });
  connect(add, &QPushButton::clicked, this, &LayersPage::addClicked);
  connect(edit, &QPushButton::clicked, this, &LayersPage::editClicked);
  connect(remove, &QPushButton::clicked, this, &LayersPage::removeClicked);
  connect(foreground, &QPushButton::clicked, this, [this] { emit reorderClicked(true); });
  connect(background, &QPushButton::clicked, this, [this] { emit reorderClicked(false); });

  // A right click selects the row under it, as any press does, and offers
  // the commands for that layer.
  contextMenu_ = new QMenu(list_);
  contextMenu_->setObjectName("LayerContextMenu");
  connect(contextMenu_->addAction(tr("Text style…")), &QAction::triggered, this, &LayersPage::textStyleClicked);
  contextMenu_->addSeparator();
  connect(contextMenu_->addAction(tr("Centre horizontally")), &QAction::triggered, this,
          [this] { emit centreClicked(true); });
  connect(contextMenu_->addAction(tr("Centre vertically")), &QAction::triggered, this,
          [this] { emit centreClicked(false); });
  contextMenu_->addSeparator();
  connect(contextMenu_->addAction(tr("Duplicate layer")), &QAction::triggered, this, &LayersPage::duplicateClicked);
  hideAction_ = contextMenu_->addAction(tr("Hide layer"));
  connect(hideAction_, &QAction::triggered, this, &LayersPage::hideClicked);
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  // The menu is one object for all rows, so its state is brought up to date each time, just before
  // it opens.
  connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    const bool selected = selectedLayer().has_value();
    // The first action, the text style, stays enabled without a selection because it opens a
    // window and needs no layer for that.
    for (QAction* action : contextMenu_->actions())
      if (action != contextMenu_->actions().front()) action->setEnabled(selected);
    const QList<QTreeWidgetItem*> rows = list_->selectedItems();
    // The hidden state comes from the row and not from the project, which the page does not keep.
    // ShowHiddenLook has to run whenever that state changes, or the menu offers the wrong command.
    const bool hidden = !rows.isEmpty() && rows.front()->data(0, kHiddenRole).toBool();
    hideAction_->setText(hidden ? tr("Show layer") : tr("Hide layer"));
    // The position comes in the coordinates of the list's viewport, not of the list with its
    // header, so it is the viewport that maps it to the screen. popup returns at once and the
    // action reports later through its own signal.
    contextMenu_->popup(list_->viewport()->mapToGlobal(at));
  });
}

// Empties the list and the controls first, then adds a row for each id in LayerOrder. With three
// rows and no `select`, or one that has no row, row 2 is selected. As SelectRow is silent,
// showSelection is called here by hand.
void LayersPage::show(const Project& project, std::optional<LayerId> select) {
  {
    // Whatever the list signals while it empties must not reach the handlers, which would ask
    // about rows that are going away.
    const QSignalBlocker block(list_);
    list_->clear();
  }
  ClearControls();
  positionLabel_->setText(tr("Current position: 0,0"));
  const auto layers = IndexLayers(project);
  for (LayerId id : project.LayerOrder) {
    // An id in the order without a layer of its own gets no row, and so it is also gone from the
    // order that applyTo writes later.
    if (const auto found = layers.find(id); found != layers.end())
      AppendRow(*found->second.base(), found->second.text != nullptr);
  }
  if (list_->topLevelItemCount() > 0) {
    const int wanted = select ? RowOf(*select) : -1;
    SelectRow(wanted >= 0 ? wanted : list_->topLevelItemCount() - 1);
    showSelection(project);
  }
}

// Searches from the top, so the first match counts.
int LayersPage::RowOf(LayerId id) const {
  for (int row = 0; row < list_->topLevelItemCount(); ++row)
    if (list_->topLevelItem(row)->data(0, Qt::UserRole).toInt() == id) return row;
  return -1;
}

// SelectRow blocks the list's signals, so the signal is emitted here, exactly once, and also when
// the row was selected already.
bool LayersPage::selectLayer(LayerId id) {
  const int row = RowOf(id);
  if (row < 0) return false;
  SelectRow(row);
  emit selectionChanged();
  return true;
}

// Writes the order only. The other values of a layer are not read from the controls here; they
// leave the page as signals.
void LayersPage::applyTo(Project& project) const {
  project.LayerOrder.clear();
  for (int i = 0; i < list_->topLevelItemCount(); ++i)
    project.LayerOrder.push_back(list_->topLevelItem(i)->data(0, Qt::UserRole).toInt());
}

// The list allows a single selected row, so the first entry is the whole selection.
std::optional<LayerId> LayersPage::selectedLayer() const {
  const QList<QTreeWidgetItem*> selected = list_->selectedItems();
  if (selected.isEmpty()) return std::nullopt;
  return selected.front()->data(0, Qt::UserRole).toInt();
}

// Puts the controls back to what the constructor set. All six are blocked together: a valueChanged
// from a slider would otherwise be taken for the user's edit of the selected layer.
void LayersPage::ClearControls() {
  const QSignalBlocker b1(xSpin_), b2(ySpin_), b3(nameField_), b4(typeCombo_), b5(transparencyBar_), b6(scaleBar_);
  xSpin_->setValue(0);
  ySpin_->setValue(0);
  nameField_->clear();
  typeCombo_->setCurrentIndex(0);
  transparencyBar_->setValue(0);
  scaleBar_->setValue(100);
  // showSelection disables the scale for a text layer, so it has to be enabled again here.
  scaleBar_->setEnabled(true);
}

// Reads the layer afresh from `project` at each call. Without a selection it falls back to
// ClearControls, while an id that the project does not know sets the position to 0,0 and leaves
// the other controls as they are.
void LayersPage::showSelection(const Project& project) {
  const std::optional<LayerId> id = selectedLayer();
  if (!id) {
    ClearControls();
    return;
  }
  // Without these blocks, showing a layer would send its own values back as edits, one control at
  // a time.
  const QSignalBlocker b1(xSpin_), b2(ySpin_), b3(nameField_), b4(typeCombo_), b5(transparencyBar_), b6(scaleBar_);
  xSpin_->setValue(0);
  ySpin_->setValue(0);
  const ConstLayerRef layer = FindLayer(project, *id);
  if (!layer) return;
  const LayerBase& base = *layer.base();
  nameField_->setText(FromProjectText(base.Name));
  typeCombo_->setCurrentIndex(layer.text ? 0 : 1);
  transparencyBar_->setValue(base.Transparency);
  scaleBar_->setValue(base.Scale);
  xSpin_->setValue(base.PosX);
  ySpin_->setValue(base.PosY);
  // Only an image layer can be scaled. For a text layer the slider shows the stored value but
  // cannot be moved.
  scaleBar_->setEnabled(layer.image != nullptr);
}

// Updates the two fields alone, for a layer moved by other means than typing. The blocks keep the
// move from being reported a second time as positionChanged.
void LayersPage::showPosition(const LayerBase& layer) {
  const QSignalBlocker bx(xSpin_), by(ySpin_);
  xSpin_->setValue(layer.PosX);
  ySpin_->setValue(layer.PosY);
}

// Runs for both fields. Without a selected layer there is nothing to move, so the field springs
// back to 0 and no signal leaves the page.
void LayersPage::OnPositionSpin(bool x) {
  QSpinBox* spin = x ? xSpin_ : ySpin_;
  if (!selectedLayer()) {
    // Writing 0 with the signals on would call this method again from within itself.
    const QSignalBlocker block(spin);
    spin->setValue(0);
    return;
  }
  emit positionChanged(x, spin->value());
}

// The new item belongs to nobody until the caller puts it into the list, which then owns it. Name
// and type are copied as texts, so the row does not follow later changes of the layer.
QTreeWidgetItem* LayersPage::NewRow(const LayerBase& layer, bool isText) const {
  auto* item = new QTreeWidgetItem({FromProjectText(layer.Name), isText ? tr("Text") : tr("Image")});
  item->setIcon(0, IconSet(kIconLayers));
  item->setData(0, Qt::UserRole, layer.Id);
  // Only the value 1 counts as hidden; any other number shows the row as normal.
  ShowHiddenLook(item, layer.Hidden == 1);
  return item;
}

void LayersPage::AppendRow(const LayerBase& layer, bool isText) { list_->addTopLevelItem(NewRow(layer, isText)); }

// Stores the state for the context menu and sets the look of every column to match. Works on an
// item that is not in the list yet, as the font, palette and column count come from the list
// itself.
void LayersPage::ShowHiddenLook(QTreeWidgetItem* item, bool hidden) const {
  item->setData(0, kHiddenRole, hidden);
  // Greyed, and slanted so that it shows on the selected row too.
  QFont font = list_->font();
  font.setItalic(hidden);
  for (int column = 0; column < list_->columnCount(); ++column) {
    item->setData(column, Qt::ForegroundRole,
                  hidden ? QVariant(list_->palette().brush(QPalette::Disabled, QPalette::Text)) : QVariant());
    // An empty QVariant takes the row's own font away, so that it uses the list's again; the
    // colour above works the same way.
    item->setData(column, Qt::FontRole, hidden ? QVariant(font) : QVariant());
    item->setToolTip(column, hidden ? tr("Hidden: drawn neither on the bar nor in what is saved") : QString());
  }
}

// Without a row for the layer, RowOf gives -1, for which topLevelItem returns null, and nothing
// happens.
void LayersPage::showHidden(const LayerBase& layer) {
  if (QTreeWidgetItem* item = list_->topLevelItem(RowOf(layer.Id))) ShowHiddenLook(item, layer.Hidden == 1);
}

// Ignores a row outside the list. The caller is responsible for showing the layer in the controls.
void LayersPage::SelectRow(int row) {
  QTreeWidgetItem* item = list_->topLevelItem(row);
  if (item == nullptr) return;
  const QSignalBlocker block(list_);
  // Current item and selection are two states in Qt. selectedLayer reads the selection, keyboard
  // moves start at the current item, so both are set.
  list_->setCurrentItem(item);
  item->setSelected(true);
  list_->scrollToItem(item);
}

void LayersPage::appendLayer(const LayerBase& layer, bool isText) {
  AppendRow(layer, isText);
  SelectRow(list_->topLevelItemCount() - 1);
}

void LayersPage::insertLayerAfterSelected(const LayerBase& layer, bool isText) {
  const QList<QTreeWidgetItem*> selected = list_->selectedItems();
  // With row 1 selected the new one becomes row 2 and the former row 2 moves down.
  const int row = selected.isEmpty() ? list_->topLevelItemCount() : list_->indexOfTopLevelItem(selected.front()) + 1;
  {
    const QSignalBlocker block(list_);
    list_->insertTopLevelItem(row, NewRow(layer, isText));
  }
  SelectRow(row);
}

// Afterwards nothing is selected, so selectedLayer gives none until a row is chosen again.
void LayersPage::removeSelectedRow() {
  const QList<QTreeWidgetItem*> selected = list_->selectedItems();
  if (selected.isEmpty()) return;
  const QSignalBlocker block(list_);
  // Deleting the item also takes it out of the list. Qt may then move on to a neighbouring row,
  // which the next two lines undo.
  delete selected.front();
  list_->clearSelection();
  list_->setCurrentItem(nullptr);
}

// Changes the list only; the project gets the new order through applyTo. Of three rows, row 2
// cannot go down, as its target 3 is past the end, and the result is false.
bool LayersPage::moveSelectedRow(bool towardsTop) {
  const QList<QTreeWidgetItem*> selected = list_->selectedItems();
  if (list_->topLevelItemCount() < 2 || selected.isEmpty()) return false;
  const int row = list_->indexOfTopLevelItem(selected.front());
  const int target = towardsTop ? row - 1 : row + 1;
  if (target < 0 || target >= list_->topLevelItemCount()) return false;
  {
    const QSignalBlocker block(list_);
    // The item belongs to this method between the two calls. It is the same item that goes back
    // in, so its id, font and hidden state move with it.
    QTreeWidgetItem* item = list_->takeTopLevelItem(row);
    list_->insertTopLevelItem(target, item);
  }
  SelectRow(target);
  return true;
}

QString LayersPage::layerName() const { return nameField_->text(); }
// Any index but 1 means text, also -1, which a combo box reports when nothing is chosen.
bool LayersPage::textTypeChosen() const { return typeCombo_->currentIndex() != 1; }
int LayersPage::layerTransparency() const { return transparencyBar_->value(); }
int LayersPage::layerScale() const { return scaleBar_->value(); }

}  // namespace tsw
