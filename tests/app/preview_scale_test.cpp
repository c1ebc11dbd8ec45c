// The preview on scaled screens: whole blocks of device pixels per picture
// pixel, never a smoothed blend.
#include <QImage>
#include <QLabel>
#include <QPainter>

#include <cmath>

#include "editor_fixture.h"

namespace tsw::test {
namespace {

class PreviewScaleTest : public EditorTest {
 protected:
  // The preview as a screen of the given scale would show it.
  QImage Shown(qreal ratio) {
    QLabel* view = window->findChild<QLabel*>("PreviewView");
    QImage device(qCeil(view->width() * ratio), qCeil(view->height() * ratio), QImage::Format_RGB32);
    device.setDevicePixelRatio(ratio);
    device.fill(Qt::magenta);
    view->render(&device);
    device.setDevicePixelRatio(1.0);
    return device;
  }
  QImage Picture() { return window->findChild<QLabel*>("PreviewView")->pixmap().toImage(); }
};

TEST_F(PreviewScaleTest, EachPicturePixelIsAWholeBlockOfDevicePixels) {
  const QImage picture = Picture();
  ASSERT_FALSE(picture.isNull());
  const int w = picture.width(), h = picture.height();
  struct Case {
    qreal ratio;
    int factor;
  };
  for (const Case c : {Case{1.0, 1}, Case{2.0, 2}, Case{1.5, 1}, Case{3.0, 3}}) {
    SCOPED_TRACE(c.ratio);
    const QImage shown = Shown(c.ratio);
    // Centred in the view, on a whole device pixel.
    const QSize view = window->findChild<QLabel*>("PreviewView")->size();
    const int left = static_cast<int>(std::floor((view.width() * c.ratio - w * c.factor) / 2));
    const int top = static_cast<int>(std::floor((view.height() * c.ratio - h * c.factor) / 2));
    int wrong = 0;
    for (int y = 0; y < h * c.factor; ++y)
      for (int x = 0; x < w * c.factor; ++x)
        if (shown.pixel(left + x, top + y) != picture.pixel(x / c.factor, y / c.factor)) ++wrong;
    EXPECT_EQ(wrong, 0);
  }
}

}  // namespace
}  // namespace tsw::test
