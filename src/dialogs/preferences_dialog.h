#pragma once

#include <QDialog>

#include <functional>
#include <string>

#include "storage/app_settings.h"
#include "ui/user_interaction.h"

class QCheckBox;
class QFrame;
class QPushButton;

namespace tsw {

// What the preferences dialog reads and changes. The registry calls come in
// as functions so the dialog does not decide where the association lives.
struct PreferencesContext {
  QWidget* mainWindow = nullptr;
  UserInteraction* ui = nullptr;
  AppSettings* settings = nullptr;
  RecentList* recent = nullptr;
  std::string dataFolder;   // ends in "/"
  std::string programPath;  // the running executable's full path
  std::function<void()> rebuildMenus;
  std::function<bool(std::string extension, std::string description, std::string program, std::string icon,
                     std::string perUserClassName, std::string verb, std::string arguments)>
      registerFileType;
  std::function<bool(std::string extension, const std::string& perUserClassName)> unregisterFileType;
  std::function<void()> notifyAssociationsChanged;
};

inline constexpr const char* kSettingsNotUpdatedMessage =
    QT_TRANSLATE_NOOP("tsw::PreferencesDialog", "The settings file could not be updated.");
inline constexpr const char* kRestartMessage =
    QT_TRANSLATE_NOOP("tsw::PreferencesDialog",
                      "The settings file was updated. Please restart the program for the changes to take effect.");

class PreferencesDialog : public QDialog {
  Q_OBJECT

 public:
  explicit PreferencesDialog(PreferencesContext& context);

  QCheckBox* associateCheck = nullptr;
  QCheckBox* windowPositionCheck = nullptr;
  QCheckBox* recentProjectsCheck = nullptr;
  QFrame* separator = nullptr;
  QPushButton* closeButton = nullptr;
  QPushButton* okButton = nullptr;

 private:
  void OnOk();

  PreferencesContext& context_;
};

// Runs the dialog to its end with the main window disabled.
void RunPreferencesDialog(PreferencesContext& context);

}  // namespace tsw
