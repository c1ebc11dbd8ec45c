// The export window: every format's size, equal to the file its command
// writes; the marks against the forum limit, which is remembered in a file
// of its own; Save and Copy of that very file; Fit as one step of history.
#include <QClipboard>
#include <QMimeData>
#include <QTest>

#include <filesystem>

#include "app/export_window.h"
#include "image/codecs/image_encode.h"
#include "layer_fixture.h"

namespace tsw::test {
namespace {

// Compares what the export window holds with what the menu commands write for the same project.
// Tests open the window with F3, wait in Settle, then read labels, marks and bytes through the
// finders below, which build object names from a prefix and the number of the ExportKind.
class ExportWindowTest : public EditorTest {
 protected:
  // The window must be active before a test sends F3 or Ctrl+Z, as its shortcuts work only then.
  void SetUp() override {
    EditorTest::SetUp();
    OpenSampleCopy();
    ActivateWindow();
  }

  // F3 is a toggle, so a second call while the window is open would close it. On failure this
  // returns null after recording it, and the caller's ASSERT_NE then ends the test.
  ExportWindow* Open() {
    QTest::keySequence(window.get(), QKeySequence("F3"));
    ExportWindow* export_ = window->exportWindow();
    if (export_ == nullptr) ADD_FAILURE() << "F3 opened no export window";
    return export_;
  }
  // Runs the event loop until the window reports its files finished, for at most 20 seconds. It is
  // needed after opening and after each edit, before sizes or files are read. The macro returns
  // from the enclosing function when it fails, so this has to stay a void function.
  static void Settle(ExportWindow* export_) { QTRY_VERIFY_WITH_TIMEOUT(export_->settled(), 20000); }
  // The number is the enumerator's value, so reordering ExportKind changes which name is looked
  // up. Gives null when no label has that name.
  static QLabel* SizeLabel(ExportWindow* w, ExportKind kind) {
    return w->findChild<QLabel*>("ExportSize" + QString::number(static_cast<int>(kind)));
  }
  static QLabel* Mark(ExportWindow* w, ExportKind kind) {
    return w->findChild<QLabel*>("ExportMark" + QString::number(static_cast<int>(kind)));
  }
  static QPushButton* Button(ExportWindow* w, const char* what, ExportKind kind) {
    return w->findChild<QPushButton*>(QString(what) + QString::number(static_cast<int>(kind)));
  }
  // The file a save command writes, chosen with the chooser's filter.
  std::vector<std::uint8_t> Saved(const char* item, int filter, const std::string& name) {
    ScratchFolder target;
    ui.asked.clear();
    // The name must already end in the extension of the chosen filter, because the file is read
    // back under exactly this name; "bar" with filter 0 would be written as "bar.png" and not be
    // found.
    ui.files = {{target / name, filter}};
    MenuItem("File", item)->trigger();
    return ReadFileBytes(target / name);
  }
  void Animate() {
    // The page holding both check boxes is brought to the front first, so that they are visible
    // when clicked. The clicks land near the left edge, on the box itself.
    SettingsPanel()->setCurrentIndex(3);
    QTest::mouseClick(Named<QCheckBox>("AnimateCheck"), Qt::LeftButton, {}, QPoint(6, 7));
    QTest::mouseClick(Named<QCheckBox>("ShineCheck"), Qt::LeftButton, {}, QPoint(6, 7));
  }
};

TEST_F(ExportWindowTest, EachSizeIsTheSizeOfTheFileItsCommandWrites) {
  // Animation is switched on before the window opens, so the first round of files already includes
  // the GIF and the animated PNG.
  Animate();
  ExportWindow* export_ = Open();
  ASSERT_NE(export_, nullptr);
  EXPECT_TRUE(export_->isVisible());
  EXPECT_FALSE(export_->frameGeometry().intersects(window->frameGeometry())) << "beside the main window";
  Settle(export_);
  // The Saved calls run one after another while this table is built, each replacing the scripted
  // answer and clearing what was asked. The filter index picks the format within a command: 0 is
  // GIF and 1 is PNG for the animated one.
  const struct {
    ExportKind kind;
    const char* caption;
    std::vector<std::uint8_t> written;
  } rows[] = {
      {ExportKind::Png, "PNG", Saved("Save userbar", 0, "bar.png")},
      {ExportKind::Jpeg, "JPEG", Saved("Save userbar", 1, "bar.jpg")},
      {ExportKind::Bmp, "BMP", Saved("Save userbar", 2, "bar.bmp")},
      {ExportKind::Gif, "Animated GIF", Saved("Save animated userbar", 0, "bar.gif")},
      {ExportKind::Apng, "Animated PNG", Saved("Save animated userbar", 1, "bar.png")},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.caption);
    ASSERT_FALSE(row.written.empty());
    EXPECT_EQ(SizeLabel(export_, row.kind)->text(), QString("%1: %2 bytes").arg(row.caption).arg(row.written.size()));
    // The label alone could agree by chance, so the held bytes are compared with the saved ones as
    // well.
    const auto file = export_->file(row.kind);
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(std::vector<std::uint8_t>(file->begin(), file->end()), row.written);
  }
  // The smallest PNG shows the same pixels in no more bytes.
  const auto small = export_->file(ExportKind::SmallPng);
  ASSERT_TRUE(small.has_value());
  // Row 0 is the plain PNG; an equal size is accepted, since there may be nothing left to squeeze
  // out.
  EXPECT_LE(small->size(), static_cast<qsizetype>(rows[0].written.size()));
  EXPECT_EQ(SizeLabel(export_, ExportKind::SmallPng)->text(), QString("Smallest PNG: %1 bytes").arg(small->size()));

  // An edit: the sizes follow; a still bar has no animation rows.
  QTest::mouseClick(Named<QCheckBox>("AnimateCheck"), Qt::LeftButton, {}, QPoint(6, 7));
  // Without this wait the checks below could still see the files made before the click.
  Settle(export_);
  EXPECT_FALSE(SizeLabel(export_, ExportKind::Gif)->isVisible());
  EXPECT_FALSE(export_->file(ExportKind::Gif).has_value());
  EXPECT_EQ(export_->file(ExportKind::Png)->size(), static_cast<qsizetype>(Saved("Save userbar", 0, "bar.png").size()));

  QTest::keySequence(window.get(), QKeySequence("F3"));
  EXPECT_FALSE(export_->isVisible()) << "F3 closes it again";
}

TEST_F(ExportWindowTest, TheLimitMarksEachFileAndIsRememberedInAFileOfItsOwn) {
  // The text is taken before the window opens and compared at the end, so a limit written into
  // Config.ini would be noticed.
  const std::string config = ReadFileText(folder / "Config.ini");
  ExportWindow* export_ = Open();
  ASSERT_NE(export_, nullptr);
  Settle(export_);
  const qsizetype png = export_->file(ExportKind::Png)->size(), bmp = export_->file(ExportKind::Bmp)->size();
  // The midpoint used below separates the two files only if the PNG is the smaller one.
  ASSERT_LT(png, bmp);
  auto* limits = export_->findChild<QComboBox*>("BudgetCombo");
  auto* custom = export_->findChild<QSpinBox*>("CustomBudgetSpin");
  limits->setCurrentIndex(4);
  // Setting the index from code does not emit activated, which Qt keeps for a choice by the user,
  // so the signal is sent by hand.
  emit limits->activated(4);
  EXPECT_TRUE(custom->isVisible());
  // For a PNG of 8000 bytes and a BMP of 20042 the limit would be 14021: the first is within it,
  // the second over.
  custom->setValue(static_cast<int>((png + bmp) / 2));
  EXPECT_EQ(Mark(export_, ExportKind::Png)->text(), "within");
  EXPECT_EQ(Mark(export_, ExportKind::Bmp)->text(), "over");
  custom->setValue(static_cast<int>(bmp));
  EXPECT_EQ(Mark(export_, ExportKind::Bmp)->text(), "within") << "a file of exactly the limit fits";

  // The main export window is still open here, so the limit must reach the disk when it is
  // changed, not when the window closes.
  EXPECT_EQ(LoadExportBudget(folder / ""), (ExportBudget{ForumLimit::Custom, static_cast<std::size_t>(bmp)}));
  EXPECT_EQ(ReadFileText(folder / "Config.ini"), config) << "the settings file keeps its bytes";
  // A second window with an empty source shares nothing with the first but the folder, so its
  // limit can only come from the file.
  ExportWindow again(nullptr, [] { return ExportSource{}; }, folder / "");
  EXPECT_EQ(again.budget(), (ExportBudget{ForumLimit::Custom, static_cast<std::size_t>(bmp)}));
}

// The JPEG line is made at the quality chosen: its size, Save and Copy
// follow it, and the choice is remembered beside the limit.
TEST_F(ExportWindowTest, TheJpegFollowsItsQualityWhichIsRemembered) {
  const std::string config = ReadFileText(folder / "Config.ini");
  ExportWindow* export_ = Open();
  ASSERT_NE(export_, nullptr);
  Settle(export_);
  auto* quality = export_->findChild<QSpinBox*>("JpegQualitySpin");
  ASSERT_NE(quality, nullptr);
  EXPECT_EQ(quality->value(), 100) << "the best, as Save userbar writes it";
  EXPECT_EQ(quality->minimum(), 1);
  EXPECT_EQ(quality->maximum(), 100);
  const std::vector<std::uint8_t> best = Saved("Save userbar", 1, "bar.jpg");
  Settle(export_);  // saving renders afresh
  const QByteArray png = *export_->file(ExportKind::Png);
  // A copy of the rendered pixels, which the test encodes itself to get the expected JPEG for each
  // quality.
  const Image bar = window->renderTargets().userbar;

  // One byte above the best file, so that the strict comparison lets quality 80 equal it in size:
  // for 9000 bytes the bound is 9001. After that each lower quality must give a strictly smaller
  // file.
  qsizetype larger = static_cast<qsizetype>(best.size()) + 1;
  for (const int q : {80, 20, 1}) {
    SCOPED_TRACE(q);
    quality->setValue(q);
    // There is no Settle between the change and this check, so the JPEG has to be made within
    // setValue itself.
    EXPECT_TRUE(export_->settled()) << "at once, without waiting for the other files";
    const std::vector<std::uint8_t> wanted = EncodeJpegAtQuality(bar, q);
    const QByteArray jpeg = *export_->file(ExportKind::Jpeg);
    EXPECT_EQ(std::vector<std::uint8_t>(jpeg.begin(), jpeg.end()), wanted);
    EXPECT_EQ(SizeLabel(export_, ExportKind::Jpeg)->text(), QString("JPEG: %1 bytes").arg(wanted.size()));
    EXPECT_LT(jpeg.size(), larger);
    larger = jpeg.size();
  }
  EXPECT_EQ(*export_->file(ExportKind::Png), png) << "the other files stay";

  ScratchFolder target;
  // The name has no extension; Save adds the one of its own format, whatever the filter index
  // says.
  ui.files = {{target / "bar", 0}};
  QTest::mouseClick(Button(export_, "ExportSave", ExportKind::Jpeg), Qt::LeftButton);
  // The loop ended at quality 1, which is therefore what Save and Copy must deliver.
  EXPECT_EQ(ReadFileBytes(target / "bar.jpg"), EncodeJpegAtQuality(bar, 1));
  QTest::mouseClick(Button(export_, "ExportCopy", ExportKind::Jpeg), Qt::LeftButton);
  EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->data("image/jpeg"), *export_->file(ExportKind::Jpeg));
  EXPECT_EQ(Saved("Save userbar", 1, "bar.jpg"), best) << "Save userbar keeps the best quality";

  // An edit: the JPEG is made again at the quality chosen.
  QTest::mouseClick(BorderCheck(), Qt::LeftButton, {}, QPoint(6, 7));
  Settle(export_);
  const QByteArray jpeg = *export_->file(ExportKind::Jpeg);
  EXPECT_EQ(std::vector<std::uint8_t>(jpeg.begin(), jpeg.end()),
            EncodeJpegAtQuality(window->renderTargets().userbar, 1));
  // Shows that the edit really changed the picture, so the match above cannot come from a JPEG
  // left over from before.
  EXPECT_NE(*export_->file(ExportKind::Png), png);

  EXPECT_EQ(ReadFileText(folder / "Config.ini"), config) << "the settings file keeps its bytes";
  ExportWindow again(nullptr, [] { return ExportSource{}; }, folder / "");
  EXPECT_EQ(again.jpegQuality(), 1);
  EXPECT_EQ(again.findChild<QSpinBox*>("JpegQualitySpin")->value(), 1);
}

// Whatever limit is chosen the window keeps its width, the field for a
// limit of one's own included, and stays on the screen.
TEST_F(ExportWindowTest, KeepsItsWidthWhateverTheLimit) {
  ExportWindow* export_ = Open();
  ASSERT_NE(export_, nullptr);
  Settle(export_);
  // The width is taken before a limit is chosen and must hold through all the choices below.
  const int width = export_->width();
  auto* limits = export_->findChild<QComboBox*>("BudgetCombo");
  auto* custom = export_->findChild<QSpinBox*>("CustomBudgetSpin");
  // Entry 4 is the limit of one's own. The order shows its field, hides it, shows it again and
  // hides it, so both directions are covered.
  for (const int limit : {4, 1, 4, 0}) {
    SCOPED_TRACE(limit);
    limits->setCurrentIndex(limit);
    emit limits->activated(limit);
    // Lets pending layout work run, so that the sizes read below are the new ones.
    QApplication::processEvents();
    EXPECT_EQ(custom->isVisible(), limit == 4);
    EXPECT_EQ(export_->width(), width);
    EXPECT_GE(custom->width(), custom->minimumSizeHint().width()) << "the field has room";
    EXPECT_LE(export_->frameGeometry().right(), export_->screen()->availableGeometry().right());
  }
}

TEST_F(ExportWindowTest, SaveAndCopyTakeThatVeryFile) {
  Animate();
  ExportWindow* export_ = Open();
  ASSERT_NE(export_, nullptr);
  Settle(export_);
  for (const ExportKind kind : {ExportKind::SmallPng, ExportKind::Gif, ExportKind::Jpeg}) {
    // Both the saved file and the clipboard are held against this one copy of the bytes.
    const QByteArray file = *export_->file(kind);
    ScratchFolder target;
    ui.asked.clear();
    ui.files = {{target / "bar", 0}};
    QTest::mouseClick(Button(export_, "ExportSave", kind), Qt::LeftButton);
    ASSERT_EQ(ui.asked.size(), 2u);
    EXPECT_EQ(ui.asked[1].text, "The image was saved successfully.");
    const std::string name = std::string("bar") + std::string(ExportKindExtension(kind));
    EXPECT_EQ(ReadFileBytes(target / name), std::vector<std::uint8_t>(file.begin(), file.end()));

    QTest::mouseClick(Button(export_, "ExportCopy", kind), Qt::LeftButton);
    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    // The smallest PNG goes to the clipboard under the ordinary PNG type. The data must be the
    // encoded file itself, not a picture encoded again.
    const QString type = kind == ExportKind::Gif ? "image/gif" : kind == ExportKind::Jpeg ? "image/jpeg" : "image/png";
    EXPECT_EQ(copied->data(type), file) << type.toStdString();
  }
}

TEST_F(ExportWindowTest, FitBringsTheGifUnderTheLimitInOneStepOfHistory) {
  Animate();
  Named<QSpinBox>("FramesSpin")->setValue(24);
  ExportWindow* export_ = Open();
  ASSERT_NE(export_, nullptr);
  Settle(export_);
  const qsizetype gif = export_->file(ExportKind::Gif)->size();
  auto* limits = export_->findChild<QComboBox*>("BudgetCombo");
  limits->setCurrentIndex(4);
  emit limits->activated(4);
  // Three quarters of the present size: a GIF of 40000 bytes gets a limit of 30000 and so starts
  // out over it.
  export_->findChild<QSpinBox*>("CustomBudgetSpin")->setValue(static_cast<int>(gif * 3 / 4));
  EXPECT_EQ(Mark(export_, ExportKind::Gif)->text(), "over");
  // Settings and step count are copied now, to check later that one undo restores everything Fit
  // changed.
  const AnimationSettings before = window->project().Animation;
  const int steps = window->history().steps();

  ui.asked.clear();
  QTest::mouseClick(export_->findChild<QPushButton*>("FitButton"), Qt::LeftButton);
  ASSERT_EQ(ui.asked.size(), 1u);
  EXPECT_NE(ui.asked[0].text.find("within the limit of"), std::string::npos) << ui.asked[0].text;
  EXPECT_NE(ui.asked[0].text.find("Colours: 256 before"), std::string::npos) << ui.asked[0].text;
  const AnimationSettings after = window->project().Animation;
  // Fit may lower the colours, the frames or both, so either is enough.
  EXPECT_TRUE(after.Colors < before.Colors || after.Frames < before.Frames);
  EXPECT_EQ(Named<QSpinBox>("GifColorsSpin")->value(), after.Colors);
  // However many settings Fit changes, they must count as one step, or the single Ctrl+Z below
  // would restore only part of them.
  EXPECT_EQ(window->history().steps(), steps + 1);
  Settle(export_);
  EXPECT_EQ(Mark(export_, ExportKind::Gif)->text(), "within");

  QTest::keySequence(window.get(), QKeySequence("Ctrl+Z"));
  EXPECT_EQ(window->project().Animation, before);

  // A limit no GIF of this bar reaches: said so, and nothing changes.
  export_->findChild<QSpinBox*>("CustomBudgetSpin")->setValue(100);
  ui.asked.clear();
  QTest::mouseClick(export_->findChild<QPushButton*>("FitButton"), Qt::LeftButton);
  ASSERT_EQ(ui.asked.size(), 1u);
  EXPECT_NE(ui.asked[0].text.find("Nothing was changed"), std::string::npos) << ui.asked[0].text;
  EXPECT_EQ(window->project().Animation, before);
  // The count still includes the undone Fit, as undoing does not lower it; a failed Fit must not
  // add another step.
  EXPECT_EQ(window->history().steps(), steps + 1);
}

}  // namespace
}  // namespace tsw::test
