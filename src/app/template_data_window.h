#pragma once

#include <QDialog>
#include <QStringList>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "batch/batch_render.h"
#include "model/effects.h"
#include "model/project.h"
#include "storage/data_rows.h"
#include "storage/template_data_settings.h"
#include "ui/user_interaction.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTableView;

namespace tsw {

class DataRowsModel;

// Asks where the bars of "Render all" go: a path whose fields each row
// fills in, such as /home/me/bars/{name}.png, typed or chosen with Browse.
// It takes only a pattern the batch can use: well formed, ending in a
// format's extension, in a folder that exists where no field names it.
class RenderAllDialog : public QDialog {
  Q_OBJECT

 public:
  RenderAllDialog(QWidget* parent, UserInteraction& ui, const QString& pattern);

  // The pattern as typed, without blanks around it.
  std::string pattern() const;

  QLineEdit* patternField = nullptr;
  QPushButton* browseButton = nullptr;
  QLabel* problem = nullptr;
  QPushButton* renderButton = nullptr;
  QPushButton* cancelButton = nullptr;

 private:
  void Browse();
  void Check();

  UserInteraction& ui_;
};

// What a batch a window starts draws: copies of the project, with fonts of
// its own (WithOwnFonts), and of the catalogs, which the batch's threads
// use while the editor goes on drawing with its own.
struct BatchSource {
  Project project;
  EffectCatalogs catalogs;
};

// A tool window beside the main window for the rows of a data file (CSV or
// JSON, read as tsw-render --data reads it) that fill the project's fields.
// The row selected shows in the main window's preview and the magnifier,
// filled in as the batch fills it, while the project keeps its fields.
// "Render all" writes a bar for each row on threads of its own, as
// tsw-render does, with its progress, a Cancel that stops between rows and
// a report of the faulty rows and of the notes on the others.
class TemplateDataWindow : public QWidget {
  Q_OBJECT

 public:
  // `source` gives the project for a batch, on the window's thread;
  // `dataFolder` is where the data file and the pattern are remembered.
  TemplateDataWindow(QWidget* mainWindow, UserInteraction& ui, std::string dataFolder,
                     std::function<BatchSource()> source);
  ~TemplateDataWindow() override;

  // Shows the window; the first time, beside the main window.
  void open();

  // Reads the data file at `path`, or at the path a chooser asks for when
  // empty, and lists its rows. False when it was not read: a file that
  // cannot be read is named in the window with why, and what the window
  // showed stays.
  bool openDataFile(const std::string& path);
  const DataTable& table() const { return *table_; }
  const std::string& dataFile() const { return dataFile_; }

  // The row (an index into the table's rows) the preview shows.
  std::optional<std::size_t> selectedRow() const;
  void selectRow(std::optional<std::size_t> row);
  // The project as the selected row fills it in; nothing without a selected
  // row, or when the row cannot fill it: the window then says why.
  std::optional<Project> filledProject(const Project& project);

  // Writes a bar for each row where `pattern` names (a relative pattern
  // lies in the data file's folder), or where the pattern the dialog asks
  // for names when empty. False when no batch started.
  bool renderAll(const std::string& pattern);
  // Stops the batch running after the rows it is drawing.
  void cancelRendering();
  bool rendering() const { return worker_.joinable(); }
  // Room for a few fields and a dozen rows.
  QSize sizeHint() const override;

  // What the last batch said about its rows, in their order: a faulty
  // row's fault, "Line N: why", a written row's notes, "Line N: note: what".
  QStringList reportLines() const;

 signals:
  // The selected row changed, or none is selected any more.
  void rowChanged();
  // A batch ended: all written, some faulty, cancelled or not started at all.
  void renderingFinished();

 protected:
  void closeEvent(class QCloseEvent* event) override;

 private:
  void ShowSelection();
  void TakeReport(const BatchRowReport& report);
  void Finish(const BatchResult& result);
  void ShowRunning(bool running);
  void PlaceBesideMainWindow();
  std::string DefaultPattern() const;

  UserInteraction& ui_;
  std::string dataFolder_;
  std::function<BatchSource()> source_;
  TemplateDataSettings settings_;
  std::shared_ptr<const DataTable> table_;
  std::string dataFile_;

  QLabel* fileLabel_ = nullptr;
  QPushButton* openButton_ = nullptr;
  QTableView* rowsView_ = nullptr;
  DataRowsModel* model_ = nullptr;
  QLabel* status_ = nullptr;
  QPushButton* renderButton_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QLabel* renderStatus_ = nullptr;
  QListWidget* report_ = nullptr;
  std::vector<std::size_t> reportRows_;  // the row of each line of the report
  bool placed_ = false;

  // The batch running, its flag to stop, and its counts so far.
  std::thread worker_;
  std::atomic<bool> cancel_{false};
  std::size_t reported_ = 0;
  std::size_t faulty_ = 0;
  std::size_t notes_ = 0;
  std::string runPattern_;
};

}  // namespace tsw
