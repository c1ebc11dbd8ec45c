// Where the file choosers start: each kind of chooser in the folder last
// used for it, remembered across runs, and the commands that ask for them.
#include <QApplication>
#include <QFileDialog>
#include <QTimer>

#include <filesystem>
#include <functional>

#include "dialogs/image_layer_dialog.h"
#include "editor_fixture.h"
#include "ui/qt_user_interaction.h"

namespace tsw::test {
namespace {

constexpr const char* kExportFilter = "PNG file (*.png)|*.png|JPG file (*.jpg)|*.jpg|BMP file (*.bmp)|*.bmp";

// Runs `answer` on the next file chooser once it is up.
void WhenChooserShown(std::function<void(QFileDialog*)> answer) {
  auto* poll = new QTimer;
  poll->setInterval(5);
  QObject::connect(poll, &QTimer::timeout, [poll, answer] {
    if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); dialog && dialog->isVisible()) {
      poll->stop();
      poll->deleteLater();
      answer(dialog);
    }
  });
  poll->start();
}

using ChooserStartTest = EditorTest;

TEST_F(ChooserStartTest, EachCommandAsksForItsKindOfFolder) {
  ui.answers = {true};  // the Open question
  MenuItem("File", "Open project")->trigger();
  MenuItem("File", "Save project As")->trigger();
  MenuItem("File", "Save userbar")->trigger();
  ImageLayerDialog(nullptr, ui, nullptr).browseButton->click();
  std::vector<std::pair<std::string, ChooserKind>> asked;
  for (const auto& a : ui.asked)
    if (a.kind == "open" || a.kind == "save") asked.emplace_back(a.title, a.chooser);
  const std::vector<std::pair<std::string, ChooserKind>> expected = {
      {"Open project", ChooserKind::Projects},
      {"Save project", ChooserKind::Projects},
      {"Please choose where to save the file", ChooserKind::Userbars},
      {"Open image file", ChooserKind::Pictures},
  };
  EXPECT_EQ(asked, expected);
}

// The real chooser: the first export starts in the pictures folder, the
// folder the user picks is where the next run's export starts, and the
// project chooser keeps to its own folder.
TEST(ChooserStart, TheRealChooserStartsWhereTheLastOfItsKindEnded) {
  ScratchFolder folder;
  const std::string data = folder / "data/";
  const std::string documents = folder / "Documents/";
  const std::string pictures = folder / "Pictures/";
  const std::string bars = folder / "bars/";
  for (const std::string& f : {data, documents, pictures, bars}) std::filesystem::create_directories(f);
  const ChooserFolders::FirstChoices first{documents, pictures, folder / ""};
  const UserInteraction::FileRequest exportRequest{"Please choose where to save the file", "", kExportFilter, 0,
                                                   ChooserKind::Userbars};
  const auto startOf = [&](ChooserFolders& folders, const UserInteraction::FileRequest& request,
                           const std::string& pick) {
    QString started;
    WhenChooserShown([&](QFileDialog* dialog) {
      started = dialog->directory().absolutePath() + "/";
      if (pick.empty()) {
        dialog->reject();
        return;
      }
      dialog->selectFile(QString::fromStdString(pick));
      static_cast<QDialog*>(dialog)->accept();
    });
    QtUserInteraction ui;
    ui.setChooserFolders(&folders);
    EXPECT_EQ(ui.chooseSaveFile(request).path, pick);
    return started.toStdString();
  };
  {
    ChooserFolders firstRun(data, first);
    EXPECT_EQ(startOf(firstRun, exportRequest, bars + "guild.png"), pictures);
  }
  ChooserFolders nextRun(data, first);
  EXPECT_EQ(startOf(nextRun, exportRequest, ""), bars);  // cancelled: remembers nothing new
  EXPECT_EQ(startOf(nextRun, {"Save project", "", "TSW project (*.tsw)|*.tsw", 0, ChooserKind::Projects}, ""),
            documents);
  EXPECT_EQ(ChooserFolders(data, first).StartFolder(ChooserKind::Userbars), bars);
  EXPECT_FALSE(std::filesystem::exists(data + "Config.ini"));
}

// A name that already points into an existing folder (the picture an image
// layer shows) is where Browse starts; otherwise the name goes to the kind's
// folder; without a kind, or without folders, the name stays as it is.
TEST(ChooserStart, ANameInAnExistingFolderWins) {
  ScratchFolder folder;
  const std::string pictures = folder / "Pictures/";
  std::filesystem::create_directories(pictures);
  ChooserFolders folders(folder / "data/", {"", pictures, ""});
  struct Case {
    std::string initialName;
    ChooserKind kind;
    bool withFolders;
    std::string start;
  };
  const Case cases[] = {
      {folder / "logo.png", ChooserKind::Pictures, true, folder / "logo.png"},
      {"/no/such/folder/logo.png", ChooserKind::Pictures, true, pictures + "logo.png"},
      {"", ChooserKind::Pictures, true, pictures},
      {"", ChooserKind::None, true, ""},
      {"logo.png", ChooserKind::Pictures, false, "logo.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.initialName);
    const UserInteraction::FileRequest request{"Open image file", c.initialName, "", 0, c.kind};
    EXPECT_EQ(ChooserStartPath(request, c.withFolders ? &folders : nullptr).toStdString(), c.start);
  }
}

}  // namespace
}  // namespace tsw::test
