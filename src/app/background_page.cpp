/*
 * Pairs six vertical bars with number fields, one pair for each colour channel, and keeps the two
 * in step. The bar holds the value: show() sets it through SetColorBar(), the user moves it
 * directly or through the field, and applyTo() reads the bars and not the fields. Each side is
 * written with its signals blocked, so a change does not run back to where it came from.
 */
#include "app/background_page.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSlider>

#include "app/window_keys.h"

namespace tsw {
namespace {

struct Channel {
  const char* bar;
  int barX;
  const char* field;
  int fieldX;
};
// The index into this table is the channel everywhere on the page: 0 to 2 are red, green and blue
// of the first colour, 3 to 5 those of the second. show() and applyTo() rely on the same order.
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
    // isDigit() also accepts the digits of other scripts, which lie above '9' and would give a
    // wrong number here.
    if (!c.isDigit() || c.unicode() > '9') break;
    value = value * 10 + (c.unicode() - '0');
    // Stopping here also keeps a long row of digits from overflowing: "2567" goes through 2, 25
    // and 256 and returns 255 without reading the 7.
    if (value > 255) return 255;
  }
  return static_cast<int>(value);
}

BackgroundPage::BackgroundPage(QWidget* parent) : QWidget(parent) {
  auto* label = new QLabel(tr("Gradient type:"), this);
  label->setGeometry(13, 13, 375, 15);
  gradientTypeCombo_ = new QComboBox(this);
  gradientTypeCombo_->setObjectName("GradientTypeCombo");
  gradientTypeCombo_->setGeometry(13, 33, 375, 20);
  gradientTypeCombo_->addItems({tr("Vertical"), tr("Horizontal")});
  connect(gradientTypeCombo_, &QComboBox::activated, this, &BackgroundPage::changed);

  auto* first = new QGroupBox(tr("First color (RGB)"), this);
  first->setGeometry(13, 63, 180, 265);
  auto* second = new QGroupBox(tr("Second color (RGB)"), this);
  second->setGeometry(208, 63, 180, 265);
  // The groups are drawn behind the bars; the bars sit on the page itself so
  // their places are page coordinates.
  auto* digits = new QRegularExpressionValidator(QRegularExpression("[0-9]*"), this);
  for (int i = 0; i < 6; ++i) {
    const Channel& c = kChannels[i];
    auto* bar = new QSlider(Qt::Vertical, this);  // maximum at the top
    bar->setObjectName(c.bar);
    bar->setGeometry(c.barX, 83, 20, 210);
    bar->setRange(0, 255);
    auto* field = new LeavesWindowKeys<QLineEdit>("0", this);
    field->setObjectName(c.field);
    field->setGeometry(c.fieldX, 298, 30, 20);
    field->setValidator(digits);
    field->setAlignment(Qt::AlignCenter);
    field->installEventFilter(this);
    bars_[static_cast<std::size_t>(i)] = bar;
    fields_[static_cast<std::size_t>(i)] = field;
    connect(bar, &QSlider::valueChanged, this, [this, i] { OnColorBar(i); });
    connect(field, &QLineEdit::textEdited, this, [this, i] { OnColorField(i); });
  }
}

void BackgroundPage::show(const Project& project) {
  {
    const QSignalBlocker block(gradientTypeCombo_);
    // A type other than 0 or 1 has no row, so the box shows no choice.
    gradientTypeCombo_->setCurrentIndex(project.GradientType == 0 || project.GradientType == 1 ? project.GradientType
                                                                                                : -1);
  }
  const int colours[6] = {project.FirstColorR,  project.FirstColorG,  project.FirstColorB,
                          project.SecondColorR, project.SecondColorG, project.SecondColorB};
  for (int i = 0; i < 6; ++i) SetColorBar(i, colours[i]);
}

void BackgroundPage::applyTo(Project& project) const {
  project.GradientType = gradientTypeCombo_->currentIndex();
  project.FirstColorR = bars_[0]->value();
  project.FirstColorG = bars_[1]->value();
  project.FirstColorB = bars_[2]->value();
  project.SecondColorR = bars_[3]->value();
  project.SecondColorG = bars_[4]->value();
  project.SecondColorB = bars_[5]->value();
}

void BackgroundPage::SetColorBar(int index, int value) {
  QSlider* bar = bars_[static_cast<std::size_t>(index)];
  QLineEdit* field = fields_[static_cast<std::size_t>(index)];
  const QSignalBlocker b1(bar), b2(field);
  bar->setValue(value);
  // The text is taken from the bar after it has held the value to its range, so 300 shows as 255
  // in both.
  field->setText(QString::number(bar->value()));
}

void BackgroundPage::OnColorBar(int index) {
  QLineEdit* field = fields_[static_cast<std::size_t>(index)];
  const QSignalBlocker block(field);
  field->setText(QString::number(bars_[static_cast<std::size_t>(index)]->value()));
  emit changed();
}

void BackgroundPage::OnColorField(int index) {
  QSlider* bar = bars_[static_cast<std::size_t>(index)];
  const QSignalBlocker block(bar);  // the field keeps its text, even above 255
  // Typing 300 puts the bar at 255, and an emptied field puts it at 0.
  bar->setValue(ColorFieldValue(fields_[static_cast<std::size_t>(index)]->text()));
  emit changed();
}

bool BackgroundPage::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
    // The field's text is read again and changed is emitted even if nothing was typed. The event
    // is then passed on, so the field still handles its focus.
    for (int i = 0; i < 6; ++i)
      if (watched == fields_[static_cast<std::size_t>(i)]) OnColorField(i);
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace tsw
