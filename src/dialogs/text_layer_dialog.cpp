/*
 * Lets the user edit a text layer's text, colour and font on a working copy and hands the outcome
 * back as a record. RunTextLayerDialog shows the dialog: the constructor fills working_ from the
 * layer, the handlers change it, and OnAccept moves it into result_, which takeResult returns. The
 * layer itself is not changed until a caller passes the record to ApplyTextLayerRecord. LoadedFont
 * and keepsLayerFont together say which font counts: one loaded here, or the one the layer already
 * has.
 */
#include "dialogs/text_layer_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <tuple>

#include "dialogs/layer_dialog_window.h"
#include "ui/icon_set.h"
#include "ui/text_convert.h"

namespace tsw {

// Cuts at the last " [" and requires a name before it and at least one character between the
// brackets. "C059 [urw]" (open 4, size 10) gives "C059"; "A []" (open 1, size 4) fails the test 4
// < 4 and comes back whole.
std::string FamilyWithoutFoundry(const std::string& family) {
  if (family.size() > 3 && family.back() == ']') {
    const auto open = family.rfind(" [");
    if (open != std::string::npos && open > 0 && open + 3 < family.size()) return family.substr(0, open);
  }
  return family;
}

QString FontDescription(const QString& face, int size, int style) {
  const bool bold = (style & kFontStyleBold) != 0, italic = (style & kFontStyleItalic) != 0;
  const QString word = bold && italic ? TextLayerDialog::tr("bold italic")
                       : bold         ? TextLayerDialog::tr("bold")
                       : italic       ? TextLayerDialog::tr("italic")
                                      : TextLayerDialog::tr("regular");
  return face + ", " + QString::number(size) + ", " + word;
}

// The record comes by value so that its name and font can be moved out. When keepsLayerFont is
// unset, even a null LoadedFont is handed over, which leaves the layer without a font.
void ApplyTextLayerRecord(TextLayer& layer, TextLayerRecord record) {
  SetLayerText(layer, record.Text);
  layer.TextColor = record.TextColor;
  layer.UseInternalFont = record.UseInternalFont;
  layer.UseCustomFont = record.UseCustomFont;
  layer.CustomFontName = std::move(record.CustomFontName);
  layer.CustomFontSize = record.CustomFontSize;
  layer.CustomFontStyle = record.CustomFontStyle;
  // Handing over a new font releases the one the layer had.
  if (!record.keepsLayerFont) layer.LoadedFont = std::move(record.LoadedFont);
}

TextLayerDialog::TextLayerDialog(QWidget* mainWindow, UserInteraction& ui, const TextLayer* layer, int fontDpi)
    : QDialog(nullptr), ui_(ui), fontDpi_(fontDpi) {
  // Without a layer, working_ stays at the record's defaults and keepsLayerFont stays false, as
  // there is no font to keep.
  if (layer != nullptr) {
    working_.Text = LayerText(*layer);
    working_.TextColor = layer->TextColor;
    working_.UseInternalFont = layer->UseInternalFont;
    working_.UseCustomFont = layer->UseCustomFont;
    working_.CustomFontName = layer->CustomFontName;
    working_.CustomFontSize = layer->CustomFontSize;
    working_.CustomFontStyle = layer->CustomFontStyle;
    // OnAccept tests this pointer for null to learn whether the layer has a font that can be kept.
    layerFont_ = layer->LoadedFont.get();
    working_.keepsLayerFont = true;
  }
  SetUpLayerDialog(*this, mainWindow, tr("Add text layer"), 380, 200);

  (new QLabel(tr("Text content:"), this))->setGeometry(10, 15, 330, 15);
  textField = new QLineEdit(QString::fromStdString(working_.Text), this);
  textField->setObjectName("TextField");
  textField->setGeometry(10, 40, 360, 20);
  colorButton = MakeIconButton(this, "ColorButton", 345, 10, kIconChooseColor, tr("Choose color"));
  (new QLabel(tr("Font:"), this))->setGeometry(10, 70, 360, 15);
  internalFontChoice =
      new QRadioButton(tr("Use internal font (a-z, numbers, special characters !,@,#,$,%, etc.)"), this);
  internalFontChoice->setGeometry(10, 90, 360, 15);
  customFontChoice = new QRadioButton(tr("Use custom font:"), this);
  customFontChoice->setGeometry(10, 110, 360, 15);
  fontDescription = new QLabel(this);
  fontDescription->setGeometry(10, 135, 330, 15);
  fontButton = MakeIconButton(this, "FontButton", 345, 128, kIconFont, tr("Choose font"));
  std::tie(cancelButton, acceptButton) = AddDialogButtons(*this, 160, 170);

  // Neither choice set shows neither selected; both set shows the custom font.
  internalFontChoice->setAutoExclusive(false);
  customFontChoice->setAutoExclusive(false);
  internalFontChoice->setChecked(working_.UseInternalFont != 0 && working_.UseCustomFont == 0);
  customFontChoice->setChecked(working_.UseCustomFont != 0);
  internalFontChoice->setAutoExclusive(true);
  customFontChoice->setAutoExclusive(true);
  fontDescription->setText(
      FontDescription(FromProjectText(working_.CustomFontName), working_.CustomFontSize, working_.CustomFontStyle));
  // setChecked does not emit clicked, so the handlers connected below would not set the font
  // controls for the initial choice.
  ApplyEnablingRule();

  connect(colorButton, &QPushButton::clicked, this, [this] { OnChooseColor(); });
  connect(internalFontChoice, &QRadioButton::clicked, this, [this] { ApplyEnablingRule(); });
  connect(customFontChoice, &QRadioButton::clicked, this, [this] { ApplyEnablingRule(); });
  connect(fontButton, &QPushButton::clicked, this, [this] { OnChooseFont(); });
  connect(acceptButton, &QPushButton::clicked, this, [this] { OnAccept(); });
}

TextLayerDialog::~TextLayerDialog() = default;  // a font loaded and not handed over goes with the dialog

// When neither button is checked, the font controls keep the state they had.
void TextLayerDialog::ApplyEnablingRule() {
  if (internalFontChoice->isChecked()) {
    fontDescription->setEnabled(false);
    fontButton->setEnabled(false);
  } else if (customFontChoice->isChecked()) {
    fontDescription->setEnabled(true);
    fontButton->setEnabled(true);
  }
}

void TextLayerDialog::OnChooseColor() {
  if (const auto chosen = ui_.chooseColor(working_.TextColor)) working_.TextColor = *chosen;
}

void TextLayerDialog::OnChooseFont() {
  const auto chosen = ui_.chooseFont({FamilyWithoutFoundry(working_.CustomFontName), working_.CustomFontSize,
                                      (working_.CustomFontStyle & kFontStyleBold) != 0,
                                      (working_.CustomFontStyle & kFontStyleItalic) != 0});
  if (!chosen) return;
  // The tag is stripped here as well as on the way into the chooser, so the stored name is the one
  // Font::Load gets.
  working_.CustomFontName = FamilyWithoutFoundry(chosen->face);
  // Integer division drops fractions of a point: 105 tenths become size 10.
  working_.CustomFontSize = chosen->tenthsOfPoint / 10;
  working_.CustomFontStyle = (chosen->weight == 700 ? kFontStyleBold : 0) | (chosen->italic ? kFontStyleItalic : 0);
  // Replacing the font loaded by an earlier choice releases it.
  working_.LoadedFont = Font::Load({working_.CustomFontName, working_.CustomFontSize, working_.CustomFontStyle, fontDpi_});
  // From here on the layer's old font no longer counts. If the load gave null, OnAccept tries once
  // more when the custom font is selected.
  working_.keepsLayerFont = false;
  fontDescription->setText(
      FontDescription(FromProjectText(working_.CustomFontName), working_.CustomFontSize, working_.CustomFontStyle));
}

void TextLayerDialog::OnAccept() {
  const QString text = textField->text();
  if (text.isEmpty()) {
    ui_.showMessage(Utf8(tr("Information")), Utf8(tr("Please fill in the text please!")),
                    UserInteraction::Icon::Information);
    return;
  }
  // Kept whole: a system font draws any character; the built-in font
  // draws the Windows-1252 form.
  working_.Text = text.toStdString();
  // With neither button checked both flags become 0, so a layer that came in without a choice
  // keeps none.
  working_.UseInternalFont = internalFontChoice->isChecked() ? 1 : 0;
  working_.UseCustomFont = customFontChoice->isChecked() ? 1 : 0;
  // The user can select the custom font without opening the chooser. If the layer has no font
  // either, nothing is loaded yet, and the font is loaded now from the stored name, size and
  // style.
  const bool hasFont = working_.LoadedFont != nullptr || (working_.keepsLayerFont && layerFont_ != nullptr);
  if (working_.UseCustomFont == 1 && !hasFont) {
    working_.LoadedFont =
        Font::Load({working_.CustomFontName, working_.CustomFontSize, working_.CustomFontStyle, fontDpi_});
    working_.keepsLayerFont = false;
  }
  // working_ is spent after this move, so it has to be the last use before the dialog closes.
  result_ = std::move(working_);
  accept();
}

std::optional<TextLayerRecord> RunTextLayerDialog(QWidget* mainWindow, UserInteraction& ui, const TextLayer* layer,
                                                  int fontDpi) {
  // Declared before the dialog and therefore destroyed after it, so the guard still holds while
  // the dialog is torn down.
  const MainWindowDisabled disabled(mainWindow);
  TextLayerDialog dialog(mainWindow, ui, layer, fontDpi);
  dialog.exec();
  return dialog.takeResult();
}

}  // namespace tsw
