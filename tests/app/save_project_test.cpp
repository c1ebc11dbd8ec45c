// Save project and Save project As: the chooser, the replace question, the
// file on disk and the window title.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>

#include "editor_fixture.h"
#include "storage/project_file.h"

namespace tsw::test {
namespace {

using Icon = UserInteraction::Icon;

// Runs the save commands from the File menu against an editor whose choosers and questions are
// answered from a script. A test queues its answers in `ui`, triggers the command, and then
// compares what was asked, what is on disk, the window title and the project's path. Queued
// answers are used up one by one, and an empty queue means cancel or No, so answers must be in
// place before the trigger. The record of what was asked keeps growing until a test clears it.
constexpr const char* kProjectFilter = "TSW project (*.tsw)|*.tsw|All files (*.*)|*.*";
constexpr const char* kCannotCreate = "Error creating output file. Please check the path And try again.";

class SaveProjectTest : public EditorTest {
 protected:
  // The ASSERT leaves this helper before a missing menu item would be dereferenced, and marks the
  // test as failed.
  void Trigger(const QString& caption) {
    QAction* item = MenuItem("File", caption);
    ASSERT_NE(item, nullptr) << caption.toStdString();
    item->trigger();
  }
  // Sends a real key press instead of setting the value, so the editor reacts as it does to a
  // user.
  static void StepBar(QSlider* bar, Qt::Key key) {
    bar->setFocus();
    QTest::keyClick(bar, key);
  }
  static ProjectReadResult Read(const std::string& path) { return ReadProjectFile(path, 96); }
};

TEST_F(SaveProjectTest, SaveAsAddsTheExtensionUnlessItIsThereInAnyCase) {
  struct Case {
    const char* typed;
    const char* written;
  };
  // What counts is the end of the name, in any case: "banner.TSW" stays as typed, while
  // "banner.tsw.bak" ends in something else and gets ".tsw" added.
  const Case cases[] = {{"banner", "banner.tsw"}, {"banner.TSW", "banner.TSW"}, {"banner.tsw.bak", "banner.tsw.bak.tsw"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // A new folder for each case keeps the listing to one file and avoids a replace question.
    ScratchFolder target;
    ui.asked.clear();
    ui.files = {{target / c.typed, 0}};
    Trigger("Save project As");
    ASSERT_EQ(ui.asked.size(), 1u);  // the target is new: no question
    EXPECT_EQ(ui.last().kind, "save");
    EXPECT_EQ(ui.last().title, "Save project");
    EXPECT_EQ(ui.last().text, kProjectFilter);
    EXPECT_EQ(ui.last().filterIndex, 0);
    EXPECT_EQ(target.Listing(), std::vector<std::string>{c.written});
    EXPECT_EQ(Read(target / c.written).error, ProjectReadError::None);
    EXPECT_EQ(window->windowTitle(), QString(c.written) + " - Tandrel Stripewright v2.1");
    EXPECT_EQ(window->project().ProjectPath, target / c.written);
  }
}

TEST_F(SaveProjectTest, AnExistingTargetIsReplacedOnlyWhenTheUserSaysSo) {
  const std::string target = folder / "banner.tsw";
  WriteFileBytes(target, "keep me");

  // The name typed has no extension, yet "banner.tsw" is what exists. The question therefore shows
  // that the check is made on the completed name.
  ui.files = {{folder / "banner", 0}};
  ui.answers = {false};
  Trigger("Save project As");
  ASSERT_EQ(ui.asked.size(), 2u);
  EXPECT_EQ(ui.last().kind, "question");
  EXPECT_EQ(ui.last().title, "Please confirm");
  EXPECT_EQ(ui.last().text, "The file already exists. Would you like to replace the existing file?");
  EXPECT_EQ(ReadFileText(target), "keep me");
  EXPECT_EQ(window->windowTitle(), "Tandrel Stripewright v2.1");
  EXPECT_EQ(window->project().ProjectPath, "");

  // The first run used up both queues, so they are filled again.
  ui.files = {{folder / "banner", 0}};
  ui.answers = {true};
  Trigger("Save project As");
  // The record was not cleared: two entries from the refused run plus a chooser and a question
  // from this one.
  EXPECT_EQ(ui.asked.size(), 4u);
  EXPECT_EQ(Read(target).error, ProjectReadError::None);
  EXPECT_EQ(window->windowTitle(), "banner.tsw - Tandrel Stripewright v2.1");
}

TEST_F(SaveProjectTest, SaveOnANewProjectAsksWhereAndCancelWritesNothing) {
  // No file is queued, so the chooser returns an empty choice, which is a cancel.
  Trigger("Save project");
  ASSERT_EQ(ui.asked.size(), 1u);
  EXPECT_EQ(ui.last().kind, "save");
  EXPECT_EQ(ui.last().title, "Save project");
  EXPECT_EQ(ui.last().text, kProjectFilter);
  EXPECT_TRUE(folder.Listing().empty());
  EXPECT_EQ(window->windowTitle(), "Tandrel Stripewright v2.1");
}

// A project that has a file is written back to it without a chooser or a
// question, even when the file was deleted in the meantime.
TEST_F(SaveProjectTest, SaveRewritesTheProjectFileWithoutAsking) {
  const std::string path = OpenSampleCopy();
  for (bool deleted : {false, true}) {
    SCOPED_TRACE(deleted ? "file deleted" : "file present");
    // Edits before each save and reads the expected value off the bar, so the file is checked
    // against the current state.
    StepBar(EffectRows()[0].transparencyBar, Qt::Key_PageUp);
    const int expected = EffectRows()[0].transparencyBar->value();
    // Removed after the edit and right before saving, so a file found afterwards must come from
    // this save.
    if (deleted) std::filesystem::remove(path);
    Trigger("Save project");
    EXPECT_TRUE(ui.asked.empty());
    const ProjectReadResult read = Read(path);
    ASSERT_EQ(read.error, ProjectReadError::None);
    EXPECT_EQ(read.project.effect(EffectKind::InnerGlow).Transparency, expected);
    EXPECT_EQ(read.project.LayerOrder.size(), 3u);
    EXPECT_EQ(window->windowTitle(), "night-owl.tsw - Tandrel Stripewright v2.1");
  }
}

TEST_F(SaveProjectTest, AFolderThatDoesNotExistGivesAnErrorAndNoFile) {
  const std::string nowhere = folder / "missing/banner";
  ui.files = {{nowhere, 0}};
  Trigger("Save project As");
  // The chooser and the error message. There is no replace question, as the target does not exist.
  ASSERT_EQ(ui.asked.size(), 2u);
  EXPECT_EQ(ui.last().kind, "message");
  EXPECT_EQ(ui.last().title, "Error");
  EXPECT_EQ(ui.last().text, kCannotCreate);
  EXPECT_EQ(ui.last().icon, Icon::Error);
  // The missing folder is not created on the way either.
  EXPECT_TRUE(folder.Listing().empty());
  EXPECT_EQ(window->windowTitle(), "Tandrel Stripewright v2.1");
  // The chosen name is the project's file from the moment it was chosen, so
  // Save tries it again, without asking, and reports the same failure.
  EXPECT_EQ(window->project().ProjectPath, nowhere + ".tsw");
  ui.asked.clear();
  Trigger("Save project");
  ASSERT_EQ(ui.asked.size(), 1u);
  EXPECT_EQ(ui.last().text, kCannotCreate);
}

TEST_F(SaveProjectTest, SaveIntoAFolderRemovedMeanwhileGivesAnError) {
  std::filesystem::create_directory(folder / "bars");
  std::filesystem::copy_file(std::string(TSW_EXAMPLES_DIR) + "/classic.tsw", folder / "bars/classic.tsw");
  window->OpenProject(folder / "bars/classic.tsw");
  std::filesystem::remove_all(folder / "bars");
  // Drops whatever opening the project recorded, so the count below covers the save alone.
  ui.asked.clear();
  Trigger("Save project");
  ASSERT_EQ(ui.asked.size(), 1u);
  EXPECT_EQ(ui.last().title, "Error");
  EXPECT_EQ(ui.last().text, kCannotCreate);
  EXPECT_EQ(ui.last().icon, Icon::Error);
  EXPECT_EQ(window->windowTitle(), "classic.tsw - Tandrel Stripewright v2.1");
}

TEST_F(SaveProjectTest, SavedValuesComeBackWhenReopened) {
  OpenSampleCopy();
  StepBar(EffectRows()[1].transparencyBar, Qt::Key_End);
  QTest::mouseClick(EffectRows()[2].check, Qt::LeftButton, {}, QPoint(6, 7));
  // Queued before the click, because the colour chooser takes its answer during it.
  ui.colors = {MakeRgb(9, 8, 7)};
  EffectRows()[0].colorButton->click();
  QLineEdit* field = ColorFields()[4];
  field->setFocus();
  // Selects the old text so that typing replaces it. The 300 typed next is above the range and
  // ends up as 255, as checked after reopening.
  QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(field, "300");
  // Kept from before the save, to compare with the bar drawn from the reopened file.
  const Image userbar = window->renderTargets().userbar;

  ui.files = {{folder / "copy", 0}};
  Trigger("Save project As");
  ui.answers = {true};
  Trigger("New");
  // The new project shows 250 here, so the 255 found later must have come from the file.
  ASSERT_EQ(ColorFields()[4]->text(), "250");
  window->OpenProject(folder / "copy.tsw");

  EXPECT_EQ(window->windowTitle(), "copy.tsw - Tandrel Stripewright v2.1");
  EXPECT_EQ(EffectRows()[1].transparencyBar->value(), 255);
  EXPECT_FALSE(EffectRows()[2].check->isChecked());
  // An effect loaded as switched off must also leave its combo disabled.
  EXPECT_FALSE(EffectRows()[2].combo->isEnabled());
  EXPECT_EQ(window->project().effect(EffectKind::InnerGlow).Color, MakeRgb(9, 8, 7));
  EXPECT_EQ(ColorBars()[4]->value(), 255);
  EXPECT_EQ(ColorFields()[4]->text(), "255");
  EXPECT_EQ(LayerList()->topLevelItemCount(), 3);
  EXPECT_EQ(window->renderTargets().userbar, userbar);
}

}  // namespace
}  // namespace tsw::test
