// Page "General": the three effect rows and the border.
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QPushButton>
#include <QSlider>

#include "app/icon_set.h"
#include "app/main_window.h"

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
constexpr RowNames kRowNames[3] = {
    {"GlowCheck", QT_TRANSLATE_NOOP("tsw::MainWindow", "Add inner glow effect"), "GlowCombo", "GlowColorButton",
     "GlowFlipVertButton", "GlowFlipHorizButton", "GlowTransparencyBar"},
    {"ScanlineCheck", QT_TRANSLATE_NOOP("tsw::MainWindow", "Add scanlines effect"), "ScanlineCombo",
     "ScanlineColorButton", "ScanlineFlipVertButton", "ScanlineFlipHorizButton", "ScanlineTransparencyBar"},
    {"HighlightCheck", QT_TRANSLATE_NOOP("tsw::MainWindow", "Add highlight effect"), "HighlightCombo",
     "HighlightColorButton", "HighlightFlipVertButton", "HighlightFlipHorizButton", "HighlightTransparencyBar"},
};

}  // namespace

QWidget* MainWindow::BuildGeneralPage() {
  auto* page = new QWidget;
  for (EffectKind kind : kEffectKinds) {
    const int k = static_cast<int>(kind);
    const int top = 100 * k;
    const RowNames& names = kRowNames[k];
    EffectRow& row = EffectRows[static_cast<std::size_t>(k)];
    row.check = new QCheckBox(tr(names.caption), page);
    row.check->setObjectName(names.check);
    row.check->setGeometry(12, 13 + top, 375, 15);
    row.combo = new QComboBox(page);
    row.combo->setObjectName(names.combo);
    row.combo->setGeometry(12, 33 + top, 285, 20);
    row.colorButton = MakeIconButton(page, names.color, 302, 31 + top, kIconChooseColor, tr("Choose color"));
    row.flipVertButton = MakeIconButton(page, names.flipVert, 332, 31 + top, kIconFlipVertical, tr("Flip vertical"));
    row.flipHorizButton =
        MakeIconButton(page, names.flipHoriz, 362, 31 + top, kIconFlipHorizontal, tr("Flip horizontal"));
    row.transparencyBar = new QSlider(Qt::Horizontal, page);
    row.transparencyBar->setObjectName(names.bar);
    row.transparencyBar->setGeometry(12, 63 + top, 375, 20);
    row.transparencyBar->setRange(0, 255);
    row.transparencyBar->setToolTip(tr("Set transparency"));
    auto* separator = new QFrame(page);
    separator->setObjectName("EffectSeparator");
    separator->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    separator->setGeometry(12, 95 + top, 375, 10);

    connect(row.check, &QCheckBox::clicked, this, [this, kind] { OnEffectCheck(kind); });
    connect(row.combo, &QComboBox::activated, this, [this] { RenderUserbar(); });
    connect(row.colorButton, &QPushButton::clicked, this, [this, kind] { OnEffectColor(kind); });
    connect(row.flipVertButton, &QPushButton::clicked, this, [this, kind] { OnEffectFlip(kind, true); });
    connect(row.flipHorizButton, &QPushButton::clicked, this, [this, kind] { OnEffectFlip(kind, false); });
    // Every step of a drag renders, so the preview follows the thumb.
    connect(row.transparencyBar, &QSlider::valueChanged, this, [this] { RenderUserbar(); });
  }
  BorderCheck = new QCheckBox(tr("Add borders to the userbar"), page);
  BorderCheck->setObjectName("BorderCheck");
  BorderCheck->setGeometry(12, 313, 345, 15);
  BorderColorButton = MakeIconButton(page, "BorderColorButton", 362, 308, kIconChooseColor, tr("Choose color"));
  connect(BorderCheck, &QCheckBox::clicked, this, [this] {
    SetBorderEnabled();
    RenderUserbar();
  });
  connect(BorderColorButton, &QPushButton::clicked, this, [this] { OnBorderColor(); });
  return page;
}

void MainWindow::OnEffectCheck(EffectKind kind) {
  SetEffectRowEnabled(kind);
  RenderUserbar();
}

void MainWindow::OnEffectColor(EffectKind kind) {
  EffectSlot& slot = project_.effect(kind);
  if (const auto chosen = env_.ui->chooseColor(slot.Color)) {
    slot.Color = *chosen;
    RenderUserbar();
  }
}

void MainWindow::OnEffectFlip(EffectKind kind, bool vertical) {
  EffectSlot& slot = project_.effect(kind);
  if (vertical) {
    slot.PendingFlipVert = 1;
    slot.FlippedVert = slot.FlippedVert == 0 ? 1 : 0;
  } else {
    slot.PendingFlipHoriz = 1;
    slot.FlippedHoriz = slot.FlippedHoriz == 0 ? 1 : 0;
  }
  RenderUserbar();
}

void MainWindow::OnBorderColor() {
  if (const auto chosen = env_.ui->chooseColor(project_.BordersColor)) {
    project_.BordersColor = *chosen;
    RenderUserbar();
  }
}

}  // namespace tsw
