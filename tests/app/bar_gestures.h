#pragma once

#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include <vector>

#include "render/compositor.h"

namespace tsw::test {

// Where the preview shows a bar pixel, in the preview's own coordinates.
inline QPoint PreviewPointOf(QPoint barPixel) { return barPixel + QPoint(kPreviewUserbarX, kPreviewUserbarY); }

// Presses the left button at `from` on the widget, makes each move of
// `path` in turn with the button held, and releases where it ends; the
// keys `modifiers` (such as Alt) are held throughout.
inline void DragAlong(QWidget* view, QPoint from, const std::vector<QPoint>& path,
                      Qt::KeyboardModifiers modifiers = {}) {
  QTest::mousePress(view, Qt::LeftButton, modifiers, from);
  QPoint at = from;
  for (const QPoint move : path) {
    at += move;
    QTest::mouseEvent(QTest::MouseMove, view, Qt::NoButton, modifiers, at);
  }
  QTest::mouseRelease(view, Qt::LeftButton, modifiers, at);
}

// Seven to the right, then two down, one bar pixel of `scale` widget pixels
// at a time.
inline std::vector<QPoint> SevenRightTwoDown(int scale) {
  std::vector<QPoint> path(7, QPoint(scale, 0));
  path.insert(path.end(), 2, QPoint(0, scale));
  return path;
}

// The middle of a slider's handle, where a user takes it to drag.
inline QPoint HandleCentre(const QSlider* slider) {
  QStyleOptionSlider option;
  option.initFrom(slider);
  option.subControls = QStyle::SC_All;
  option.orientation = slider->orientation();
  option.minimum = slider->minimum();
  option.maximum = slider->maximum();
  option.sliderPosition = slider->sliderPosition();
  option.sliderValue = slider->value();
  option.singleStep = slider->singleStep();
  option.pageStep = slider->pageStep();
  option.upsideDown = slider->invertedAppearance() != (slider->orientation() == Qt::Vertical);
  option.tickPosition = slider->tickPosition();
  return slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider).center();
}

}  // namespace tsw::test
