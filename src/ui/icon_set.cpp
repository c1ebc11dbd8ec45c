/*
 * Loads the numbered icons from the resources into one shared table on first use, which the icon
 * buttons then read.
 */
#include "ui/icon_set.h"

#include <QDir>
#include <QPushButton>
#include <QStringList>

#include <array>

namespace tsw {
namespace {

// Resource files are named "NN-subject.svg"; the number is the index.
std::array<QIcon, kIconCount> LoadIcons() {
  std::array<QIcon, kIconCount> icons;
  const QDir dir(":/icons");
  for (const QString& name : dir.entryList({"*.svg"}, QDir::Files, QDir::Name)) {
    bool ok = false;
    // "05-x.svg" gives 5; "app.svg", in the same folder, gives "ap", which is no number, and is
    // skipped.
    const int index = name.left(2).toInt(&ok);
    if (ok && index >= 0 && index < kIconCount) icons[static_cast<std::size_t>(index)] = QIcon(dir.filePath(name));
  }
  return icons;
}

}  // namespace

const QIcon& IconSet(int index) {
  // Both statics last until the program ends, so the returned references stay valid.
  static const std::array<QIcon, kIconCount> icons = LoadIcons();
  static const QIcon none;
  if (index < 0 || index >= kIconCount) return none;
  return icons[static_cast<std::size_t>(index)];
}

QPushButton* MakeIconButton(QWidget* parent, const char* name, int x, int y, int icon, const QString& tooltip) {
  // A non-null parent owns and deletes the button.
  auto* button = new QPushButton(parent);
  button->setObjectName(name);
  button->setGeometry(x, y, 25, 25);
  button->setIcon(IconSet(icon));
  button->setIconSize(QSize(16, 16));
  button->setToolTip(tooltip);
  return button;
}

QIcon ApplicationIcon() { return QIcon(":/icons/app.svg"); }

}  // namespace tsw
