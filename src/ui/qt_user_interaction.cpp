#include "ui/qt_user_interaction.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QFontInfo>
#include <QGroupBox>
#include <QMessageBox>
#include <QStringList>

#include <algorithm>
#include <cmath>

#include "ui/text_convert.h"

namespace tsw {
namespace {

QMessageBox::Icon ToQtIcon(UserInteraction::Icon icon) {
  switch (icon) {
    case UserInteraction::Icon::Information: return QMessageBox::Information;
    case UserInteraction::Icon::Warning: return QMessageBox::Warning;
    case UserInteraction::Icon::Error: return QMessageBox::Critical;
    case UserInteraction::Icon::Question: return QMessageBox::Question;
  }
  return QMessageBox::NoIcon;
}

UserInteraction::FileChoice RunFileDialog(QWidget* parent, const UserInteraction::FileRequest& request,
                                          ChooserFolders* folders, bool save) {
  QFileDialog dialog(parent, Ui(request.title), ChooserStartPath(request, folders));
  // Qt's own dialog, so that the filters can keep their captions below.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  // The commands ask their own replace question where one is wanted.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  const QStringList filters = QtNameFilters(request.filter);
  dialog.setNameFilters(filters);
  if (request.filterIndex >= 0 && request.filterIndex < filters.size())
    dialog.selectNameFilter(filters[request.filterIndex]);
  // Qt filters by the space-separated patterns in a caption's parentheses
  // and shows the caption it filters by. The list shows the captions as
  // written instead ("Image files (*.bmp,*.png,*.jpg)"); Qt keeps filtering
  // by its own list, entry for entry.
  auto* types = dialog.findChild<QComboBox*>("fileTypeCombo");
  const QStringList captions = FilterCaptions(request.filter);
  if (types != nullptr && types->count() == captions.size())
    for (int i = 0; i < captions.size(); ++i) types->setItemText(i, captions[i]);
  UserInteraction::FileChoice choice;
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return choice;
  choice.path = ToPath(dialog.selectedFiles().front());
  choice.filterIndex =
      types != nullptr ? types->currentIndex() : static_cast<int>(filters.indexOf(dialog.selectedNameFilter()));
  if (choice.filterIndex < 0) choice.filterIndex = 0;
  if (folders != nullptr) folders->Remember(request.kind, choice.path);
  return choice;
}

// The underline and strike-out boxes of Qt's font dialog: the layers have
// no such effects. Qt offers no option that leaves them out, so their group
// is hidden.
void HideFontEffects(QFontDialog& dialog) {
  int height = 0;
  const QList<QGroupBox*> groups = dialog.findChildren<QGroupBox*>();
  for (QGroupBox* group : groups)
    if (!group->findChildren<QCheckBox*>().isEmpty()) {
      height = std::max(height, group->sizeHint().height());
      group->hide();
    }
  // The sample shares their row and would shrink to a sliver without them.
  for (QGroupBox* group : groups)
    if (!group->isHidden()) group->setMinimumHeight(std::max(height, group->minimumSizeHint().height()));
}

}  // namespace

QString ChooserStartPath(const UserInteraction::FileRequest& request, const ChooserFolders* folders) {
  const QString given = FromPath(request.initialName);
  if (folders == nullptr || request.kind == ChooserKind::None) return given;
  // A relative name means a file in the current folder, the program's.
  const QFileInfo info(given);
  if (!given.isEmpty() && (info.isAbsolute() ? info.absoluteDir().exists() : info.exists())) return given;
  const QString folder = FromPath(folders->StartFolder(request.kind));
  if (folder.isEmpty()) return given;
  return folder + info.fileName();
}

QStringList FilterCaptions(const std::string& filter) {
  const QStringList parts = Ui(filter).split('|');
  QStringList captions;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) captions << parts[i];
  return captions;
}

QStringList QtNameFilters(const std::string& filter) {
  const QStringList parts = Ui(filter).split('|');
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString description = parts[i];
    QString patterns = parts[i + 1];
    patterns.replace(';', ' ');
    if (patterns == "*.*") patterns = "*";
    // Qt reads the patterns from the last parentheses of the text.
    const qsizetype open = description.lastIndexOf('(');
    if (open >= 0) description = description.left(open).trimmed();
    filters << description + " (" + patterns + ")";
  }
  return filters;
}

QWidget* QtUserInteraction::owner() const {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  if (QWidget* active = QApplication::activeWindow()) return active;
  return parent_;
}

void QtUserInteraction::showMessage(const std::string& title, const std::string& text, Icon icon) {
  QMessageBox box(ToQtIcon(icon), Ui(title), Ui(text), QMessageBox::Ok, owner());
  box.exec();
}

bool QtUserInteraction::askYesNo(const std::string& title, const std::string& text) {
  QMessageBox box(QMessageBox::Question, Ui(title), Ui(text), QMessageBox::Yes | QMessageBox::No, owner());
  box.setDefaultButton(QMessageBox::Yes);
  return box.exec() == QMessageBox::Yes;
}

std::optional<RgbColor> QtUserInteraction::chooseColor(RgbColor start) {
  const QColor initial(RedOf(start), GreenOf(start), BlueOf(start));
  QColorDialog::setCustomColor(0, initial);
  const QColor chosen = QColorDialog::getColor(initial, owner());
  if (!chosen.isValid()) return std::nullopt;
  return MakeRgb(chosen.red(), chosen.green(), chosen.blue());
}

UserInteraction::FileChoice QtUserInteraction::chooseOpenFile(const FileRequest& request) {
  return RunFileDialog(owner(), request, folders_, false);
}

UserInteraction::FileChoice QtUserInteraction::chooseSaveFile(const FileRequest& request) {
  return RunFileDialog(owner(), request, folders_, true);
}

std::optional<UserInteraction::FontChoice> QtUserInteraction::chooseFont(const FontRequest& request) {
  QFont initial(Ui(request.face));
  initial.setPointSize(request.points > 0 ? request.points : 8);
  initial.setBold(request.bold);
  initial.setItalic(request.italic);
  // Start at the face the system really uses for the name (Arial is often
  // served by a metric twin), so the chooser shows something it lists.
  initial.setFamily(QFontInfo(initial).family());
  QFontDialog dialog(initial, owner());
  dialog.setWindowTitle(QCoreApplication::translate("tsw::QtUserInteraction", "Font"));
  // Qt's own dialog: a native one may offer effects that cannot be hidden.
  dialog.setOption(QFontDialog::DontUseNativeDialog, true);
  HideFontEffects(dialog);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QFont chosen = dialog.selectedFont();
  FontChoice choice;
  choice.face = ToProjectText(chosen.family());
  choice.tenthsOfPoint = static_cast<int>(std::lround(chosen.pointSizeF() * 10.0));
  choice.weight = chosen.weight();
  choice.italic = chosen.italic();
  return choice;
}

}  // namespace tsw
