#pragma once

#include <QDialog>

#include <memory>
#include <optional>
#include <string>

#include "model/project.h"
#include "ui/user_interaction.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tsw {

// What the text layer dialog hands back: the text-specific fields of a layer.
struct TextLayerRecord {
  // The whole text in UTF-8; the layer keeps its Windows-1252 form too
  // (SetLayerText).
  std::string Text;
  RgbColor TextColor = 0;
  int UseInternalFont = 1;
  int UseCustomFont = 0;
  std::string CustomFontName = "Arial";
  int CustomFontSize = 8;
  int CustomFontStyle = 0;
  // A font this dialog loaded; when empty and `keepsLayerFont` is set, the
  // edited layer keeps the font it has.
  std::unique_ptr<Font> LoadedFont;
  bool keepsLayerFont = false;
};

// "C059" for "C059 [urw]": font choosers tag a family with its foundry when
// several foundries ship it, and fontconfig knows the family by its name
// alone.
std::string FamilyWithoutFoundry(const std::string& family);

// "Arial, 8, regular", the style word in the user's language.
QString FontDescription(const QString& face, int size, int style);

// Copies the record into a text layer: its font is replaced only when the
// record carries one of its own.
void ApplyTextLayerRecord(TextLayer& layer, TextLayerRecord record);

class TextLayerDialog : public QDialog {
  Q_OBJECT

 public:
  // `layer` is the layer being edited, or null for a new one.
  TextLayerDialog(QWidget* mainWindow, UserInteraction& ui, const TextLayer* layer, int fontDpi);
  ~TextLayerDialog() override;

  // Filled by a successful Accept.
  std::optional<TextLayerRecord> takeResult() { return std::move(result_); }

  QLineEdit* textField = nullptr;
  QPushButton* colorButton = nullptr;
  QRadioButton* internalFontChoice = nullptr;
  QRadioButton* customFontChoice = nullptr;
  QLabel* fontDescription = nullptr;
  QPushButton* fontButton = nullptr;
  QPushButton* cancelButton = nullptr;
  QPushButton* acceptButton = nullptr;

 private:
  void ApplyEnablingRule();
  void OnChooseColor();
  void OnChooseFont();
  void OnAccept();

  UserInteraction& ui_;
  int fontDpi_;
  TextLayerRecord working_;
  const Font* layerFont_ = nullptr;  // the edited layer's font, never released here
  std::optional<TextLayerRecord> result_;
};

// Runs the dialog to its end: a record after Accept, nothing after Cancel or
// a close request.
std::optional<TextLayerRecord> RunTextLayerDialog(QWidget* mainWindow, UserInteraction& ui, const TextLayer* layer,
                                                  int fontDpi);

}  // namespace tsw
