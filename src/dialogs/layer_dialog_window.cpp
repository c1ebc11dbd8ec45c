#include "dialogs/layer_dialog_window.h"

#include <QCoreApplication>
#include <QFrame>
#include <QPushButton>
#include <QWidget>

#include "ui/window_placement.h"

namespace tsw {

void SetUpLayerDialog(QDialog& dialog, QWidget* mainWindow, const QString& title, int clientWidth, int clientHeight,
                      Qt::WindowFlags titleButtons) {
  dialog.setWindowTitle(title);
  dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | titleButtons);
  dialog.setFixedSize(clientWidth, clientHeight);
  dialog.setModal(true);
  if (mainWindow != nullptr && WindowsGoWherePlaced()) {
    // The whole frame is centred. The dialog has none before it is shown;
    // the window manager frames it as it framed the main window.
    const QSize outer = OuterSize(QSize(clientWidth, clientHeight), FrameMargins(*mainWindow));
    dialog.move(CentredOuterCorner(mainWindow->frameGeometry(), outer));
  }
}

std::pair<QPushButton*, QPushButton*> AddDialogButtons(QDialog& dialog, int separatorY, int buttonsY) {
  auto* separator = new QFrame(&dialog);
  separator->setFrameStyle(QFrame::HLine | QFrame::Sunken);
  separator->setGeometry(10, separatorY, 360, 10);
  auto* cancel = new QPushButton(QCoreApplication::translate("tsw::LayerDialog", "Cancel"), &dialog);
  cancel->setGeometry(90, buttonsY, 95, 25);
  auto* accept = new QPushButton(QCoreApplication::translate("tsw::LayerDialog", "Accept"), &dialog);
  accept->setGeometry(190, buttonsY, 95, 25);
  accept->setDefault(true);
  // Enter means Accept wherever the focus is. Qt would make every button of
  // a dialog take Enter once it has the focus, so after the colour, font or
  // Browse button had been used, Enter would open its chooser again.
  for (QPushButton* button : dialog.findChildren<QPushButton*>())
    if (button != accept) button->setAutoDefault(false);
  QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
  return {cancel, accept};
}

MainWindowDisabled::MainWindowDisabled(QWidget* mainWindow) : mainWindow_(mainWindow) {
  if (mainWindow_ != nullptr) mainWindow_->setEnabled(false);
}

MainWindowDisabled::~MainWindowDisabled() {
  if (mainWindow_ == nullptr) return;
  mainWindow_->setEnabled(true);
  mainWindow_->activateWindow();
}

}  // namespace tsw
