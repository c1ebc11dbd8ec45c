/*
 * Lays out the About window at fixed pixel positions and runs it modally over the disabled main
 * window. The constructor gathers the memory size, texts and banner once, then wires the buttons
 * to copies of what they need. Both link buttons go through the same starter function, which the
 * caller can replace.
 */
#include "dialogs/about_window.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTextEdit>

#include "base/text_encoding.h"
#include "dialogs/layer_dialog_window.h"
#include "embedded_assets.h"
#include "image/codecs/image_decode.h"
#include "system/about_text.h"
#include "ui/image_convert.h"

namespace tsw {
namespace {

// The buttons share one column; callers step `y` by 25 (176, 201, 226), which leaves 4 pixels
// between buttons 21 high.
QPushButton* Button(QWidget* parent, const QString& caption, int y) {
  auto* button = new QPushButton(caption, parent);
  button->setGeometry(344, y, 118, 21);
  return button;
}

}  // namespace

// `context` is needed only during construction: the click handlers capture copies of the starter
// and the addresses, not references to it.
AboutWindow::AboutWindow(const AboutContext& context) : QDialog(nullptr) {
  // Everything the window shows is worked out anew at each opening.
  const std::uint64_t memory = context.totalMemory ? context.totalMemory() : TotalPhysicalMemory();
  const std::string donationAddress = DonationAddress();
  SetUpLayerDialog(*this, context.mainWindow, tr("About TSW"), 467, 253,
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

  warningLabel = new QLabel(this);
  warningLabel->setGeometry(4, 176, 332, 70);
  warningLabel->setWordWrap(true);
  warningLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  donateButton = Button(this, tr("Donate"), 176);

  // A picture control takes the size of its picture.
  bannerView = new QLabel(this);
  if (const std::optional<Image> banner = DecodeBmp(assets::about_banner_bmp)) {
    bannerView->setPixmap(QPixmap::fromImage(ToOpaqueQImage(*banner)));
    bannerView->setGeometry(0, 0, banner->width, banner->height);
  } else {
    // Without a decodable banner the label stays blank but keeps a strip that ends at y 35, above
    // the text box at 45.
    bannerView->setGeometry(0, 0, 470, 35);
  }

  aboutTextBox = new QTextEdit(this);
  aboutTextBox->setGeometry(5, 45, 457, 124);
  aboutTextBox->setReadOnly(true);
  aboutTextBox->setLineWrapMode(QTextEdit::NoWrap);
  // The text arrives in code page 1252, while fromStdString expects UTF-8, so it is converted
  // first.
  QString text = QString::fromStdString(Cp1252ToUtf8(AboutText(context.portable, memory)));
  aboutTextBox->setPlainText(text.replace("\r\n", "\n"));

  websiteButton = Button(this, tr("Website"), 201);
  closeButton = Button(this, tr("Close"), 226);
  closeButton->setDefault(true);

  // Calling an empty std::function throws, so a context whose `start` was cleared falls back to
  // StartProgram.
  const ProgramStarter start = context.start ? context.start : ProgramStarter(StartProgram);
  connect(donateButton, &QPushButton::clicked, this, [start, donationAddress] { start("iexplore", donationAddress, ""); });
  const std::string website = context.websiteAddress;
  connect(websiteButton, &QPushButton::clicked, this, [start, website] { start("iexplore", website, ""); });
  connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
}

void ShowAboutWindow(const AboutContext& context) {
  // Declared before the window and so destroyed after it: the main window is enabled again once
  // the About window is gone.
  const MainWindowDisabled disabled(context.mainWindow);
  AboutWindow window(context);
  window.exec();
}

}  // namespace tsw
