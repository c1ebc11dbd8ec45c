// Page "Background": the gradient type and the two colours, each channel a
// vertical bar with a number field under it.
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSlider>

#include "app/main_window.h"
#include "app/window_keys.h"

namespace tsw {
namespace {

struct Channel {
  const char* bar;
  int barX;
  const char* field;
  int fieldX;
};
constexpr Channel kChannels[6] = {
    {"FirstRedBar", 28, "FirstRedField", 23},      {"FirstGreenBar", 95, "FirstGreenField", 88},
    {"FirstBlueBar", 158, "FirstBlueField", 153},  {"SecondRedBar", 223, "SecondRedField", 218},
    {"SecondGreenBar", 291, "SecondGreenField", 286}, {"SecondBlueBar", 353, "SecondBlueField", 348},
};

}  // namespace

// The number in a colour field: its leading digits, 0 when it has none,
// held to the bar's range (anything above 255 counts as 255).
int ColorFieldValue(const QString& text) {
  long long value = 0;
  for (QChar c : text) {
    if (!c.isDigit() || c.unicode() > '9') break;
    value = value * 10 + (c.unicode() - '0');
    if (value > 255) return 255;
  }
  return static_cast<int>(value);
}

QWidget* MainWindow::BuildBackgroundPage() {
  auto* page = new QWidget;
  auto* label = new QLabel(tr("Gradient type:"), page);
  label->setGeometry(13, 13, 375, 15);
  GradientTypeCombo = new QComboBox(page);
  GradientTypeCombo->setObjectName("GradientTypeCombo");
  GradientTypeCombo->setGeometry(13, 33, 375, 20);
  connect(GradientTypeCombo, &QComboBox::activated, this, [this] { RenderUserbar(); });

  auto* first = new QGroupBox(tr("First color (RGB)"), page);
  first->setGeometry(13, 63, 180, 265);
  auto* second = new QGroupBox(tr("Second color (RGB)"), page);
  second->setGeometry(208, 63, 180, 265);
  // The groups are drawn behind the bars; the bars sit on the page itself so
  // their places are page coordinates.
  auto* digits = new QRegularExpressionValidator(QRegularExpression("[0-9]*"), this);
  for (int i = 0; i < 6; ++i) {
    const Channel& c = kChannels[i];
    auto* bar = new QSlider(Qt::Vertical, page);  // maximum at the top
    bar->setObjectName(c.bar);
    bar->setGeometry(c.barX, 83, 20, 210);
    bar->setRange(0, 255);
    auto* field = new LeavesWindowKeys<QLineEdit>("0", page);
    field->setObjectName(c.field);
    field->setGeometry(c.fieldX, 298, 30, 20);
    field->setValidator(digits);
    field->setAlignment(Qt::AlignCenter);
    field->installEventFilter(this);  // leaving the field counts as an edit
    ColorBars[static_cast<std::size_t>(i)] = bar;
    ColorFields[static_cast<std::size_t>(i)] = field;
    connect(bar, &QSlider::valueChanged, this, [this, i] { OnColorBar(i); });
    connect(field, &QLineEdit::textEdited, this, [this, i] { OnColorField(i); });
  }
  return page;
}

void MainWindow::OnColorBar(int index) {
  QLineEdit* field = ColorFields[static_cast<std::size_t>(index)];
  const QSignalBlocker block(field);
  field->setText(QString::number(ColorBars[static_cast<std::size_t>(index)]->value()));
  RenderUserbar();
}

void MainWindow::OnColorField(int index) {
  QSlider* bar = ColorBars[static_cast<std::size_t>(index)];
  const QSignalBlocker block(bar);  // the field keeps its text, even above 255
  bar->setValue(ColorFieldValue(ColorFields[static_cast<std::size_t>(index)]->text()));
  RenderUserbar();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
    for (int i = 0; i < 6; ++i)
      if (watched == ColorFields[static_cast<std::size_t>(i)]) OnColorField(i);
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace tsw
