/*
 * Lets the user edit the image settings of a layer without touching the layer itself. The
 * constructor copies the layer's values into the controls, the handlers change only the controls
 * and the swatch colour, and OnAccept loads the picture and stores a complete record.
 * RunImageLayerDialog hands that record back, and ApplyImageLayerRecord is the separate step that
 * writes it into a layer. A missing record means that the dialog ended without an accepted
 * picture.
 */
#include "dialogs/image_layer_dialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cstdint>
#include <optional>
#include <tuple>

#include "base/regular_file.h"
#include "dialogs/layer_dialog_window.h"
#include "storage/shared_images.h"
#include "ui/icon_set.h"
#include "ui/text_convert.h"

namespace tsw {
namespace {

QCheckBox* Check(QWidget* parent, const QString& text, int y, bool checked) {
  auto* box = new QCheckBox(text, parent);
  box->setGeometry(10, y, 360, 15);
  box->setChecked(checked);
  return box;
}

// A path for which no size can be had counts the same as an empty file.
bool NonEmptyFile(const std::string& path) {
  const std::optional<std::uint64_t> size = RegularFileSize(path);
  return size && *size > 0;
}

}  // namespace

// Takes the record by value so that the path and the picture pointers can be moved out of it. The
// image and its frames go through SetLayerImage together, so the layer does not end up with one
// picture's image and another's frames.
void ApplyImageLayerRecord(ImageLayer& layer, ImageLayerRecord record) {
  layer.ImagePath = std::move(record.ImagePath);
  SetLayerImage(layer, std::move(record.LoadedImage), std::move(record.LoadedFrames));
  layer.UseTransparency = record.UseTransparency;
  layer.TransparencyColor = record.TransparencyColor;
  layer.FlipX = record.FlipX;
  layer.FlipY = record.FlipY;
}

ImageLayerDialog::ImageLayerDialog(QWidget* mainWindow, UserInteraction& ui, const ImageLayer* layer)
    : QDialog(nullptr), ui_(ui) {
  // For a new layer the record's own defaults fill the controls: no path, no transparency,
  // kPureGreen and no flips. The layer's loaded picture is not copied, because OnAccept gets it
  // from the path.
  ImageLayerRecord start;
  if (layer != nullptr) {
    start.ImagePath = layer->ImagePath;
    start.UseTransparency = layer->UseTransparency;
    start.TransparencyColor = layer->TransparencyColor;
    start.FlipX = layer->FlipX;
    start.FlipY = layer->FlipY;
  }
  SetUpLayerDialog(*this, mainWindow, tr("Add image layer"), 380, 204);

  (new QLabel(tr("Image file (bmp, png, jpg):"), this))->setGeometry(10, 15, 330, 15);
  pathField = new QLineEdit(FromPath(start.ImagePath), this);
  pathField->setGeometry(10, 40, 360, 20);
  browseButton = MakeIconButton(this, "BrowseButton", 345, 10, kIconBrowse, tr("Browse"));
  transparencyCheck = Check(this, tr("Set image transparency color:"), 70, start.UseTransparency != 0);
  colorSwatch = new QLineEdit(this);  // only its background means anything
  colorSwatch->setGeometry(10, 90, 330, 20);
  colorButton = MakeIconButton(this, "ColorButton", 345, 88, kIconChooseColor, tr("Choose color"));
  flipXCheck = Check(this, tr("Flip image around the X axis"), 120, start.FlipX != 0);
  flipYCheck = Check(this, tr("Flip image around the Y axis"), 140, start.FlipY != 0);
  // The pair holds Cancel first, then Accept. Both are of the same type, so swapping them here
  // would compile and exchange their roles.
  std::tie(cancelButton, acceptButton) = AddDialogButtons(*this, 165, 175);
  // These two calls use the swatch, the colour button and the transparency check box, so they must
  // come after those have been created.
  SetSwatchColor(start.TransparencyColor);
  ApplyEnablingRule();

  connect(browseButton, &QPushButton::clicked, this, [this] { OnBrowse(); });
  // `clicked` reports the user's clicks but not setChecked(), so code that sets the box itself has
  // to call ApplyEnablingRule() too, as the constructor does.
  connect(transparencyCheck, &QCheckBox::clicked, this, [this] { ApplyEnablingRule(); });
  connect(colorButton, &QPushButton::clicked, this, [this] { OnChooseColor(); });
  // Cancel needs no connection here; AddDialogButtons has already tied it to reject().
  connect(acceptButton, &QPushButton::clicked, this, [this] { OnAccept(); });
}

void ImageLayerDialog::ApplyEnablingRule() {
  const bool on = transparencyCheck->isChecked();
  colorSwatch->setEnabled(on);
  colorButton->setEnabled(on);
}

void ImageLayerDialog::SetSwatchColor(RgbColor color) {
  // Only the low 24 bits are kept, so 0xFF00FF00 is stored as 0x00FF00, and that masked value is
  // what OnAccept puts in the record.
  swatchColor_ = color & 0xFFFFFFu;
  const QColor c(RedOf(swatchColor_), GreenOf(swatchColor_), BlueOf(swatchColor_));
  // A style sheet keeps the colour visible while the swatch is disabled too.
  colorSwatch->setStyleSheet(QString("QLineEdit { background-color: %1; }").arg(c.name()));
}

void ImageLayerDialog::OnBrowse() {
  const std::string path =
      ui_.chooseOpenFile({Utf8(tr("Open image file")), ToPath(pathField->text()),
                          //: Caption|patterns|caption|patterns: only the captions are translated. GIF
                          //: pictures show under the first caption too, which keeps its words.
                          Utf8(tr("Image files (*.bmp,*.png,*.jpg)|*.bmp;*.png;*.jpg;*.gif|All files (*.*)|*.*")), 0,
                          ChooserKind::Pictures})
          .path;
  // An empty path or an empty file leaves the field as it was, without a message. Whether the file
  // really holds a picture is found out only in OnAccept.
  if (!path.empty() && NonEmptyFile(path)) pathField->setText(FromPath(path));
}

void ImageLayerDialog::OnChooseColor() {
  // When no colour comes back, the swatch keeps the present one.
  if (const auto chosen = ui_.chooseColor(swatchColor_)) SetSwatchColor(*chosen);
}

// Only the last step closes the dialog. Both failures return before `result_` is set, so the user
// can correct the path and try again, and cancelling after a failure still yields no record.
void ImageLayerDialog::OnAccept() {
  const std::string path = ToPath(pathField->text());
  if (path.empty()) {
    ui_.showMessage(Utf8(tr("Information")), Utf8(tr("Please choose an image file!")),
                    UserInteraction::Icon::Information);
    return;
  }
  // A path typed by hand never passes the check in OnBrowse, so this load is the test that covers
  // every path.
  SharedImageResult loaded = LoadSharedImageFile(path);  // by content; anew unless the file is one a layer shows
  if (!loaded.image) {
    ui_.showMessage(Utf8(tr("Information")), Utf8(tr("Error loading image file. Please check the file and try again!")),
                    UserInteraction::Icon::Information);
    return;
  }
  // The values are matched to the fields by position, so their order must follow the declaration
  // of ImageLayerRecord. The swatch colour is stored even with transparency off, so it is there
  // again at the next edit.
  result_ = ImageLayerRecord{path,
                             std::move(loaded.image),
                             std::move(loaded.frames),
                             transparencyCheck->isChecked() ? 1 : 0,
                             swatchColor_,
                             flipXCheck->isChecked() ? 1 : 0,
                             flipYCheck->isChecked() ? 1 : 0};
  accept();
}

std::optional<ImageLayerRecord> RunImageLayerDialog(QWidget* mainWindow, UserInteraction& ui, const ImageLayer* layer) {
  const MainWindowDisabled disabled(mainWindow);
  ImageLayerDialog dialog(mainWindow, ui, layer);
  dialog.exec();
  // The record is moved out before the dialog is destroyed. Take it once only: the optional stays
  // engaged after the move, holding a record whose contents are gone.
  return dialog.takeResult();
}

}  // namespace tsw
