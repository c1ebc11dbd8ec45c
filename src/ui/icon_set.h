#pragma once

#include <QIcon>

class QPushButton;
class QWidget;

namespace tsw {

// The program's 21 icons, by their fixed index.
enum IconIndex {
  kIconNew = 0,
  kIconOpen = 1,
  kIconSave = 2,
  kIconClearList = 3,
  kIconExit = 4,
  kIconPreferences = 5,
  kIconHelp = 6,
  kIconWebsite = 7,
  kIconAbout = 8,
  kIconTabGeneral = 9,
  kIconTabBackground = 10,
  kIconLayers = 11,
  kIconChooseColor = 12,
  kIconFlipVertical = 13,
  kIconFlipHorizontal = 14,
  kIconLeft = 15,
  kIconUp = 16,
  kIconRight = 17,
  kIconDown = 18,
  kIconFont = 19,
  kIconBrowse = 20,
  kIconTabAnimation = 21,
  kIconCount = 22,
};

// Loaded once from the program's resources; an index out of range gives an
// empty icon.
const QIcon& IconSet(int index);
// A 25 x 25 button at (x, y) showing a 16 x 16 icon, with a tooltip.
QPushButton* MakeIconButton(QWidget* parent, const char* name, int x, int y, int icon, const QString& tooltip);

// The program's own icon, for its windows.
QIcon ApplicationIcon();

}  // namespace tsw
