// The Template data window: it lists the rows of a CSV or JSON file, shows
// the bar a row makes in the preview and the magnifier while the project
// keeps its fields, and renders every row into files as tsw-render --data
// does, on threads of its own, with a Cancel and a report of faulty rows.
#include <QAbstractItemModel>
#include <QListWidget>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "app/magnifier_window.h"
#include "app/template_data_window.h"
#include "batch/row_filling.h"
#include "core/render_tool.h"
#include "editor_fixture.h"
#include "render/compositor.h"
#include "storage/app_settings.h"
#include "ui/image_convert.h"

namespace tsw::test {
namespace {

std::string Quote(const std::string& text) { return "'" + text + "'"; }

// Every file directly in `folder`, sorted.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The classic example, its title "{name}" (built-in font) and its version
// "{rank}" (a system font), open in the editor; the window opened from the
// Settings menu.
class TemplateDataTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    std::string text = ReadFileText(std::string(TSW_EXAMPLES_DIR) + "/classic.tsw");
    const auto replace = [&text](const std::string& from, const std::string& to) {
      text.replace(text.find(from), from.size(), to);
    };
    replace("TextContent = TANDREL STRIPEWRIGHT", "TextContent = {name}");
    replace("TextContent = v2.1", "TextContent = {rank}");
    projectPath = folder / "guild.tsw";
    WriteFileBytes(projectPath, text);
    window->OpenProject(projectPath);
    ui.asked.clear();
    QAction* item = MenuItem("Settings", "Template data…");
    ASSERT_NE(item, nullptr);
    item->trigger();
    w = window->templateDataWindow();
    ASSERT_NE(w, nullptr);
    config = ReadFileText(ConfigFilePath(window->environment().data.DataFolder));
    recent = ReadFileText(RecentFilePath(window->environment().data.DataFolder));
  }

  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = folder / name;
    WriteFileBytes(path, text);
    return path;
  }
  template <typename T>
  T* In(const char* name) {
    T* control = w->findChild<T*>(name);
    if (control == nullptr) ADD_FAILURE() << "no control named " << name;
    return control;
  }
  QAbstractItemModel* Rows() { return In<QTableView>("DataRowsView")->model(); }
  QString Status() { return In<QLabel>("TemplateDataStatus")->text(); }
  // The rows as the table lists them, each "cell|cell|...", the header first.
  QStringList Listed() {
    QAbstractItemModel* m = Rows();
    QStringList lines, header;
    for (int c = 0; c < m->columnCount(); ++c) header << m->headerData(c, Qt::Horizontal).toString();
    lines << header.join('|');
    for (int r = 0; r < m->rowCount(); ++r) {
      QStringList cells;
      for (int c = 0; c < m->columnCount(); ++c) cells << m->index(r, c).data().toString();
      lines << cells.join('|');
    }
    return lines;
  }
  QImage ShownPreview() { return PreviewView()->pixmap().toImage().convertToFormat(QImage::Format_RGB32); }
  // The project as row `row` fills it in, drawn: its preview and userbar.
  RenderTargets FilledBar(std::size_t row) {
    RowFill fill = FillFromRow(window->project(), w->table(), row);
    EXPECT_TRUE(fill.project) << fill.fault;
    RenderTargets targets;
    if (!fill.project) return targets;
    EffectCatalogs catalogs = window->environment().catalogs;
    AlignPendingFlips(*fill.project, catalogs);
    RenderUserbar(*fill.project, catalogs, targets);
    return targets;
  }
  static QImage Opaque(const Image& image) { return ToOpaqueQImage(image).convertToFormat(QImage::Format_RGB32); }
  // Renders every row into `pattern` and waits for the batch to end.
  void RenderAllAndWait(const std::string& pattern) {
    QSignalSpy finished(w, &TemplateDataWindow::renderingFinished);
    ASSERT_TRUE(w->renderAll(pattern));
    ASSERT_TRUE(finished.wait(120000));
  }
  // Answers the Render all dialog with `act` once it shows.
  void WhenDialog(std::function<void(RenderAllDialog&)> act) {
    QTimer::singleShot(0, [act] {
      for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<RenderAllDialog*>(top); dialog != nullptr && dialog->isVisible()) {
          act(*dialog);
          return;
        }
      ADD_FAILURE() << "no Render all dialog is open";
    });
  }

  std::string projectPath;
  TemplateDataWindow* w = nullptr;
  std::string config, recent;  // the program's settings files once the project was open
};

TEST_F(TemplateDataTest, OpensCsvAndJsonFilesAndListsTheirRows) {
  EXPECT_TRUE(w->isVisible());
  EXPECT_FALSE(w->isModal());
  EXPECT_FALSE(w->frameGeometry().intersects(window->frameGeometry())) << "beside the main window";
  EXPECT_FALSE(In<QPushButton>("RenderAllButton")->isEnabled()) << "nothing to render yet";
  struct Case {
    const char* what;
    std::string name, text;
    QStringList listed;
  };
  const Case cases[] = {
      {"CSV", "guild.csv", "name,rank\r\nAda,Leader\r\n\r\n\"Bo, \"\"the\"\" Builder\",7\r\nCy\r\n",
       {"Line|name|rank", "2|Ada|Leader", "4|Bo, \"the\" Builder|7", "5|Cy|"}},
      {"JSON", "guild.json", "[\n  {\"name\": \"Łukasz\", \"rank\": 2.50},\n  {\"rank\": \"Zoë\", \"name\": null}\n]\n",
       {"Line|name|rank", "2|Łukasz|2.50", "3|null|Zoë"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Open… asks with a chooser.
    ui.files.push_back({Write(c.name, c.text), 0});
    QTest::mouseClick(In<QPushButton>("OpenDataButton"), Qt::LeftButton);
    EXPECT_EQ(ui.last().kind, "open");
    EXPECT_EQ(Listed(), c.listed);
    EXPECT_EQ(In<QLabel>("DataFileLabel")->text().toStdString(), folder / c.name);
    EXPECT_TRUE(In<QPushButton>("RenderAllButton")->isEnabled());
  }
  // A JSON value that is neither a text nor a number says what it is.
  EXPECT_NE(Rows()->index(1, 1).data(Qt::ToolTipRole).toString().indexOf("not a text or a number"), -1);
  // The file opened last is remembered in a file of our own, and the
  // program's settings are left alone.
  const std::string dataFolder = window->environment().data.DataFolder;
  EXPECT_EQ(LoadTemplateDataSettings(dataFolder).dataFile, folder / "guild.json");
  EXPECT_EQ(ReadFileText(ConfigFilePath(dataFolder)), config);
  EXPECT_EQ(ReadFileText(RecentFilePath(dataFolder)), recent);
}

TEST_F(TemplateDataTest, AFileThatCannotBeReadSaysWhyAndChangesNothingElse) {
  ASSERT_TRUE(w->openDataFile(Write("good.csv", "name,rank\nAda,Leader\nBo,Member\n")));
  w->selectRow(1);
  const QStringList listed = Listed();
  const QImage preview = ShownPreview();
  struct Case {
    const char* what;
    std::string path;
    const char* says;
  };
  const Case cases[] = {
      {"a quote never closed", Write("open-quote.csv", "name,rank\n\"Ada,Leader\n"), "never closed"},
      {"malformed JSON", Write("broken.json", "[{\"name\": \"Ada\",]"), "line 1"},
      {"JSON that is no array", Write("object.json", "{\"name\": \"Ada\"}"), "not a JSON array of objects"},
      {"header names a field twice", Write("twice.csv", "name,name\nA,B\n"), "twice"},
      {"no file there", folder / "none.csv", "cannot be read"},
      {"a folder", folder.path().string(), "not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(w->openDataFile(c.path));
    EXPECT_TRUE(Status().contains(QString::fromStdString(c.path))) << Status().toStdString();
    EXPECT_TRUE(Status().contains(c.says)) << Status().toStdString();
    EXPECT_EQ(Listed(), listed);
    EXPECT_EQ(w->selectedRow(), std::optional<std::size_t>(1));
    EXPECT_EQ(ShownPreview(), preview);
    EXPECT_EQ(w->dataFile(), folder / "good.csv");
  }
  EXPECT_EQ(LoadTemplateDataSettings(window->environment().data.DataFolder).dataFile, folder / "good.csv");
}

TEST_F(TemplateDataTest, ASelectedRowShowsItsBarWhileTheProjectKeepsItsFields) {
  ASSERT_TRUE(w->openDataFile(Write("guild.csv", "name,rank\nADA,Leader\nBO,Member\nCY\n")));
  window->ToggleMagnifier();
  MagnifierView* magnifier = window->findChild<MagnifierView*>("MagnifierView");
  ASSERT_NE(magnifier, nullptr);
  const QImage own = ShownPreview();
  const std::string title = window->windowTitle().toStdString();
  const int steps = window->history().steps();
  const auto projectKept = [&] {
    EXPECT_EQ(LayerText(window->project().TextLayers[0]), "{name}");
    EXPECT_EQ(LayerText(window->project().TextLayers[1]), "{rank}");
    EXPECT_EQ(window->history().steps(), steps);
    EXPECT_EQ(window->windowTitle().toStdString(), title);
  };

  for (const std::size_t row : {0u, 1u}) {
    SCOPED_TRACE(row);
    w->selectRow(row);
    const RenderTargets filled = FilledBar(row);
    EXPECT_NE(ShownPreview(), own);
    EXPECT_EQ(ShownPreview(), Opaque(filled.preview));
    EXPECT_EQ(magnifier->userbar().convertToFormat(QImage::Format_RGB32), Opaque(filled.userbar));
    EXPECT_TRUE(Status().contains(QString("line %1").arg(row + 2))) << Status().toStdString();
    projectKept();
  }
  // The renders of the project itself stay its own: what Save userbar writes.
  EXPECT_EQ(Opaque(window->renderTargets().preview), own);

  // A row that cannot fill the project says why, and the project shows.
  w->selectRow(2);
  EXPECT_TRUE(Status().contains("no value for the field \"rank\"")) << Status().toStdString();
  EXPECT_EQ(ShownPreview(), own);

  // An edit shows the edited project, filled from the row again.
  w->selectRow(0);
  QTest::mouseClick(BorderCheck(), Qt::LeftButton, {}, QPoint(6, 7));
  ASSERT_EQ(window->project().AddBorders, 0);
  EXPECT_EQ(LayerText(window->project().TextLayers[0]), "{name}");
  EXPECT_EQ(ShownPreview(), Opaque(FilledBar(0).preview));
  EXPECT_EQ(window->history().steps(), steps + 1) << "the edit is a step; the row is none";
  const QImage edited = Opaque(window->renderTargets().preview);

  // Deselecting, or closing the window, shows the project again.
  w->selectRow(std::nullopt);
  EXPECT_EQ(ShownPreview(), edited);
  w->selectRow(1);
  EXPECT_NE(ShownPreview(), edited);
  w->close();
  EXPECT_EQ(ShownPreview(), edited);
  EXPECT_EQ(magnifier->userbar().convertToFormat(QImage::Format_RGB32), Opaque(window->renderTargets().userbar));
}

// The bars are byte for byte those tsw-render --data writes for the same
// project and rows; the pattern is remembered for the next batch.
TEST_F(TemplateDataTest, RenderAllWritesWhatTswRenderWrites) {
  const std::string csv = Write("guild.csv",
                                "name,rank\r\nADA,Leader\r\nŁUKASZ,Zoë's second\r\n\"BO, THE BUILDER\",7\r\n"
                                "CY,七段\r\n");
  ASSERT_TRUE(w->openDataFile(csv));
  std::filesystem::create_directory(folder / "editor");
  std::filesystem::create_directory(folder / "tool");
  const std::string pattern = folder / "editor/{name}-{rank}.png";

  // The dialog offers a pattern in the data file's folder, takes the one
  // typed, and renders.
  WhenDialog([&](RenderAllDialog& d) {
    EXPECT_EQ(d.patternField->text().toStdString(), folder / "{name}.png");
    d.patternField->setText(QString::fromStdString(pattern));
    QTest::mouseClick(d.renderButton, Qt::LeftButton);
  });
  QSignalSpy finished(w, &TemplateDataWindow::renderingFinished);
  QTest::mouseClick(In<QPushButton>("RenderAllButton"), Qt::LeftButton);
  ASSERT_TRUE(w->rendering());
  EXPECT_FALSE(In<QPushButton>("RenderAllButton")->isEnabled());
  EXPECT_FALSE(In<QPushButton>("OpenDataButton")->isEnabled());
  ASSERT_TRUE(finished.wait(120000));
  EXPECT_FALSE(w->rendering());
  EXPECT_EQ(In<QProgressBar>("RenderProgress")->value(), 4);
  const QString status = In<QLabel>("RenderStatus")->text();
  EXPECT_EQ(status, "Bars written to " + QString::fromStdString(folder / "editor") + ": 4, with the notes below.");

  const ToolRun run = RenderTool(folder, "--program-folder " + Quote(TSW_SHIPPED_CATALOGS_DIR) + " --data " + csv +
                                             " --output " + Quote(folder / "tool/{name}-{rank}.png") + " " +
                                             projectPath);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The same notes on the same lines: "ŁUKASZ" has a letter the title's
  // built-in font lacks.
  QStringList notes = QString::fromStdString(run.err).split('\n', Qt::SkipEmptyParts);
  for (QString& note : notes) note.replace(QString::fromStdString("tsw-render: " + csv + ":"), "Line ");
  EXPECT_FALSE(notes.isEmpty());
  EXPECT_EQ(w->reportLines(), notes);
  const std::vector<std::string> files = FilesIn(folder / "editor");
  ASSERT_EQ(files.size(), 4u);
  EXPECT_EQ(FilesIn(folder / "tool"), files);
  for (const std::string& name : files) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ReadFileBytes(folder / ("editor/" + name)), ReadFileBytes(folder / ("tool/" + name)));
  }

  const std::string dataFolder = window->environment().data.DataFolder;
  EXPECT_EQ(LoadTemplateDataSettings(dataFolder).outputPattern, pattern);
  EXPECT_EQ(ReadFileText(ConfigFilePath(dataFolder)), config);
  // The next batch starts from it; cancelled, it writes nothing.
  bool asked = false;
  WhenDialog([&](RenderAllDialog& d) {
    asked = true;
    EXPECT_EQ(d.patternField->text().toStdString(), pattern);
    QTest::mouseClick(d.cancelButton, Qt::LeftButton);
  });
  QTest::mouseClick(In<QPushButton>("RenderAllButton"), Qt::LeftButton);
  EXPECT_TRUE(asked);
  EXPECT_FALSE(w->rendering());
}

// The dialog keeps a pattern the batch cannot use, saying why; Browse
// takes what the chooser gives.
TEST_F(TemplateDataTest, TheRenderAllDialogTakesOnlyAUsablePattern) {
  ASSERT_TRUE(w->openDataFile(Write("guild.csv", "name,rank\nADA,Leader\n")));
  RenderAllDialog dialog(w, ui, QString());
  dialog.show();
  const struct {
    std::string pattern;
    const char* says;
  } cases[] = {
      {"", "Type where the bars go"},
      {folder / "{name.png", "\"{\" is not closed"},
      {folder / "{name}.txt", ".png, .jpg, .jpeg, .bmp or .gif"},
      {folder / "missing/{name}.png", "does not exist"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    dialog.patternField->setText(QString::fromStdString(c.pattern));
    QTest::mouseClick(dialog.renderButton, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(dialog.problem->text().contains(c.says)) << dialog.problem->text().toStdString();
  }
  ui.files.push_back({folder / "{rank}/{name}.GIF", 0});
  QTest::mouseClick(dialog.browseButton, Qt::LeftButton);
  EXPECT_EQ(ui.last().kind, "save");
  EXPECT_EQ(ui.last().chooser, ChooserKind::Userbars);
  EXPECT_EQ(dialog.pattern(), folder / "{rank}/{name}.GIF");
  QTest::mouseClick(dialog.renderButton, Qt::LeftButton);
  EXPECT_EQ(dialog.result(), QDialog::Accepted) << dialog.problem->text().toStdString();
}

// Faulty rows are listed with their lines and why, in the order of the
// rows, and so are the notes on the rows written.
TEST_F(TemplateDataTest, FaultyRowsAndNotesAreListedWithTheirLines) {
  ASSERT_TRUE(w->openDataFile(Write("guild.json",
                                    "[\n"
                                    "  {\"name\": \"ADA\", \"rank\": \"Leader\"},\n"  // 2
                                    "  {\"name\": \"BO\"},\n"                         // 3
                                    "  {\"name\": \"ADA\", \"rank\": 2},\n"           // 4
                                    "  {\"name\": \"CY\", \"rank\": [1]},\n"          // 5
                                    "  7,\n"                                          // 6
                                    "  {\"name\": \"DEE\", \"rank\": 3},\n"           // 7
                                    "  {\"name\": \"ŁUKASZ\", \"rank\": 4}\n"         // 8: a note
                                    "]\n")));
  std::filesystem::create_directory(folder / "out");
  RenderAllAndWait(folder / "out/{name}.png");
  const QStringList lines = w->reportLines();
  ASSERT_EQ(lines.size(), 5) << lines.join("\n").toStdString();
  EXPECT_EQ(lines[0].toStdString(), "Line 3: no value for the field \"rank\"");
  EXPECT_EQ(lines[1].toStdString(), "Line 4: writes the same file as line 2: " + (folder / "out/ADA.png"));
  EXPECT_TRUE(lines[2].startsWith("Line 5: the field \"rank\" holds")) << lines[2].toStdString();
  EXPECT_TRUE(lines[3].startsWith("Line 6: ")) << lines[3].toStdString();
  EXPECT_TRUE(lines[4].startsWith("Line 8: note: layer \"Title\": the built-in font lacks \"Ł\""))
      << lines[4].toStdString();
  EXPECT_TRUE(In<QListWidget>("RenderReport")->isVisible());
  const QString status = In<QLabel>("RenderStatus")->text();
  EXPECT_EQ(status, "Bars written to " + QString::fromStdString(folder / "out") + ": 3. Rows that failed: 4.");
  EXPECT_EQ(FilesIn(folder / "out"), (std::vector<std::string>{"ADA.png", "DEE.png", "ŁUKASZ.png"}));
}

// Cancel stops the batch between rows, long before its end, and the editor
// goes on working meanwhile.
TEST_F(TemplateDataTest, CancelStopsBetweenRows) {
  std::string csv = "name,rank\n";
  const int rows = 2000;
  for (int i = 0; i < rows; ++i) csv += "BAR" + std::to_string(i) + ",x\n";
  ASSERT_TRUE(w->openDataFile(Write("many.csv", csv)));
  std::filesystem::create_directory(folder / "out");
  QSignalSpy finished(w, &TemplateDataWindow::renderingFinished);
  ASSERT_TRUE(w->renderAll(folder / "out/{name}.png"));
  QPushButton* cancel = In<QPushButton>("CancelRenderButton");
  EXPECT_TRUE(cancel->isEnabled());
  // The editor draws an edit while the batch runs.
  const int renders = window->renderCount();
  QTest::mouseClick(BorderCheck(), Qt::LeftButton, {}, QPoint(6, 7));
  EXPECT_EQ(window->renderCount(), renders + 1);
  EXPECT_TRUE(w->rendering());
  // Once the first bars are in, the rest is cancelled.
  QProgressBar* progress = In<QProgressBar>("RenderProgress");
  ASSERT_TRUE(QTest::qWaitFor([progress] { return progress->value() > 0; }, 60000));
  QTest::mouseClick(cancel, Qt::LeftButton);
  ASSERT_TRUE(finished.wait(120000));
  EXPECT_FALSE(cancel->isEnabled());
  const std::size_t written = FilesIn(folder / "out").size();
  EXPECT_GT(written, 0u);
  EXPECT_LT(written, static_cast<std::size_t>(rows) / 2);
  EXPECT_EQ(progress->value(), static_cast<int>(written));
  EXPECT_TRUE(In<QLabel>("RenderStatus")->text().startsWith(QString("Cancelled: %1 of %2").arg(written).arg(rows)))
      << In<QLabel>("RenderStatus")->text().toStdString();
  EXPECT_TRUE(w->reportLines().isEmpty());
}

}  // namespace
}  // namespace tsw::test
