// Copy userbar: the clipboard offers the PNG file that Save userbar writes,
// and of an animated bar the GIF that Save animated userbar writes too, from
// the File menu and from Ctrl+Shift+C wherever the focus is, while Ctrl+C in
// a text field still copies the field's text.
#include <QCheckBox>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QSignalBlocker>

#include <filesystem>

#include "editor_fixture.h"

namespace tsw::test {
namespace {

class CopyUserbarTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    OpenSampleCopy();
  }

  // The bytes Save userbar writes as PNG now.
  std::vector<std::uint8_t> Exported() {
    ScratchFolder target;
    ui.files = {{target / "bar", 0}};
    MenuItem("File", "Save userbar")->trigger();
    ui.asked.clear();
    return ReadFileBytes(target / "bar.png");
  }

  static std::vector<std::uint8_t> ClipboardPng() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (data == nullptr || !data->formats().contains("image/png")) return {};
    const QByteArray png = data->data("image/png");
    return {png.begin(), png.end()};
  }

  ScratchFolder out;
};

TEST_F(CopyUserbarTest, TheClipboardOffersThePngFileSaveUserbarWritesOfTheBarAsItIsNow) {
  const std::vector<std::uint8_t> before = Exported();
  // A value changed in a control without a render yet: the copy renders
  // first, as the export does.
  {
    const QSignalBlocker quiet(ColorBars()[0]);
    ColorBars()[0]->setValue(ColorBars()[0]->value() < 128 ? 255 : 0);
  }
  QGuiApplication::clipboard()->setText("something else");
  QAction* copy = MenuItem("File", "Copy userbar");
  ASSERT_NE(copy, nullptr);
  copy->trigger();
  EXPECT_TRUE(ui.asked.empty());  // no chooser, no message

  const std::vector<std::uint8_t> copied = ClipboardPng();
  ASSERT_FALSE(copied.empty());
  EXPECT_EQ(copied, Exported());
  EXPECT_NE(copied, before);

  // The other picture formats the toolkit offers, and the picture itself.
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  const QImage picture = QImage::fromData(copied.data(), static_cast<int>(copied.size()), "PNG");
  EXPECT_EQ(picture.size(), QSize(350, 19));
  EXPECT_EQ(QGuiApplication::clipboard()->image(), picture);
  ASSERT_TRUE(data->formats().contains("image/bmp")) << data->formats().join(" ").toStdString();
  EXPECT_EQ(QImage::fromData(data->data("image/bmp"), "BMP").convertToFormat(picture.format()), picture);
}

// An animated bar: its first frame as image/png, as ever, and beside it the
// animated GIF file; a still bar offers no GIF.
TEST_F(CopyUserbarTest, AnAnimatedBarAlsoOffersTheGifSaveAnimatedUserbarWrites) {
  const auto savedGif = [&] {
    ScratchFolder target;
    ui.files = {{target / "bar", 0}};
    MenuItem("File", "Save animated userbar")->trigger();
    ui.asked.clear();
    return ReadFileBytes(target / "bar.gif");
  };
  SettingsPanel()->setCurrentIndex(3);
  auto* animate = Named<QCheckBox>("AnimateCheck");
  QTest::mouseClick(animate, Qt::LeftButton, {}, QPoint(6, 7));
  QTest::mouseClick(Named<QCheckBox>("ShineCheck"), Qt::LeftButton, {}, QPoint(6, 7));
  ASSERT_TRUE(window->project().Animation.animated());
  const std::vector<std::uint8_t> gif = savedGif(), frame0 = Exported();
  ASSERT_FALSE(gif.empty());

  MenuItem("File", "Copy userbar")->trigger();
  EXPECT_TRUE(ui.asked.empty());
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  const QStringList formats = data->formats();
  ASSERT_GE(formats.size(), 2);
  EXPECT_EQ(formats.mid(0, 2), QStringList({"image/png", "image/gif"})) << formats.join(" ").toStdString();
  EXPECT_EQ(formats.count("image/gif"), 1);
  EXPECT_EQ(ClipboardPng(), frame0);
  const QByteArray copied = data->data("image/gif");
  EXPECT_EQ(std::vector<std::uint8_t>(copied.begin(), copied.end()), gif);
  EXPECT_EQ(QGuiApplication::clipboard()->image(), QImage::fromData(data->data("image/png"), "PNG"));

  QTest::mouseClick(animate, Qt::LeftButton, {}, QPoint(6, 7));
  ASSERT_FALSE(window->project().Animation.animated());
  MenuItem("File", "Copy userbar")->trigger();
  EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->formats().contains("image/gif")) << "a still bar";
  EXPECT_EQ(ClipboardPng(), Exported());
}

TEST_F(CopyUserbarTest, CtrlShiftCCopiesTheBarFromATextFieldWhereCtrlCCopiesTheText) {
  ActivateWindow();
  const std::vector<std::uint8_t> bar = Exported();
  QLineEdit* const fields[] = {LayerNameField(), ColorFields()[3]};
  for (QLineEdit* field : fields) {
    SCOPED_TRACE(field->objectName().toStdString());
    SettingsPanel()->setCurrentWidget(field->parentWidget());
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());
    if (field->text().isEmpty()) field->setText("Night owl");
    const QString text = field->text();
    field->selectAll();

    QTest::keySequence(field, QKeySequence("Ctrl+C"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text);
    EXPECT_TRUE(ClipboardPng().empty());

    QTest::keySequence(field, QKeySequence("Ctrl+Shift+C"));
    EXPECT_EQ(ClipboardPng(), bar);
    EXPECT_EQ(field->text(), text);
    EXPECT_TRUE(ui.asked.empty());
  }
}

}  // namespace
}  // namespace tsw::test
