#pragma once

#include <QDialog>

#include <optional>
#include <string>

#include "model/project.h"
#include "ui/user_interaction.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace tsw {

// What the image layer dialog hands back: the image-specific fields of a
// layer and the picture loaded from its file.
struct ImageLayerRecord {
  std::string ImagePath;
  std::shared_ptr<const Image> LoadedImage;
  std::shared_ptr<const PictureFrames> LoadedFrames;  // an animated picture's frames
  int UseTransparency = 0;
  RgbColor TransparencyColor = kPureGreen;
  int FlipX = 0;
  int FlipY = 0;
};

void ApplyImageLayerRecord(ImageLayer& layer, ImageLayerRecord record);

class ImageLayerDialog : public QDialog {
  Q_OBJECT

 public:
  // `layer` is the layer being edited, or null for a new one.
  ImageLayerDialog(QWidget* mainWindow, UserInteraction& ui, const ImageLayer* layer);

  std::optional<ImageLayerRecord> takeResult() { return std::move(result_); }
  RgbColor swatchColor() const { return swatchColor_; }

  QLineEdit* pathField = nullptr;
  QPushButton* browseButton = nullptr;
  QCheckBox* transparencyCheck = nullptr;
  QLineEdit* colorSwatch = nullptr;
  QPushButton* colorButton = nullptr;
  QCheckBox* flipXCheck = nullptr;
  QCheckBox* flipYCheck = nullptr;
  QPushButton* cancelButton = nullptr;
  QPushButton* acceptButton = nullptr;

 private:
  void ApplyEnablingRule();
  void SetSwatchColor(RgbColor color);
  void OnBrowse();
  void OnChooseColor();
  void OnAccept();

  UserInteraction& ui_;
  RgbColor swatchColor_ = kPureGreen;
  std::optional<ImageLayerRecord> result_;
};

std::optional<ImageLayerRecord> RunImageLayerDialog(QWidget* mainWindow, UserInteraction& ui, const ImageLayer* layer);

}  // namespace tsw
