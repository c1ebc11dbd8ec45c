/*
 * Shows one layer's text style in widgets and reports the user's changes as signals; it does not
 * change the layer itself. showLayer() copies the layer's state into shown_, textColor_, styled_
 * and shownId_ and sets the widgets with their signals blocked. A style control the user moves
 * leads to OnControl(), which compares the widgets with shown_, picks starting colours and emits
 * the whole style. The receiver has to apply that and call showLayer() again, since that call is
 * what brings shown_ up to date. The fit width waits in fitEdit_ until a pause or the end of
 * editing sends it, along with the layer it was meant for.
 */
#include "app/text_style_window.h"

#include <algorithm>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/magnifier_window.h"
#include "image/contrast_color.h"
#include "render/builtin_font.h"
#include "ui/text_convert.h"
#include "ui/window_placement.h"

namespace tsw {
namespace {

// Pixels: the space between the two offset fields and the distance kept from the main window.
constexpr int kGap = 8;
// How long after a step of the width's arrows the next one still belongs
// to the same edit.
constexpr int kFitWidthPauseMs = 400;

// The icon stays empty here; ShowColor() fills it. Free functions have no translation context, so
// they borrow the window's tr().
QPushButton* ColorButton(QWidget* parent, const char* name, const QString& tooltip) {
  auto* button = new QPushButton(TextStyleWindow::tr("Colour…"), parent);
  button->setObjectName(name);
  button->setToolTip(tooltip);
  button->setIconSize(QSize(16, 16));
  return button;
}

QColor ToQColor(RgbColor color) { return QColor(RedOf(color), GreenOf(color), BlueOf(color)); }

// The icon is just a picture of the colour, which itself lives in shown_: call this again whenever
// a colour there changes.
void ShowColor(QPushButton* button, RgbColor color) {
  QPixmap swatch(16, 16);
  swatch.fill(ToQColor(color));
  button->setIcon(QIcon(swatch));
}

// A square of the colour in a thin frame, so that white shows on a light
// window too.
QPixmap FramedSwatch(RgbColor color, const QColor& frame) {
  QPixmap swatch(16, 16);
  swatch.fill(frame);
  QPainter painter(&swatch);
  // 14 pixels from 1 on cover 1 to 14 of 0 to 15, which leaves one pixel of frame on each side.
  painter.fillRect(1, 1, 14, 14, ToQColor(color));
  return swatch;
}

// The range reaches as far below zero as above it. Keyboard tracking stays on, so a typed offset
// takes effect digit by digit, unlike the fit width.
QSpinBox* OffsetSpin(QWidget* parent, const char* name) {
  auto* spin = new QSpinBox(parent);
  spin->setObjectName(name);
  spin->setRange(-kMaxShadowOffset, kMaxShadowOffset);
  spin->setSuffix(TextStyleWindow::tr(" px"));
  return spin;
}

// Four lines of text set to the left, centred or to the right, as the
// alignment buttons of word processors show them.
QIcon AlignIcon(int align, const QColor& ink) {
  QPixmap picture(16, 16);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  const int lengths[] = {14, 8, 12, 6};
  for (int line = 0; line < 4; ++line) {
    const int length = lengths[line];
    // The 8 pixel line starts at 1 (left), 7 (right, ending at 14) or 4 (centred); the 14 pixel
    // line starts at 1 in all three. The lines are 2 pixels high, at 1, 5, 9 and 13 from the top.
    const int x = align == kAlignLeft ? 1 : align == kAlignRight ? 15 - length : (16 - length) / 2;
    painter.fillRect(x, 1 + 4 * line, length, 2, ink);
  }
  return QIcon(picture);
}

QToolButton* AlignButton(QWidget* parent, int align, const char* name, const QString& caption,
                         const QString& tooltip) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setCheckable(true);
  // Painted once, in the text colour the parent's palette has at this moment.
  button->setIcon(AlignIcon(align, parent->palette().color(QPalette::WindowText)));
  button->setIconSize(QSize(16, 16));
  button->setText(caption);
  button->setToolButtonStyle(Qt::ToolButtonIconOnly);
  button->setAccessibleName(caption);
  button->setToolTip(tooltip);
  return button;
}

// Lists the characters that are drawn as `drawnAs`, in the order of `gaps`. The result is empty
// when there are none, and ShowGaps() picks its sentence by that.
QString CharacterList(const std::vector<BuiltinFontGap>& gaps, char drawnAs) {
  QStringList characters;
  for (const BuiltinFontGap& gap : gaps)
    if (gap.drawnAs == drawnAs) characters << QString::fromUcs4(&gap.character, 1);
  //: Between the characters of a list, such as "á, ó".
  return characters.join(TextStyleWindow::tr(", "));
}

}  // namespace

// Builds the controls, sorts them into the lists UpdateEnabled() works on, and connects them last,
// so that the values set while building send nothing.
TextStyleWindow::TextStyleWindow(QWidget* mainWindow) : QWidget(mainWindow, Qt::Tool) {
  setObjectName("TextStyleWindow");
  setWindowTitle(tr("Text style"));
  auto* layout = new QVBoxLayout(this);
  // As large as its controls, and no larger: nothing in it gains from room.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  status_ = new QLabel(this);
  status_->setObjectName("TextStyleStatus");
  status_->setWordWrap(true);
  // Two lines always, so that the window keeps its size from layer to layer.
  status_->setMinimumHeight(2 * status_->fontMetrics().lineSpacing());
  status_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  textSwatch_ = new QLabel(this);
  textSwatch_->setObjectName("TextColorSwatch");
  textSwatch_->setFixedSize(16, 16);
  textSwatch_->setAccessibleName(tr("Text colour"));
  textSwatch_->setToolTip(tr("The text's colour; the layer's dialog (Edit) changes it"));
  // The line wraps within the width the controls below take: the swatch
  // beside it never widens the window.
  status_->setSizePolicy(QSizePolicy::Ignored, status_->sizePolicy().verticalPolicy());
  auto* statusRow = new QHBoxLayout;
  statusRow->addWidget(textSwatch_, 0, Qt::AlignTop);
  statusRow->addWidget(status_, 1);
  layout->addLayout(statusRow);
  // Takes no room while hidden; ShowGaps() shows it when there is something to name.
  gaps_ = new QLabel(this);
  gaps_->setObjectName("BuiltinFontGapsLabel");
  gaps_->setWordWrap(true);
  gaps_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  gaps_->hide();
  layout->addWidget(gaps_);

  auto* outline = new QGroupBox(tr("Outline"), this);
  auto* outlineForm = new QFormLayout(outline);
  outlineWidth_ = new QComboBox(outline);
  outlineWidth_->setObjectName("OutlineWidthCombo");
  // An item's index is its width in pixels, with "None" as 0. showLayer() and style() use the
  // index as the width, so nothing may be inserted before or between these items.
  outlineWidth_->addItem(tr("None"));
  for (int width = 1; width <= kMaxOutlineWidth; ++width)
    //: %1 is a number of pixels.
    outlineWidth_->addItem(tr("%1 px").arg(width));
  outlineColor_ = ColorButton(outline, "OutlineColorButton", tr("Choose the outline's colour"));
  auto* outlineRow = new QHBoxLayout;
  outlineRow->addWidget(outlineWidth_, 1);
  outlineRow->addWidget(outlineColor_);
  outlineForm->addRow(tr("Width:"), outlineRow);
  layout->addWidget(outline);

  auto* shadow = new QGroupBox(tr("Shadow"), this);
  auto* shadowForm = new QFormLayout(shadow);
  shadowCheck_ = new QCheckBox(tr("Draw a shadow under the text"), shadow);
  shadowCheck_->setObjectName("ShadowCheck");
  shadowForm->addRow(shadowCheck_);
  shadowX_ = OffsetSpin(shadow, "ShadowXSpin");
  shadowY_ = OffsetSpin(shadow, "ShadowYSpin");
  shadowX_->setToolTip(tr("Right of the text; below zero, left of it"));
  shadowY_->setToolTip(tr("Below the text; below zero, above it"));
  auto* offsetRow = new QHBoxLayout;
  auto* acrossLabel = new QLabel(tr("across"), shadow);
  auto* downLabel = new QLabel(tr("down"), shadow);
  offsetRow->addWidget(shadowX_);
  offsetRow->addWidget(acrossLabel);
  offsetRow->addSpacing(kGap);
  offsetRow->addWidget(shadowY_);
  offsetRow->addWidget(downLabel);
  offsetRow->addStretch(1);
  shadowForm->addRow(tr("Offset:"), offsetRow);
  shadowColor_ = ColorButton(shadow, "ShadowColorButton", tr("Choose the shadow's colour"));
  auto* colorRow = new QHBoxLayout;
  colorRow->addWidget(shadowColor_);
  colorRow->addStretch(1);
  shadowForm->addRow(tr("Colour:"), colorRow);
  shadowTransparency_ = new QSlider(Qt::Horizontal, shadow);
  shadowTransparency_->setObjectName("ShadowTransparencyBar");
  // The value goes into the style as it stands: 0 is opaque, 255 invisible.
  shadowTransparency_->setRange(0, 255);
  shadowTransparency_->setToolTip(tr("From opaque (left) to invisible (right)"));
  shadowForm->addRow(tr("Transparency:"), shadowTransparency_);
  layout->addWidget(shadow);

  crispCheck_ = new QCheckBox(tr("Crisp glyphs (drawn without smoothing)"), this);
  crispCheck_->setObjectName("CrispCheck");
  layout->addWidget(crispCheck_);

  auto* placing = new QGroupBox(tr("Placing"), this);
  auto* placingForm = new QFormLayout(placing);
  alignButtons_ = new QButtonGroup(this);
  auto* alignRow = new QHBoxLayout;
  const struct {
    int align;
    const char* name;
    QString caption, tooltip;
  } aligns[] = {
      {kAlignLeft, "AlignLeftButton", tr("Align left"),
       tr("The position is where the text starts; a longer text grows to the right")},
      {kAlignCentre, "AlignCentreButton", tr("Align centre"),
       tr("The position is the middle of the text; a longer text grows to both sides")},
      {kAlignRight, "AlignRightButton", tr("Align right"),
       tr("The position is just past the right edge of the text; a longer text grows to the left")},
  };
  for (const auto& a : aligns) {
    QToolButton* button = AlignButton(placing, a.align, a.name, a.caption, a.tooltip);
    // The button's id is the alignment itself: idClicked hands it on, and ShowAlign() finds the
    // button to press by it.
    alignButtons_->addButton(button, a.align);
    alignRow->addWidget(button);
  }
  alignRow->addStretch(1);
  placingForm->addRow(tr("Align:"), alignRow);
  fitCheck_ = new QCheckBox(tr("Fit within"), placing);
  fitCheck_->setObjectName("FitWithinCheck");
  fitCheck_->setToolTip(tr("A wider text is drawn smaller (a custom font) or cut short"));
  fitWidth_ = new QSpinBox(placing);
  fitWidth_->setObjectName("FitWithinSpin");
  // Starts at 1 because a MaxWidth of 0 in the layer means no fitting, which the check box stands
  // for.
  fitWidth_->setRange(1, kMaxFitWidth);
  fitWidth_->setValue(kUserbarWidth);
  fitWidth_->setSuffix(tr(" px"));
  fitWidth_->setAccessibleName(tr("Width to fit within"));
  fitWidth_->setToolTip(tr("The widest the text may be on the bar, in pixels"));
  // A typed value counts once it is entered, not at every digit.
  fitWidth_->setKeyboardTracking(false);
  auto* fitRow = new QHBoxLayout;
  fitRow->addWidget(fitCheck_);
  fitRow->addWidget(fitWidth_);
  fitRow->addStretch(1);
  placingForm->addRow(fitRow);
  layout->addWidget(placing);
  fitWidthPause_ = new QTimer(this);
  fitWidthPause_->setSingleShot(true);
  fitWidthPause_->setInterval(kFitWidthPauseMs);

  auto* centreRow = new QHBoxLayout;
  centreH_ = new QPushButton(tr("Centre horizontally"), this);
  centreH_->setObjectName("CentreHorizontallyButton");
  centreH_->setToolTip(tr("Moves the layer so that what it draws sits in the middle of the bar, left to right"));
  centreV_ = new QPushButton(tr("Centre vertically"), this);
  centreV_->setObjectName("CentreVerticallyButton");
  centreV_->setToolTip(tr("Moves the layer so that what it draws sits in the middle of the bar, top to bottom"));
  centreRow->addWidget(centreH_);
  centreRow->addWidget(centreV_);
  layout->addLayout(centreRow);

  // The groups are listed whole, since disabling a group box disables what is inside it.
  styleControls_ = {outline, shadow, crispCheck_};
  textControls_ = {placing};
  // The form layout made the row labels itself, so they are looked up by their fields; that works
  // only once the rows have been added.
  shadowControls_ = {shadowX_,     shadowY_,
                     acrossLabel,  downLabel,
                     shadowColor_, shadowTransparency_,
                     shadowForm->labelForField(offsetRow), shadowForm->labelForField(colorRow),
                     shadowForm->labelForField(shadowTransparency_)};

  // activated and clicked come from the user, not from setCurrentIndex() or setChecked(). The
  // valueChanged signals below come from setValue() too, which is why showLayer() has to block
  // them.
  connect(outlineWidth_, &QComboBox::activated, this, [this] { OnControl(); });
  connect(shadowCheck_, &QCheckBox::clicked, this, [this] { OnControl(); });
  connect(shadowX_, &QSpinBox::valueChanged, this, [this] { OnControl(); });
  connect(shadowY_, &QSpinBox::valueChanged, this, [this] { OnControl(); });
  // Every step of a drag shows at once; the release ends the edit.
  connect(shadowTransparency_, &QSlider::valueChanged, this, [this] { OnControl(); });
  connect(shadowTransparency_, &QSlider::sliderReleased, this, &TextStyleWindow::sliderReleased);
  connect(crispCheck_, &QCheckBox::clicked, this, [this] { OnControl(); });
  connect(outlineColor_, &QPushButton::clicked, this, [this] {
    const RgbColor before = shown_.OutlineColor;
    // The layer takes the colour chosen, and shows again, before this returns.
    emit colorClicked(false);
    // shown_ now holds what showLayer() put there during the emit; an unchanged colour means
    // nothing new was chosen. The mark has to be set after the emit, because showLayer() clears it
    // when it sees the outline colour change.
    if (styled_ && shown_.OutlineWidth == 0 && shown_.OutlineColor != before) outlineChosen_ = shownId_;
  });
  connect(shadowColor_, &QPushButton::clicked, this, [this] { emit colorClicked(true); });
  connect(centreH_, &QPushButton::clicked, this, [this] { emit centreClicked(true); });
  connect(centreV_, &QPushButton::clicked, this, [this] { emit centreClicked(false); });
  connect(alignButtons_, &QButtonGroup::idClicked, this, [this](int align) {
    if (shownId_) emit alignClicked(align);
  });
  connect(fitCheck_, &QCheckBox::clicked, this, [this](bool on) {
    if (!shownId_) return;
    // Switched off, the width not sent yet means nothing any more.
    fitWidthPause_->stop();
    // With no edit pending, the next showLayer() is free to put the layer's own MaxWidth into the
    // field.
    fitEdit_.reset();
    UpdateEnabled();
    emit fitSwitched(on);
  });
  connect(fitWidth_, &QSpinBox::valueChanged, this, [this](int width) {
    // Without a text shown, or with fitting off, a new number in the field is not an edit of any
    // layer.
    if (!shownId_ || !fitCheck_->isChecked()) return;
    // A later step replaces the one waiting: 350 stepped quickly to 351, 352 and 353 sends 353
    // alone. The id is kept with it because another layer may be shown before the timer fires.
    fitEdit_ = FitEdit{*shownId_, width};
    // Starting a running timer restarts it, so the pause counts from the last step.
    fitWidthPause_->start();
  });
  // Enter or leaving the field sends the width at once, without waiting for the pause.
  connect(fitWidth_, &QSpinBox::editingFinished, this, [this] { FinishFitWidth(); });
  connect(fitWidthPause_, &QTimer::timeout, this, [this] { FinishFitWidth(); });
  // Starts in the state for no layer. It touches nearly every widget, so it must come after they
  // are all made.
  showLayer({});
}

// Placed before it is shown, and the first time only: later calls leave it where the user moved
// it. Raising and activating matter when it is already open behind another window.
void TextStyleWindow::open() {
  if (!placed_) PlaceBesideMainWindow();
  placed_ = true;
  show();
  raise();
  activateWindow();
}

void TextStyleWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  emit visibilityChanged(true);
}

// Closing the window by its frame hides it and so ends up here too: the signal does not depend on
// who hid it.
void TextStyleWindow::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  emit visibilityChanged(false);
}

void TextStyleWindow::showLayer(const ConstLayerRef& layer) {
  // The value 1 alone stands for the built-in font; a text with any other value takes a style.
  styled_ = layer.text != nullptr && layer.text->UseInternalFont != 1;
  const std::optional<LayerId> id = layer.text != nullptr ? std::optional(layer.text->Id) : std::nullopt;
  // A width still being stepped belongs to the layer it began on; for the
  // same layer the field keeps what the user is entering.
  const bool fitEditGoesOn = fitEdit_ && id && fitEdit_->id == *id;
  // Compared before shownId_ is overwritten on the next line. An image has no id here, so going
  // from an image to no layer counts as the same.
  const bool sameText = id == shownId_;
  shownId_ = id;
  if (!layer) {
    status_->setText(tr("Select a layer on the Layers page."));
  } else {
    const QString name = FromProjectText(layer.base()->Name);
    if (layer.image != nullptr)
      //: %1 is the layer's name.
      status_->setText(tr("“%1” is a picture: it has no text style, but it can be centred.").arg(name));
    else if (!styled_)
      status_->setText(
          tr("“%1” uses the built-in font: choose a custom font for it (Edit) to give it an outline, a shadow or "
             "crisp glyphs.")
              .arg(name));
    else
      status_->setText(tr("Text style of “%1”.").arg(name));
  }
  // A layer without a style puts the default one into the disabled controls, so nothing of the
  // previous layer stays on view.
  const TextStyle style = styled_ ? layer.text->Style : TextStyle{};
  // Another text, or an outline colour that changed otherwise (an undo):
  // no choice of the user's waits for the outline.
  if (!sameText || style.OutlineColor != shown_.OutlineColor) outlineChosen_.reset();
  shown_ = style;
  textColor_ = layer.text != nullptr ? layer.text->TextColor : 0;
  textSwatch_->setPixmap(FramedSwatch(textColor_, palette().color(QPalette::Mid)));
  textSwatch_->setVisible(layer.text != nullptr);
  {
    // Unblocked, setting shadowX_ would run OnControl() halfway through and send a style with the
    // new X and the old layer's Y.
    const QSignalBlocker b1(outlineWidth_), b2(shadowCheck_), b3(shadowX_), b4(shadowY_), b5(shadowTransparency_),
        b6(crispCheck_);
    // A stored width outside the list shows as the nearest item, and style() then reports that
    // item's width.
    outlineWidth_->setCurrentIndex(std::clamp(shown_.OutlineWidth, 0, kMaxOutlineWidth));
    shadowCheck_->setChecked(shown_.Shadow != 0);
    shadowX_->setValue(shown_.ShadowX);
    shadowY_->setValue(shown_.ShadowY);
    // The slider is left alone while the user holds it: it shows that value already.
    if (!shadowTransparency_->isSliderDown()) shadowTransparency_->setValue(shown_.ShadowTransparency);
    crispCheck_->setChecked(shown_.Crisp != 0);
  }
  ShowColor(outlineColor_, shown_.OutlineColor);
  ShowColor(shadowColor_, shown_.ShadowColor);
  centreH_->setEnabled(static_cast<bool>(layer));
  centreV_->setEnabled(static_cast<bool>(layer));
  ShowAlign(layer.text != nullptr ? std::optional(layer.text->Align) : std::nullopt);
  {
    const QSignalBlocker b1(fitCheck_), b2(fitWidth_);
    fitCheck_->setChecked(layer.text != nullptr && layer.text->MaxWidth > 0);
    // If 350 was stepped to 353 and not yet sent, showing the same layer again must not put 350
    // back. With fitting off, the field keeps its last number.
    if (fitCheck_->isChecked() && !fitEditGoesOn) fitWidth_->setValue(layer.text->MaxWidth);
  }
  ShowGaps(layer);
  // Comes last because it reads the two check boxes set above.
  UpdateEnabled();
}

// An exclusive group does not let its pressed button be released, so exclusivity is lifted while
// the buttons are set and restored afterwards. An `align` that matches no id leaves them all up.
void TextStyleWindow::ShowAlign(std::optional<int> align) {
  // No button is down for a layer that is no text.
  alignButtons_->setExclusive(false);
  for (QAbstractButton* button : alignButtons_->buttons()) {
    const QSignalBlocker block(button);
    button->setChecked(align && alignButtons_->id(button) == *align);
  }
  alignButtons_->setExclusive(true);
}

// Explains which characters of a text in the built-in font come out as something else. Each case
// has a whole sentence of its own, so that translators need not join parts. With á and ó drawn as
// Z and Ł as ?, the first sentence names "á, ó" and then "Ł".
void TextStyleWindow::ShowGaps(const ConstLayerRef& layer) {
  const std::vector<BuiltinFontGap> gaps = layer.text != nullptr && layer.text->UseInternalFont == 1
                                               ? BuiltinFontGaps(LayerText(*layer.text))
                                               : std::vector<BuiltinFontGap>{};
  const QString asZ = CharacterList(gaps, 'Z'), asQuestionMark = CharacterList(gaps, '?');
  QString text;
  if (!asZ.isEmpty() && !asQuestionMark.isEmpty())
    //: %1 and %2 are lists of characters, such as "á, ó".
    text = tr("The built-in font lacks %1: drawn as “Z”. %2: drawn as “?”.").arg(asZ, asQuestionMark);
  else if (!asZ.isEmpty())
    //: %1 is a list of characters, such as "á, ó".
    text = tr("The built-in font lacks %1: drawn as “Z”.").arg(asZ);
  else if (!asQuestionMark.isEmpty())
    //: %1 is a list of characters, such as "Ł, ź".
    text = tr("The built-in font lacks %1: drawn as “?”.").arg(asQuestionMark);
  gaps_->setText(text);
  gaps_->setVisible(!text.isEmpty());
}

// Both the timer and editingFinished lead here; whichever comes second finds fitEdit_ empty and
// sends nothing.
void TextStyleWindow::FinishFitWidth() {
  fitWidthPause_->stop();
  if (!fitEdit_) return;
  const FitEdit edit = *fitEdit_;
  // Cleared before the emit: if the receiver calls showLayer() for this text, an edit still
  // pending would keep the field from taking the layer's width.
  fitEdit_.reset();
  emit fitWidthChanged(edit.id, edit.width);
}

TextStyle TextStyleWindow::style() const {
  // Starts from shown_ because the colours have no widget that holds them; the rest is read from
  // the controls.
  TextStyle style = shown_;
  style.OutlineWidth = outlineWidth_->currentIndex();
  style.Shadow = shadowCheck_->isChecked() ? 1 : 0;
  style.ShadowX = shadowX_->value();
  style.ShadowY = shadowY_->value();
  style.ShadowTransparency = shadowTransparency_->value();
  style.Crisp = crispCheck_->isChecked() ? 1 : 0;
  return style;
}

bool TextStyleWindow::sliderDown() const { return shadowTransparency_->isSliderDown(); }

// Every style control ends here. shown_ still holds the style before the change, so comparing it
// with `next` tells what was just switched on.
void TextStyleWindow::OnControl() {
  if (!styled_) return;
  TextStyle next = style();
  // An outline or a shadow switched on starts in the colour that stands out
  // against the text's, so the text stays readable at once; later on the
  // colour is the user's. An outline colour chosen while it was off stays.
  const bool outlineOn = shown_.OutlineWidth == 0 && next.OutlineWidth > 0;
  // From width 0 to 2 the outline takes the contrast colour, unless the user chose one for this
  // very text; from 2 to 3 the colour stays.
  if (outlineOn && outlineChosen_ != shownId_) next.OutlineColor = ContrastColor(textColor_);
  if (shown_.Shadow == 0 && next.Shadow != 0) next.ShadowColor = ContrastColor(textColor_);
  // Switching the outline either way uses up the choice: switched off and on again, it starts in
  // the contrast colour.
  if ((shown_.OutlineWidth == 0) != (next.OutlineWidth == 0)) outlineChosen_.reset();
  // Only the colours are stored here; the other members follow when the layer is shown again.
  // Stored before the emit, the new outline colour does not look to showLayer() like a change from
  // elsewhere.
  shown_.OutlineColor = next.OutlineColor;
  shown_.ShadowColor = next.ShadowColor;
  ShowColor(outlineColor_, shown_.OutlineColor);
  ShowColor(shadowColor_, shown_.ShadowColor);
  UpdateEnabled();
  emit styleChanged(next);
}

// An image leaves all three lists disabled, a text in the built-in font enables the placing
// controls alone, and any other text the style controls as well. Call it after a change to
// shownId_, styled_ or either check box it reads.
void TextStyleWindow::UpdateEnabled() {
  for (QWidget* w : textControls_) w->setEnabled(shownId_.has_value());
  fitWidth_->setEnabled(shownId_.has_value() && fitCheck_->isChecked());
  for (QWidget* w : styleControls_) w->setEnabled(styled_);
  for (QWidget* w : shadowControls_) w->setEnabled(styled_ && shadowCheck_->isChecked());
}

void TextStyleWindow::PlaceBesideMainWindow() {
  // To the left of the main window: the export window goes to its right.
  PlaceToolWindowBesideMain(*this, Side::Left, kGap);
}

}  // namespace tsw
