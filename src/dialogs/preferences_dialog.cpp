/*
 * Shows three on/off settings and, on OK, carries them to every place that depends on them. OnOk
 * opens the settings file first and gives up if that fails, so that nothing has changed by then.
 * After that it writes the file, updates the settings in memory, adjusts the file association and
 * the recent list, and has the menus rebuilt. Closing the dialog any other way changes nothing.
 */
#include "dialogs/preferences_dialog.h"

#include <QCheckBox>
#include <QFrame>
#include <QPushButton>

#include "dialogs/layer_dialog_window.h"
#include "storage/settings_file.h"
#include "ui/text_convert.h"

namespace tsw {
namespace {

// Any value other than zero ticks the box, so a stored 2 shows as on and is written back as 1 by
// OnOk.
QCheckBox* Switch(QWidget* parent, const QString& text, int y, int value) {
  auto* box = new QCheckBox(text, parent);
  box->setGeometry(10, y, 350, 15);
  box->setChecked(value != 0);
  return box;
}

QPushButton* Button(QWidget* parent, const QString& text, int x) {
  auto* button = new QPushButton(text, parent);
  button->setGeometry(x, 105, 100, 25);
  return button;
}

// Accepts both kinds of separator: "/opt/tsw" gives "tsw" and "C:\apps\tsw.exe" gives "tsw.exe". A
// path without one is returned whole, and one that ends in a separator gives an empty name.
std::string FileNameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// The context is kept by reference and must outlive the dialog. Its `settings` pointer is used
// here and `ui` in OnOk without a null check, so both have to be set; `recent` is needed once the
// recent list is switched off.
PreferencesDialog::PreferencesDialog(PreferencesContext& context) : QDialog(nullptr), context_(context) {
  SetUpLayerDialog(*this, context.mainWindow, tr("TSW Preferences"), 369, 136,
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  const AppSettings& settings = *context.settings;
  associateCheck = Switch(this, tr("Associate the .TSW extension with the program"), 10, settings.AssociateExtension);
  windowPositionCheck = Switch(this, tr("Remember the main window position"), 35, settings.SaveWindowPos);
  recentProjectsCheck = Switch(this, tr("Remember recently used projects"), 60, settings.SaveRecents);
  separator = new QFrame(this);
  separator->setFrameStyle(QFrame::HLine | QFrame::Sunken);
  separator->setGeometry(10, 90, 350, 15);
  closeButton = Button(this, tr("Close"), 80);
  okButton = Button(this, tr("OK"), 185);
  connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
  connect(okButton, &QPushButton::clicked, this, [this] { OnOk(); });
}

void PreferencesDialog::OnOk() {
  const int associate = associateCheck->isChecked() ? 1 : 0;
  const int windowPosition = windowPositionCheck->isChecked() ? 1 : 0;
  const int recents = recentProjectsCheck->isChecked() ? 1 : 0;

  SettingsFile file;
  // The dialog stays open after this failure, with the ticks as the user left them.
  if (!file.OpenSettingsFile(ConfigFilePath(context_.dataFolder))) {
    context_.ui->showMessage(Utf8(tr("Warning")), Utf8(tr(kSettingsNotUpdatedMessage)), UserInteraction::Icon::Warning);
    return;
  }
  file.SelectGroup("MainSettings");
  file.WriteValue("AssociateExtension", FormatNumber(associate));
  file.WriteValue("SaveWindowPos", FormatNumber(windowPosition));
  file.WriteValue("SaveRecents", FormatNumber(recents));

  // The caller's settings object is updated as well, so a dialog opened later in this run starts
  // from the new values.
  AppSettings& settings = *context_.settings;
  settings.AssociateExtension = associate;
  settings.SaveWindowPos = windowPosition;
  settings.SaveRecents = recents;

  // A key that cannot be written is not worth a message: the user is told
  // to restart either way.
  const std::string fileName = FileNameOf(context_.programPath);
  // The quotes keep a path with spaces in one piece. For /opt/my apps/tsw the program is "/opt/my
  // apps/tsw" with its quotes, and the icon is the same text followed by ,0 after the closing
  // quote.
  const std::string program = "\"" + context_.programPath + "\"";
  // This runs on every OK, not just when the box was changed, so registering may repeat an
  // existing association. The functions may be left empty in the context, and calling an empty
  // std::function would throw, hence the checks.
  if (associate == 1) {
    if (context_.registerFileType)
      context_.registerFileType("tsw", "Tandrel Stripewright Project", program, program + ",0", fileName,
                                "Open with TSW", "\"%1\"");
  } else if (context_.unregisterFileType) {
    // The class name must be the one used for registering, so both branches take it from
    // `fileName`.
    context_.unregisterFileType("tsw", fileName);
  }
  if (recents == 0) {
    // Turning the setting off also forgets the projects remembered so far, not only future ones.
    ClearRecentList(*context_.recent, context_.dataFolder);
    if (context_.rebuildMenus) context_.rebuildMenus();
  }
  if (context_.rebuildMenus) context_.rebuildMenus();
  if (context_.notifyAssociationsChanged) context_.notifyAssociationsChanged();
  file.CloseSettingsFile();
  context_.ui->showMessage(Utf8(tr("Information")), Utf8(tr(kRestartMessage)), UserInteraction::Icon::Information);
  accept();
}

void RunPreferencesDialog(PreferencesContext& context) {
  // Outlives the dialog, being declared first, so the main window is activated only after the
  // dialog has been destroyed.
  const MainWindowDisabled disabled(context.mainWindow);
  PreferencesDialog dialog(context);
  dialog.exec();
}

}  // namespace tsw
