/*
 * Lays out the effect rows and the border controls at fixed pixel positions and carries their
 * values to and from a Project. The constructor builds one row per effect kind and wires its
 * signals; show loads a project into the controls, and applyTo reads them back. Switching a check
 * box, choosing an entry or moving a slider emits changed, while the colour and flip buttons only
 * report the click with their own signals, since the page holds no value for them.
 */
#include "app/general_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

#include "ui/icon_set.h"
#include "ui/text_convert.h"

namespace tsw {
namespace {

struct RowNames {
  const char* check;
  const char* caption;
  const char* combo;
  const char* color;
  const char* flipVert;
  const char* flipHoriz;
  const char* bar;
};
// Indexed by the numeric value of EffectKind, as rows_ is, so the order here must follow the enum.
// The captions are only marked for translation; the constructor's tr() looks them up, which needs
// the context named here to be the class's own.
constexpr RowNames kRowNames[3] = {
    {"GlowCheck", QT_TRANSLATE_NOOP("tsw::GeneralPage", "Add inner glow effect"), "GlowCombo", "GlowColorButton",
     "GlowFlipVertButton", "GlowFlipHorizButton", "GlowTransparencyBar"},
    {"ScanlineCheck", QT_TRANSLATE_NOOP("tsw::GeneralPage", "Add scanlines effect"), "ScanlineCombo",
     "ScanlineColorButton", "ScanlineFlipVertButton", "ScanlineFlipHorizButton", "ScanlineTransparencyBar"},
    {"HighlightCheck", QT_TRANSLATE_NOOP("tsw::GeneralPage", "Add highlight effect"), "HighlightCombo",
     "HighlightColorButton", "HighlightFlipVertButton", "HighlightFlipHorizButton", "HighlightTransparencyBar"},
};

}  // namespace

GeneralPage::GeneralPage(const EffectCatalogs& catalogs, QWidget* parent) : QWidget(parent) {
  for (EffectKind kind : kEffectKinds) {
    const int k = static_cast<int>(kind);
    // Rows are 100 pixels apart: for k = 2 the check box is at y 213 and the separator at 295,
    // just above the border check box at 313.
    const int top = 100 * k;
    const RowNames& names = kRowNames[k];
    EffectRow& row = rows_[static_cast<std::size_t>(k)];
    row.check = new QCheckBox(tr(names.caption), this);
    row.check->setObjectName(names.check);
    row.check->setGeometry(12, 13 + top, 375, 15);
    row.combo = new QComboBox(this);
    row.combo->setObjectName(names.combo);
    row.combo->setGeometry(12, 33 + top, 285, 20);
    row.colorButton = MakeIconButton(this, names.color, 302, 31 + top, kIconChooseColor, tr("Choose color"));
    row.flipVertButton = MakeIconButton(this, names.flipVert, 332, 31 + top, kIconFlipVertical, tr("Flip vertical"));
    row.flipHorizButton =
        MakeIconButton(this, names.flipHoriz, 362, 31 + top, kIconFlipHorizontal, tr("Flip horizontal"));
    row.transparencyBar = new QSlider(Qt::Horizontal, this);
    row.transparencyBar->setObjectName(names.bar);
    row.transparencyBar->setGeometry(12, 63 + top, 375, 20);
    row.transparencyBar->setRange(0, 255);
    row.transparencyBar->setToolTip(tr("Set transparency"));
    auto* separator = new QFrame(this);
    separator->setObjectName("EffectSeparator");
    separator->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    separator->setGeometry(12, 95 + top, 375, 10);
    // EntryId travels along as item data, but show and applyTo exchange the list position as
    // EntryIndex. A different order here would make the same EntryIndex choose another entry.
    for (const EffectDefinition* entry : EffectChoiceOrder(kind, catalogs.of(kind)))
      row.combo->addItem(FromProjectText(entry->Name), entry->EntryId);

    // The row is captured by value, which copies its widget pointers. The controls are enabled or
    // disabled before changed goes out, so listeners find the row already consistent.
    connect(row.check, &QCheckBox::clicked, this, [this, row] {
      SetRowEnabled(row);
      emit changed();
    });
    connect(row.combo, &QComboBox::activated, this, &GeneralPage::changed);
    connect(row.colorButton, &QPushButton::clicked, this, [this, kind] { emit colorClicked(kind); });
    connect(row.flipVertButton, &QPushButton::clicked, this, [this, kind] { emit flipClicked(kind, true); });
    connect(row.flipHorizButton, &QPushButton::clicked, this, [this, kind] { emit flipClicked(kind, false); });
    // Every step of a drag counts, so the preview follows the thumb.
    connect(row.transparencyBar, &QSlider::valueChanged, this, &GeneralPage::changed);
  }
  borderCheck_ = new QCheckBox(tr("Add borders to the userbar"), this);
  borderCheck_->setObjectName("BorderCheck");
  borderCheck_->setGeometry(12, 313, 345, 15);
  borderColorButton_ = MakeIconButton(this, "BorderColorButton", 362, 308, kIconChooseColor, tr("Choose color"));
  connect(borderCheck_, &QCheckBox::clicked, this, [this] {
    SetBorderEnabled();
    emit changed();
  });
  connect(borderColorButton_, &QPushButton::clicked, this, &GeneralPage::borderColorClicked);
}

void GeneralPage::show(const Project& project) {
  for (EffectKind kind : kEffectKinds) {
    const EffectRow& row = rows_[static_cast<std::size_t>(kind)];
    const EffectSlot& slot = project.effect(kind);
    // setValue makes the slider emit valueChanged even when no user is involved. Unblocked, it
    // would announce a change while the later rows still show the previous project.
    const QSignalBlocker b1(row.check), b2(row.combo), b3(row.transparencyBar);
    row.check->setChecked(slot.Enabled == 1);
    // A position the list does not have leaves it with nothing chosen.
    row.combo->setCurrentIndex(slot.EntryIndex >= 0 && slot.EntryIndex < row.combo->count() ? slot.EntryIndex : -1);
    // The slider clamps to its range 0 .. 255, so a value outside it comes back from applyTo as
    // the nearer end.
    row.transparencyBar->setValue(slot.Transparency);
    // setChecked does not emit clicked, so the handler that enables the row does not run and the
    // state is set here.
    SetRowEnabled(row);
  }
  const QSignalBlocker block(borderCheck_);
  borderCheck_->setChecked(project.AddBorders == 1);
  SetBorderEnabled();
}

// Rows that are switched off are copied too, so an effect keeps its entry and transparency while
// it is disabled. An empty choice is written as EntryIndex -1, which show again displays as
// nothing chosen.
void GeneralPage::applyTo(Project& project) const {
  for (EffectKind kind : kEffectKinds) {
    const EffectRow& row = rows_[static_cast<std::size_t>(kind)];
    EffectSlot& slot = project.effect(kind);
    slot.Enabled = row.check->isChecked() ? 1 : 0;
    slot.EntryIndex = row.combo->currentIndex();
    slot.Transparency = row.transparencyBar->value();
  }
  project.AddBorders = borderCheck_->isChecked() ? 1 : 0;
}

// The check box itself is left out, as it must stay usable to switch the effect on again.
void GeneralPage::SetRowEnabled(const EffectRow& row) {
  const bool on = row.check->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(row.combo), static_cast<QWidget*>(row.colorButton),
                     static_cast<QWidget*>(row.flipVertButton), static_cast<QWidget*>(row.flipHorizButton),
                     static_cast<QWidget*>(row.transparencyBar)})
    w->setEnabled(on);
}

void GeneralPage::SetBorderEnabled() { borderColorButton_->setEnabled(borderCheck_->isChecked()); }

}  // namespace tsw
