#pragma once

#include <QWidget>

#include <array>

#include "model/effects.h"
#include "model/project.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QSlider;

namespace tsw {

// The page "General": the three effect rows and the border. Whether each
// effect and the border are on, the chosen entries and the transparencies
// live in its controls.
class GeneralPage : public QWidget {
  Q_OBJECT

 public:
  explicit GeneralPage(const EffectCatalogs& catalogs, QWidget* parent = nullptr);

  using QWidget::show;
  // Writes the project's values into the controls without running the
  // handlers that would copy them back.
  void show(const Project& project);
  // Copies the values that live in the controls into the project.
  void applyTo(Project& project) const;

 signals:
  // The user changed a value that lives in the controls.
  void changed();
  void colorClicked(tsw::EffectKind kind);
  void flipClicked(tsw::EffectKind kind, bool vertical);
  void borderColorClicked();

 private:
  struct EffectRow {
    QCheckBox* check = nullptr;
    QComboBox* combo = nullptr;
    QPushButton* colorButton = nullptr;
    QPushButton* flipVertButton = nullptr;
    QPushButton* flipHorizButton = nullptr;
    QSlider* transparencyBar = nullptr;
  };
  void SetRowEnabled(const EffectRow& row);
  void SetBorderEnabled();

  std::array<EffectRow, 3> rows_;  // inner glow, scanlines, highlight
  QCheckBox* borderCheck_ = nullptr;
  QPushButton* borderColorButton_ = nullptr;
};

}  // namespace tsw
