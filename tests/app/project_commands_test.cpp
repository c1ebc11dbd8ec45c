// The File menu's New, Open project, recent entries and Exit, as the user
// meets them: the questions asked, the window title, the controls, the files.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>
#include <optional>

#include "editor_fixture.h"
#include "render/compositor.h"
#include "storage/app_settings.h"
#include "storage/project_file.h"

namespace tsw::test {
namespace {

using Icon = UserInteraction::Icon;

// Compared character for character, so the two spaces before "working" belong to the expected
// text, here and in the next question.
constexpr const char* kNewQuestion =
    "Creating a new project will erase any data in memory. If you are currently  working on a project, please "
    "click 'No' and save it first. Do you want to continue?";
constexpr const char* kOpenQuestion =
    "Opening an existing project will erase any data in memory. If you are currently  working on a project, "
    "please click 'No' and save it first. Do you want to continue?";
constexpr const char* kCannotRead = "Could not read the project file. Please check the path and try again.";

// Changes the first occurrence only. A text that is not found throws, so a sample file that has
// changed stops the test instead of letting it run on unmodified data.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  if (at == std::string::npos) throw std::runtime_error("no \"" + from + "\" in the sample");
  return text.replace(at, from.size(), to);
}

// The night-owl sample with its highlight turned off and an image layer on top.
std::string NightOwlWithImageLayer() {
  // The layer is added in two places that have to agree: the list entry `Layer3 = 2004` names the
  // section `[2004]` appended at the end. Layers count from 0, so it is the fourth and last one.
  // The image path is joined at compile time, which needs the directory macro to be a string
  // literal.
  std::string text = ReadFileText(std::string(TSW_EXAMPLES_DIR) + "/night-owl.tsw");
  text = Replace(text, "AddHighlightEffect = 1", "AddHighlightEffect = 0");
  text = Replace(text, "Layer2 = 2003", "Layer2 = 2003\r\nLayer3 = 2004");
  return text +
         "[2004]\r\nType = 1\r\nName = Badge\r\nTransparency = 0\r\nScale = 100\r\nPosX = 330\r\nPosY = 2\r\n"
         "ImagePath = " TSW_TEST_DATA_DIR "/images/png_rgb.png\r\nUseTransparency = 0\r\n"
         "TransparencyColor = 65280\r\nFlipX = 0\r\nFlipY = 0\r\n";
}

// Everything the controls show, one line per control, so that two states
// compare as a whole and a difference names the control.
QStringList ControlState(const MainWindow& w) {
  // Reads the controls, not the project, so it shows what the user sees. Border colour and preview
  // are not part of it, which is why tests check those separately.
  const EditorControls c(&w);
  QStringList s;
  const auto flag = [](bool b) { return b ? "1" : "0"; };
  s << "title " + w.windowTitle() << "page " + QString::number(c.SettingsPanel()->currentIndex());
  // The five enabled states of a row are joined into one flag: it is 1 only if all of them are
  // enabled, so a single control left disabled changes the line.
  for (const EditorControls::EffectRow& r : c.EffectRows())
    s << r.check->objectName() + QString(" %1 %2 %3 %4")
                                     .arg(flag(r.check->isChecked()))
                                     .arg(r.combo->currentIndex())
                                     .arg(r.transparencyBar->value())
                                     .arg(flag(r.combo->isEnabled() && r.colorButton->isEnabled() &&
                                               r.flipVertButton->isEnabled() && r.flipHorizButton->isEnabled() &&
                                               r.transparencyBar->isEnabled()));
  s << QString("border %1 %2").arg(flag(c.BorderCheck()->isChecked())).arg(flag(c.BorderColorButton()->isEnabled()));
  s << "gradient " + QString::number(c.GradientTypeCombo()->currentIndex());
  const auto bars = c.ColorBars();
  const auto fields = c.ColorFields();
  // Slider and text field are recorded side by side, so one that no longer follows the other shows
  // up in the comparison.
  for (int i = 0; i < 6; ++i) s << bars[i]->objectName() + QString(" %1 ").arg(bars[i]->value()) + fields[i]->text();
  // The selection is recorded with each layer, so a different selected row counts as a different
  // state even if the layers are the same.
  for (int i = 0; i < c.LayerList()->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = c.LayerList()->topLevelItem(i);
    s << "layer " + item->text(0) + " | " + item->text(1) + (item->isSelected() ? " selected" : "");
  }
  s << "layer name " + c.LayerNameField()->text() << "layer type " + QString::number(c.LayerTypeCombo()->currentIndex())
    << "layer transparency " + QString::number(c.LayerTransparencyBar()->value())
    << "layer scale " + QString::number(c.LayerScaleBar()->value()) << c.PositionLabel()->text()
    << QString("position %1,%2").arg(c.PositionXSpin()->value()).arg(c.PositionYSpin()->value());
  return s;
}

// Keeps the state of the window just after start as the measure for "a new project", next to a
// sample file that differs from it in many controls.
class ProjectCommandsTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    // Has to be taken before a test opens or changes anything, as later comparisons treat it as
    // the look of an untouched project.
    fresh = ControlState(*window);
    freshUserbar = window->renderTargets().userbar;
    nightOwl = folder / "night-owl.tsw";
    WriteFileBytes(nightOwl, NightOwlWithImageLayer());
  }
  // The userbar the renderer makes of a project file.
  static Image UserbarOf(const std::string& path) {
    ProjectReadResult read = ReadProjectFile(path, 96);
    EffectCatalogs catalogs = LoadEffectCatalogs(TSW_SHIPPED_CATALOGS_DIR);
    RenderTargets targets;
    RenderUserbar(read.project, catalogs, targets);
    return targets.userbar;
  }
  // Changes a few controls the way a user does, so that a reset shows.
  void TouchControls() {
    // Real mouse and key events are sent, so that the controls' own handlers run as they do for a
    // user.
    QTest::mouseClick(EffectRows()[1].check, Qt::LeftButton, {}, QPoint(6, 7));
    EffectRows()[0].transparencyBar->setFocus();
    QTest::keyClick(EffectRows()[0].transparencyBar, Qt::Key_PageUp);
    // The tab page is switched before the colour field gets the focus, because a widget on a
    // hidden page cannot hold it. This also leaves the window on another page than at the start.
    SettingsPanel()->setCurrentIndex(1);
    ColorFields()[3]->setFocus();
    QTest::keyClick(ColorFields()[3], Qt::Key_Backspace);
  }
  // Recent entries are found the same way, by their full caption such as "2) classic.tsw". A
  // failed ASSERT leaves only this helper, not the calling test.
  void Trigger(const QString& caption) {
    QAction* item = MenuItem("File", caption);
    ASSERT_NE(item, nullptr) << caption.toStdString();
    item->trigger();
  }

  QStringList fresh;
  Image freshUserbar;
  std::string nightOwl;
};

TEST_F(ProjectCommandsTest, NewAnsweredNoChangesNothing) {
  window->OpenProject(nightOwl);
  TouchControls();
  // Taken after TouchControls, so the state to be kept includes unsaved changes. Reloading the
  // file would therefore not pass for leaving it alone.
  const QStringList before = ControlState(*window);
  const Image userbar = window->renderTargets().userbar;
  // The counter also catches a needless redraw that would produce the same picture.
  const int renders = window->renderCount();

  ui.answers = {false};
  Trigger("New");
  ASSERT_EQ(ui.asked.size(), 1u);
  EXPECT_EQ(ui.last().kind, "question");
  EXPECT_EQ(ui.last().title, "Please confirm");
  EXPECT_EQ(ui.last().text, kNewQuestion);
  EXPECT_EQ(ui.last().icon, Icon::Question);
  EXPECT_EQ(ControlState(*window), before);
  EXPECT_EQ(window->renderCount(), renders);
  EXPECT_EQ(window->renderTargets().userbar, userbar);
  EXPECT_EQ(window->project().ProjectPath, nightOwl);
}

TEST_F(ProjectCommandsTest, NewAnsweredYesShowsANewProject) {
  window->OpenProject(nightOwl);
  TouchControls();
  // Queued for the colour chooser that the click on the border colour button opens.
  ui.colors = {MakeRgb(1, 2, 3)};
  BorderColorButton()->click();
  SettingsPanel()->setCurrentIndex(2);
  // Guards the comparison below: if the state did not differ from a new project by now, finding
  // them equal later would prove nothing.
  ASSERT_NE(ControlState(*window), fresh);
  const int renders = window->renderCount();

  ui.answers = {true};
  Trigger("New");
  EXPECT_EQ(ui.last().text, kNewQuestion);
  EXPECT_EQ(ControlState(*window), fresh);
  EXPECT_EQ(window->windowTitle(), "Tandrel Stripewright v2.1");
  EXPECT_EQ(SettingsPanel()->tabText(SettingsPanel()->currentIndex()), "General");
  EXPECT_EQ(LayerList()->topLevelItemCount(), 0);
  // Exactly one render, although many controls are set back. Their change signals must not each
  // draw the userbar.
  EXPECT_EQ(window->renderCount(), renders + 1);
  EXPECT_EQ(window->renderTargets().userbar, freshUserbar);
  EXPECT_EQ(window->project().ProjectPath, "");
  // ControlState records only whether the border colour button is enabled, so the colour itself,
  // 1, 2, 3 before, is checked here.
  EXPECT_EQ(window->project().BordersColor, MakeRgb(0, 100, 0));
}

TEST_F(ProjectCommandsTest, OpenShowsTheFileInTheControls) {
  ui.answers = {true};
  // The answer for the file chooser: the path and the index of the chosen filter.
  ui.files = {{nightOwl, 0}};
  const int renders = window->renderCount();
  Trigger("Open project");

  // The order matters: first the confirmation, then the chooser.
  ASSERT_EQ(ui.asked.size(), 2u);
  EXPECT_EQ(ui.asked[0].kind, "question");
  EXPECT_EQ(ui.asked[0].title, "Please confirm");
  EXPECT_EQ(ui.asked[0].text, kOpenQuestion);
  EXPECT_EQ(ui.asked[1].kind, "open");
  EXPECT_EQ(ui.asked[1].title, "Open project");
  EXPECT_EQ(ui.asked[1].text, "TSW project (*.tsw)|*.tsw|All files (*.*)|*.*");
  EXPECT_EQ(ui.asked[1].filterIndex, 0);

  EXPECT_EQ(window->windowTitle(), "night-owl.tsw - Tandrel Stripewright v2.1");
  const auto rows = EffectRows();
  EXPECT_TRUE(rows[0].check->isChecked());
  EXPECT_EQ(rows[0].transparencyBar->value(), 90);
  EXPECT_EQ(rows[1].combo->currentIndex(), 3);
  EXPECT_EQ(rows[1].transparencyBar->value(), 170);
  EXPECT_FALSE(rows[2].check->isChecked());
  // The sample's highlight is turned off, so its row is greyed out as a whole. Its stored
  // transparency of 140 must be shown all the same.
  for (QWidget* w : std::initializer_list<QWidget*>{rows[2].combo, rows[2].colorButton, rows[2].flipVertButton,
                                                    rows[2].flipHorizButton, rows[2].transparencyBar})
    EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
  EXPECT_TRUE(rows[0].combo->isEnabled());
  EXPECT_EQ(rows[2].transparencyBar->value(), 140);
  // Each value is expected twice, on the slider and as text in the field beside it.
  const int colours[6] = {10, 20, 60, 40, 90, 170};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(ColorBars()[i]->value(), colours[i]);
    EXPECT_EQ(ColorFields()[i]->text(), QString::number(colours[i]));
  }

  ASSERT_EQ(LayerList()->topLevelItemCount(), 4);
  const char* layers[4][2] = {{"Stars", "Text"}, {"Title", "Text"}, {"Tag", "Text"}, {"Badge", "Image"}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(LayerList()->topLevelItem(i)->text(0), layers[i][0]);
    EXPECT_EQ(LayerList()->topLevelItem(i)->text(1), layers[i][1]);
  }
  // The last layer is both the current and the only selected one. Qt keeps the two notions apart,
  // so both are checked.
  EXPECT_EQ(LayerList()->currentItem(), LayerList()->topLevelItem(3));
  EXPECT_EQ(LayerList()->selectedItems(), QList<QTreeWidgetItem*>{LayerList()->topLevelItem(3)});

  EXPECT_EQ(window->renderCount(), renders + 1);
  // The window's picture is compared with one rendered straight from the file, which shows that
  // filling the controls altered no value on the way.
  EXPECT_EQ(window->renderTargets().userbar, UserbarOf(nightOwl));
  EXPECT_EQ(LoadRecentList(folder / ""), RecentList{nightOwl});
  EXPECT_NE(MenuItem("File", "1) night-owl.tsw"), nullptr);
}

TEST_F(ProjectCommandsTest, OpenAnsweredNoOrCancelledChangesNothing) {
  window->OpenProject(nightOwl);
  TouchControls();
  const QStringList before = ControlState(*window);
  const int renders = window->renderCount();

  // Only the questions from here on are counted.
  ui.asked.clear();
  ui.answers = {false};
  ui.files = {{folder / "classic.tsw", 0}};  // never asked for
  Trigger("Open project");
  ASSERT_EQ(ui.asked.size(), 1u);
  EXPECT_EQ(ui.last().text, kOpenQuestion);
  // The prepared file is still waiting, which shows that the chooser was not opened after "No".
  EXPECT_EQ(ui.files.size(), 1u);

  // With no file prepared, the chooser comes back as cancelled.
  ui.files.clear();
  ui.answers = {true};
  Trigger("Open project");
  EXPECT_EQ(ui.last().kind, "open");  // and cancelled

  EXPECT_EQ(ControlState(*window), before);
  // Covers both attempts, as the count was taken before the first.
  EXPECT_EQ(window->renderCount(), renders);
  EXPECT_EQ(window->project().ProjectPath, nightOwl);
}

// A file that cannot be opened: an empty one leaves the project in memory
// alone, every other failure leaves a new, empty project.
TEST_F(ProjectCommandsTest, OpenFailuresSayWhyWithAnErrorIcon) {
  const std::string sample = ReadFileText(nightOwl);
  struct Case {
    const char* name;
    std::optional<std::string> content;  // nothing: the file does not exist
    std::string_view message;
    bool keepsProject;
  };
  // An empty content string makes an empty file, while nullopt makes none, and the two lead to
  // different messages. The last case shows that "2.0" is not accepted for "2", although the
  // numbers are equal.
  const Case cases[] = {
      {"empty.tsw", "", "The file you have chosen is empty. Please choose a valid project file.", true},
      {"missing.tsw", std::nullopt, kCannotRead, false},
      {"foreign.tsw", Replace(sample, "FileID = Tandrel Stripewright", "FileID = Some Other Editor"),
       "This is not a valid Tandrel Stripewright file!", false},
      {"old.tsw", Replace(sample, "FileVersion = 2", "FileVersion = 2.0"),
       "This is a valid Tandrel Stripewright file, but the version seems to be different and cannot be loaded.",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every round starts again from the opened and changed sample, because a failure in the round
    // before may have left an empty project.
    window->OpenProject(nightOwl);
    TouchControls();
    const QStringList before = ControlState(*window);
    const Image userbar = window->renderTargets().userbar;
    const std::string path = folder / c.name;
    if (c.content) WriteFileBytes(path, *c.content);

    ui.asked.clear();
    ui.answers = {true};
    ui.files = {{path, 0}};
    Trigger("Open project");
    // The question, the chooser and the error message.
    ASSERT_EQ(ui.asked.size(), 3u);
    EXPECT_EQ(ui.last().kind, "message");
    EXPECT_EQ(ui.last().title, "Error");
    EXPECT_EQ(ui.last().text, c.message);
    EXPECT_EQ(ui.last().icon, Icon::Error);
    // With the empty file even the unsaved changes must survive. The other failures must end in
    // the same state as the New command.
    if (c.keepsProject) {
      EXPECT_EQ(ControlState(*window), before);
      EXPECT_EQ(window->renderTargets().userbar, userbar);
      EXPECT_EQ(window->project().ProjectPath, nightOwl);
    } else {
      EXPECT_EQ(ControlState(*window), fresh);
      EXPECT_EQ(window->renderTargets().userbar, freshUserbar);
      EXPECT_EQ(window->project().ProjectPath, "");
    }
    // The sample is opened once per round and still appears a single time, so opening a file again
    // adds no second entry.
    EXPECT_EQ(LoadRecentList(folder / ""), RecentList{nightOwl});  // failures are not remembered
  }
}

// The catalog image keeps its orientation for the whole run; opening mirrors
// it only where it lies otherwise than the file says, so a file looks the same
// however often and after whatever it is opened, and as the renderer shows it.
TEST_F(ProjectCommandsTest, AStoredFlipShowsTheSameAtEveryOpen) {
  const std::string flipped = folder / "flipped.tsw";
  // The flip is written first, then the highlight is turned on in the result, because a flip of an
  // effect that is off would not be visible. The upright file is made from the flipped one, so the
  // two differ in this one key.
  WriteFileBytes(flipped, Replace(ReadFileText(nightOwl), "HighlightFlippedVert = 0", "HighlightFlippedVert = 1"));
  WriteFileBytes(flipped, Replace(ReadFileText(flipped), "AddHighlightEffect = 0", "AddHighlightEffect = 1"));
  const std::string upright = folder / "upright.tsw";
  WriteFileBytes(upright, Replace(ReadFileText(flipped), "HighlightFlippedVert = 1", "HighlightFlippedVert = 0"));
  const Image mirrored = UserbarOf(flipped);
  const Image plain = UserbarOf(upright);
  // If both pictures were equal, the comparisons below could not tell a right orientation from a
  // wrong one.
  ASSERT_NE(mirrored, plain);
  // The order covers each change: the same file twice in a row, flipped to upright, upright to
  // flipped, and upright twice. Mirroring blindly at each open would already fail at the second
  // entry, which would come out upright.
  for (const auto& [path, expected] : {std::pair{flipped, mirrored}, std::pair{flipped, mirrored},
                                       std::pair{upright, plain}, std::pair{flipped, mirrored},
                                       std::pair{upright, plain}, std::pair{upright, plain}}) {
    window->OpenProject(path);
    EXPECT_EQ(window->renderTargets().userbar, expected) << path;
  }
  window->OpenProject(flipped);
  // The project must still carry the flip as stored, even when the catalog image already lay the
  // right way and needed no mirroring.
  EXPECT_EQ(window->project().effect(EffectKind::Highlight).FlippedVert, 1);
}

// Starts with two remembered projects and the second of them open with changes, so that an entry
// other than the current project can be chosen.
class RecentEntryTest : public ProjectCommandsTest {
 protected:
  void SetUp() override {
    ProjectCommandsTest::SetUp();
    classic = folder / "classic.tsw";
    std::filesystem::copy_file(std::string(TSW_EXAMPLES_DIR) + "/classic.tsw", classic);
    // The file opened last heads the list, so the order here makes night-owl the first entry and
    // classic the second, the one the tests pick as "2) classic.tsw".
    window->OpenProject(classic);
    window->OpenProject(nightOwl);
    TouchControls();
    // Drops whatever was recorded during the preparation, so that the tests count only their own
    // questions.
    ui.asked.clear();
  }
  std::string classic;
};

TEST_F(RecentEntryTest, AnsweredNoLeavesTheProjectAlone) {
  const QStringList before = ControlState(*window);
  const int renders = window->renderCount();
  ui.answers = {false};
  Trigger("2) classic.tsw");
  ASSERT_EQ(ui.asked.size(), 1u);
  EXPECT_EQ(ui.last().title, "Please confirm");
  EXPECT_EQ(ui.last().text, kOpenQuestion);
  EXPECT_EQ(ControlState(*window), before);
  EXPECT_EQ(window->renderCount(), renders);
  // The order is compared too: a refused entry must not move to the top.
  EXPECT_EQ(LoadRecentList(folder / ""), RecentList({nightOwl, classic}));
}

TEST_F(RecentEntryTest, AnsweredYesOpensTheEntryWithoutMoreQuestions) {
  // Two answers are prepared although one is needed, so a second question would be answered as
  // well and show up in the count below.
  ui.answers = {true, true};
  Trigger("2) classic.tsw");
  ASSERT_EQ(ui.asked.size(), 1u);  // no chooser, no second question
  EXPECT_EQ(ui.last().text, kOpenQuestion);
  EXPECT_EQ(window->windowTitle(), "classic.tsw - Tandrel Stripewright v2.1");
  EXPECT_EQ(LayerList()->topLevelItemCount(), 2);
  EXPECT_EQ(window->renderTargets().userbar, UserbarOf(classic));
  // The opened entry moves to the front and is not listed twice, so its caption changes from "2)"
  // to "1)".
  EXPECT_EQ(LoadRecentList(folder / ""), RecentList({classic, nightOwl}));
  EXPECT_NE(MenuItem("File", "1) classic.tsw"), nullptr);
}

TEST_F(RecentEntryTest, AVanishedFileLeavesANewProjectAndStaysInTheList) {
  // Removed after SetUp has opened it, so the menu still offers an entry whose file is gone.
  std::filesystem::remove(classic);
  ui.answers = {true};
  Trigger("2) classic.tsw");
  ASSERT_EQ(ui.asked.size(), 2u);
  EXPECT_EQ(ui.last().title, "Error");
  EXPECT_EQ(ui.last().text, kCannotRead);
  EXPECT_EQ(ui.last().icon, Icon::Error);
  // The project that was open before is given up, changes included, just as when the chooser
  // returns a missing file.
  EXPECT_EQ(ControlState(*window), fresh);
  EXPECT_EQ(window->renderTargets().userbar, freshUserbar);
  // Neither removed nor moved up: the failed attempt leaves the list as it was.
  EXPECT_EQ(LoadRecentList(folder / ""), RecentList({nightOwl, classic}));
  EXPECT_NE(MenuItem("File", "2) classic.tsw"), nullptr);
}

// The three ways to leave the program, which must all lead to the same single question.
enum class QuitVia { ExitItem, CtrlQ, WindowManager };

struct QuitCase {
  const char* name;
  QuitVia via;
  bool answer;
};

// Combines the editor fixture with a parameter, so that each QuitCase gets a window of its own.
// This matters because a "yes" closes it.
class QuitTest : public EditorTest, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(QuitTest, AsksBeforeQuitting) {
  ui.answers = {GetParam().answer};
  switch (GetParam().via) {
    case QuitVia::ExitItem:
      MenuItem("File", "Exit")->trigger();
      break;
    case QuitVia::CtrlQ:
      // A shortcut only takes effect in the active window, so the window is activated before the
      // keys are sent.
      ActivateWindow();
      QTest::keySequence(window.get(), QKeySequence("Ctrl+Q"));
      break;
    case QuitVia::WindowManager:
      // `close()` delivers a close event, just as the window manager's close button does.
      window->close();
      break;
  }
  // Exactly one question: the menu command must not ask and then have the closing window ask
  // again.
  ASSERT_EQ(ui.asked.size(), 1u);
  EXPECT_EQ(ui.last().kind, "question");
  EXPECT_EQ(ui.last().title, "Please confirm");
  EXPECT_EQ(ui.last().text, "Are you sure you want to quit Tandrel Stripewright?");
  // Answering "No" has to keep the window open, whichever way was taken, and leave
  // `quitConfirmed()` false.
  EXPECT_EQ(window->isVisible(), !GetParam().answer);
  EXPECT_EQ(window->quitConfirmed(), GetParam().answer);
}

// Each way is run with both answers. The last argument makes the case's own name part of the test
// name, which therefore has to be unique and may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(ExitAndClose, QuitTest,
                         ::testing::Values(QuitCase{"ExitNo", QuitVia::ExitItem, false},
                                           QuitCase{"CloseNo", QuitVia::WindowManager, false},
                                           QuitCase{"CtrlQNo", QuitVia::CtrlQ, false},
                                           QuitCase{"ExitYes", QuitVia::ExitItem, true},
                                           QuitCase{"CloseYes", QuitVia::WindowManager, true},
                                           QuitCase{"CtrlQYes", QuitVia::CtrlQ, true}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace tsw::test
