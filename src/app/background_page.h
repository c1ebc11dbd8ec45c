#pragma once

#include <QString>
#include <QWidget>

#include <array>

#include "model/project.h"

class QComboBox;
class QLineEdit;
class QSlider;

namespace tsw {

// The number a colour field stands for: its leading digits, 0 without any,
// at most 255.
int ColorFieldValue(const QString& text);

// The page "Background": the gradient type and the two colours, each
// channel a vertical bar with a number field under it. The gradient type and
// the colours live in its controls.
class BackgroundPage : public QWidget {
  Q_OBJECT

 public:
  explicit BackgroundPage(QWidget* parent = nullptr);

  using QWidget::show;
  // Writes the project's values into the controls without running the
  // handlers that would copy them back.
  void show(const Project& project);
  // Copies the values that live in the controls into the project.
  void applyTo(Project& project) const;

 signals:
  // The user changed a value that lives in the controls.
  void changed();

 protected:
  // Entering or leaving a colour field counts as an edit of it.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetColorBar(int index, int value);
  void OnColorBar(int index);
  void OnColorField(int index);

  QComboBox* gradientTypeCombo_ = nullptr;
  std::array<QSlider*, 6> bars_{};     // first R, G, B, second R, G, B
  std::array<QLineEdit*, 6> fields_{};  // the fields under the bars
};

}  // namespace tsw
