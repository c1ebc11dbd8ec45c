/*
 * Lists the rows of a CSV or JSON file in a tool window, hands out the project as the selected row
 * fills it in, and writes a bar for each row on a worker thread. Opening a file builds a new table
 * and shares it, read-only, with the list's model and later with the batch. A selection change
 * updates the status text and emits rowChanged, after which filledProject can be asked for the
 * result. A batch starts in renderAll, which takes its pattern as given or from the dialog; its
 * reports come back as queued calls on the window's thread, and Finish comes last. Until Finish
 * joins the worker, rendering() stays true and blocks another file or batch.
 */
#include "app/template_data_window.h"

#include <QAbstractTableModel>
#include <QCloseEvent>
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

#include "app/magnifier_window.h"
#include "batch/row_filling.h"
#include "ui/text_convert.h"
#include "ui/window_placement.h"

namespace tsw {

// The rows of a data table as the window lists them: the line first, then
// a column for each field. A value the row lacks is empty; one that is
// neither a text nor a number says what it is, in italics; a faulty row is
// red, its fault in the tooltip.
class DataRowsModel : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;

  // The swap lies between the two reset calls so that views drop their indexes and ask for the
  // counts again; an index made for the old table could otherwise reach past the end of the new
  // one.
  void show(std::shared_ptr<const DataTable> table) {
    beginResetModel();
    table_ = std::move(table);
    endResetModel();
  }

  // The table is flat, so a valid parent, which is a cell, has no rows under it. Before the first
  // show() there is no table and the count is zero.
  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() || !table_ ? 0 : static_cast<int>(table_->rows.size());
  }
  int columnCount(const QModelIndex& parent = {}) const override {
    // One column more than the fields, for the line number: three fields give four columns.
    return parent.isValid() || !table_ ? 0 : static_cast<int>(table_->fields.size()) + 1;
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || !table_) return {};
    if (section == 0) return TemplateDataWindow::tr("Line");
    return QString::fromStdString(table_->fields[static_cast<std::size_t>(section - 1)]);
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || !table_) return {};
    const DataRow& row = table_->rows[static_cast<std::size_t>(index.row())];
    // Column 0 is the line number and has no value, which the null pointer marks for the cases
    // below. The other columns are shifted by one, so column 2 reads values[1]. The index is not
    // checked, so a row must hold a value for each field of the table.
    const DataValue* value = index.column() == 0 ? nullptr : &row.values[static_cast<std::size_t>(index.column() - 1)];
    switch (role) {
      case Qt::DisplayRole:
        if (value == nullptr) return QString::number(row.line);
        return QString::fromStdString(value->state == DataValue::State::Missing ? std::string() : value->text);
      case Qt::ToolTipRole:
        // The row's fault comes before the value's own message, so it shows on each cell of the
        // row, the line number included.
        if (!row.fault.empty()) return QString::fromStdString(row.fault);
        if (value != nullptr && value->state == DataValue::State::Bad)
          //: %1 says what the value is: null, an object, an array...
          return TemplateDataWindow::tr("%1: not a text or a number").arg(QString::fromStdString(value->text));
        return {};
      case Qt::ForegroundRole:
        if (!row.fault.empty()) return QColor(0xc0, 0x1c, 0x1c);
        return {};
      case Qt::FontRole:
        if (value != nullptr && value->state == DataValue::State::Bad) {
          QFont italic;
          italic.setItalic(true);
          return italic;
        }
        return {};
      case Qt::TextAlignmentRole:
        if (value == nullptr) return static_cast<int>(Qt::AlignRight | Qt::AlignVCenter);
        return {};
      default: return {};
    }
  }

 private:
  std::shared_ptr<const DataTable> table_;
};

namespace {

constexpr int kGap = 8;

// The result has no slash at its end, so callers add one: /home/me/people.csv gives /home/me.
std::string FolderOf(const std::string& path) { return std::filesystem::path(path).parent_path().string(); }

QString Caption(const BatchRowReport& report) {
  //: %1 is a line of the data file, %2 what is wrong with its row.
  return TemplateDataWindow::tr("Line %1: %2").arg(report.line).arg(QString::fromStdString(report.fault));
}

}  // namespace

// Render is the default button and leads to Check, not straight to accept, so a pattern with a
// problem keeps the dialog open with the reason shown below the field.
RenderAllDialog::RenderAllDialog(QWidget* parent, UserInteraction& ui, const QString& pattern)
    : QDialog(parent), ui_(ui) {
  setObjectName("RenderAllDialog");
  setWindowTitle(tr("Render all"));
  auto* layout = new QVBoxLayout(this);
  auto* explanation = new QLabel(
      tr("Each row's bar is written to the file this pattern names, {field} standing for the row's value of that "
         "field. The extension chooses the format: .png, .jpg, .bmp, or .gif for an animated bar."),
      this);
  explanation->setWordWrap(true);
  layout->addWidget(explanation);
  auto* row = new QHBoxLayout;
  patternField = new QLineEdit(pattern, this);
  patternField->setObjectName("OutputPatternField");
  patternField->setMinimumWidth(patternField->fontMetrics().horizontalAdvance(QString(48, 'x')));
  browseButton = new QPushButton(tr("Browse…"), this);
  browseButton->setObjectName("OutputBrowseButton");
  row->addWidget(patternField, 1);
  row->addWidget(browseButton);
  layout->addLayout(row);
  problem = new QLabel(this);
  problem->setObjectName("OutputPatternProblem");
  problem->setWordWrap(true);
  problem->setStyleSheet("color: #c01c1c;");
  layout->addWidget(problem);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  renderButton = new QPushButton(tr("Render"), this);
  renderButton->setObjectName("RenderButton");
  renderButton->setDefault(true);
  cancelButton = new QPushButton(tr("Cancel"), this);
  cancelButton->setObjectName("CancelButton");
  buttons->addWidget(renderButton);
  buttons->addWidget(cancelButton);
  layout->addLayout(buttons);
  connect(browseButton, &QPushButton::clicked, this, [this] { Browse(); });
  connect(renderButton, &QPushButton::clicked, this, [this] { Check(); });
  connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
  // textEdited fires for the user's typing but not for setText, which is why Browse clears the
  // message itself.
  connect(patternField, &QLineEdit::textEdited, problem, &QLabel::clear);
}

std::string RenderAllDialog::pattern() const { return ToPath(patternField->text().trimmed()); }

void RenderAllDialog::Browse() {
  UserInteraction::FileRequest request;
  request.title = Utf8(tr("Choose the folder and the name of the bars, such as {name}.png"));
  request.initialName = pattern();
  //: Caption|patterns|...: only the captions are translated.
  request.filter = Utf8(tr("Userbars (*.png *.jpg *.jpeg *.bmp *.gif)|*.png;*.jpg;*.jpeg;*.bmp;*.gif"));
  request.kind = ChooserKind::Userbars;
  const UserInteraction::FileChoice choice = ui_.chooseSaveFile(request);
  // An empty path means nothing was chosen: the typed pattern and the message about it stay.
  if (choice.path.empty()) return;
  patternField->setText(FromPath(choice.path));
  problem->clear();
}

// The tests run from the most basic to the most specific and only the first problem is shown.
// Emptiness is tested before the general error so that the user gets an example instead. The
// folder is looked up only when PatternFolder gives one and it is absolute:
// /home/me/bars/{name}.png needs /home/me/bars to exist, while bars/{name}.png is accepted here
// and renderAll later puts it in the data file's folder.
void RenderAllDialog::Check() {
  const std::string given = pattern();
  const std::string error = PatternError(given);
  if (given.empty()) {
    problem->setText(tr("Type where the bars go, such as %1.").arg(QDir::homePath() + "/bars/{name}.png"));
  } else if (!error.empty()) {
    //: %1 says what is wrong, in English.
    problem->setText(tr("The pattern cannot be used: %1.").arg(QString::fromStdString(error)));
  } else if (!BatchOutputForName(given)) {
    problem->setText(tr("The pattern must end in .png, .jpg, .jpeg, .bmp or .gif."));
  } else if (const auto folder = PatternFolder(given);
             folder && std::filesystem::path(*folder).is_absolute() && !QFileInfo(FromPath(*folder)).isDir()) {
    problem->setText(tr("The folder %1 does not exist.").arg(FromPath(*folder)));
  } else {
    accept();
  }
}

TemplateDataWindow::TemplateDataWindow(QWidget* mainWindow, UserInteraction& ui, std::string dataFolder,
                                       std::function<BatchSource()> source)
    : QWidget(mainWindow, Qt::Tool),
      ui_(ui),
      dataFolder_(std::move(dataFolder)),
      source_(std::move(source)),
      settings_(LoadTemplateDataSettings(dataFolder_)),
      table_(std::make_shared<const DataTable>()) {
  // The settings are loaded from the member dataFolder_, as the parameter has been moved from by
  // then; this needs dataFolder_ to stay declared before settings_. The table starts empty rather
  // than null, so the rest of the class can dereference table_ without a check.
  setObjectName("TemplateDataWindow");
  setWindowTitle(tr("Template data"));
  auto* layout = new QVBoxLayout(this);

  auto* fileRow = new QHBoxLayout;
  openButton_ = new QPushButton(tr("Open…"), this);
  openButton_->setObjectName("OpenDataButton");
  openButton_->setToolTip(tr("A CSV file whose first line names the fields, or a JSON array of objects"));
  fileLabel_ = new QLabel(tr("No data file"), this);
  fileLabel_->setObjectName("DataFileLabel");
  fileLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  fileRow->addWidget(openButton_);
  fileRow->addWidget(fileLabel_, 1);
  layout->addLayout(fileRow);

  model_ = new DataRowsModel(this);
  rowsView_ = new QTableView(this);
  rowsView_->setObjectName("DataRowsView");
  rowsView_->setModel(model_);
  rowsView_->setSelectionBehavior(QAbstractItemView::SelectRows);
  rowsView_->setSelectionMode(QAbstractItemView::SingleSelection);
  rowsView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  rowsView_->verticalHeader()->hide();
  rowsView_->verticalHeader()->setDefaultSectionSize(rowsView_->fontMetrics().lineSpacing() + 6);
  rowsView_->horizontalHeader()->setStretchLastSection(true);
  layout->addWidget(rowsView_, 1);

  status_ = new QLabel(this);
  status_->setObjectName("TemplateDataStatus");
  status_->setWordWrap(true);
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  status_->setText(tr("Open a CSV or JSON file whose fields fill in the project's {field} texts and picture paths."));
  layout->addWidget(status_);

  auto* renderRow = new QHBoxLayout;
  renderButton_ = new QPushButton(tr("Render all…"), this);
  renderButton_->setObjectName("RenderAllButton");
  renderButton_->setToolTip(tr("Writes a bar for each row"));
  renderButton_->setEnabled(false);
  cancelButton_ = new QPushButton(tr("Cancel"), this);
  cancelButton_->setObjectName("CancelRenderButton");
  cancelButton_->setToolTip(tr("Stops after the bars being drawn"));
  cancelButton_->setEnabled(false);
  progress_ = new QProgressBar(this);
  progress_->setObjectName("RenderProgress");
  //: %v bars of %m made so far.
  progress_->setFormat(tr("%v of %m"));
  // A range of 0 to 0 would make the bar show endless activity, so an idle window uses 0 to 1. The
  // text stays hidden until a batch sets the real range.
  progress_->setRange(0, 1);
  progress_->setValue(0);
  progress_->setTextVisible(false);
  renderRow->addWidget(renderButton_);
  renderRow->addWidget(cancelButton_);
  renderRow->addWidget(progress_, 1);
  layout->addLayout(renderRow);
  renderStatus_ = new QLabel(this);
  renderStatus_->setObjectName("RenderStatus");
  renderStatus_->setWordWrap(true);
  renderStatus_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(renderStatus_);
  report_ = new QListWidget(this);
  report_->setObjectName("RenderReport");
  report_->setMaximumHeight(6 * report_->fontMetrics().lineSpacing());
  // A long note wraps rather than hides its end.
  report_->setWordWrap(true);
  report_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  report_->hide();
  layout->addWidget(report_);

  // An empty path makes openDataFile ask with a chooser, as an empty pattern makes renderAll ask
  // with its dialog.
  connect(openButton_, &QPushButton::clicked, this, [this] { openDataFile({}); });
  connect(renderButton_, &QPushButton::clicked, this, [this] { renderAll({}); });
  connect(cancelButton_, &QPushButton::clicked, this, [this] { cancelRendering(); });
  // This must come after setModel, which gives the view a new selection model. The status is
  // written before the signal, so that a listener calling filledProject has the last word on it.
  connect(rowsView_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    ShowSelection();
    emit rowChanged();
  });
}

QSize TemplateDataWindow::sizeHint() const {
  const QFontMetrics metrics = fontMetrics();
  // Narrow enough to go beside the main window on a common screen.
  return QWidget::sizeHint().expandedTo(QSize(46 * metrics.averageCharWidth(), 22 * metrics.lineSpacing()));
}

TemplateDataWindow::~TemplateDataWindow() {
  // The batch posts to this window: it stops, and ends, before the window goes.
  cancel_ = true;
  // Destroying a std::thread that is still joinable ends the program, and the worker uses cancel_
  // and this window until RenderRows returns. Calls it has queued but that have not run are
  // dropped with the window, so Finish may never run here.
  if (worker_.joinable()) worker_.join();
}

void TemplateDataWindow::open() {
  if (!placed_) PlaceBesideMainWindow();
  placed_ = true;
  show();
  raise();
  activateWindow();
}

// Listeners learn of this through the selection model's connection, which emits rowChanged if a
// row was selected.
void TemplateDataWindow::closeEvent(QCloseEvent* event) {
  // Closed, it shows no row: the preview shows the project again. A batch
  // running goes on.
  rowsView_->clearSelection();
  QWidget::closeEvent(event);
}

// Refused during a batch: the batch holds its own reference to the table, but Finish counts its
// bars against table_, which must still be the one being drawn.
bool TemplateDataWindow::openDataFile(const std::string& given) {
  if (rendering()) return false;
  std::string path = given;
  if (path.empty()) {
    UserInteraction::FileRequest request;
    request.title = Utf8(tr("Open template data"));
    // Where the data file opened last lies; the first time, the home folder.
    request.initialName = !settings_.dataFile.empty() ? settings_.dataFile : ToPath(QDir::homePath() + "/");
    //: Caption|patterns|...: only the captions are translated.
    request.filter = Utf8(tr("Data files (*.csv *.json)|*.csv;*.json|All files (*.*)|*.*"));
    path = ui_.chooseOpenFile(request).path;
    if (path.empty()) return false;
  }
  std::error_code ec;
  // The path is made absolute because it is stored and later gives the folder for relative
  // patterns, neither of which may depend on the working directory. With the error code, a failure
  // yields an empty path instead of an exception.
  const std::string absolute = std::filesystem::absolute(path, ec).string();
  // The file is read into a table of its own, so a failure below returns before the shown table,
  // the file name or the settings have changed.
  auto table = std::make_shared<DataTable>(ReadDataFile(absolute));
  if (!table->error.empty()) {
    //: %1 is a file, %2 why it cannot be read, in English.
    status_->setText(tr("%1 cannot be read: %2").arg(FromPath(path), QString::fromStdString(table->error)));
    return false;
  }
  // Clearing comes before the swap because the model's reset would drop the selection without a
  // signal, and listeners would go on showing a row of the old table.
  rowsView_->clearSelection();
  table_ = std::move(table);
  dataFile_ = absolute;
  model_->show(table_);
  rowsView_->resizeColumnsToContents();
  fileLabel_->setText(FromPath(absolute));
  fileLabel_->setToolTip(FromPath(absolute));
  renderButton_->setEnabled(!table_->rows.empty());
  settings_.dataFile = absolute;
  SaveTemplateDataSettings(dataFolder_, settings_);  // a choice that cannot be stored still holds for this run
  // Called again even if clearing the selection did so already: that call still counted the old
  // table's rows, and with nothing selected before there was no call at all.
  ShowSelection();
  return true;
}

// The view allows one selected row at most and shows the model without sorting or filtering, so
// the view's row number is also the index into the table's rows.
std::optional<std::size_t> TemplateDataWindow::selectedRow() const {
  const QModelIndexList rows = rowsView_->selectionModel()->selectedRows();
  if (rows.isEmpty()) return std::nullopt;
  return static_cast<std::size_t>(rows.front().row());
}

// An index past the end counts as no row: with three rows, 2 selects the last and 3 clears the
// selection.
void TemplateDataWindow::selectRow(std::optional<std::size_t> row) {
  if (!row || *row >= table_->rows.size()) {
    rowsView_->clearSelection();
    return;
  }
  rowsView_->selectRow(static_cast<int>(*row));
}

// Besides returning the project, this writes the status text, in the success case too. The row
// index fits table_ because openDataFile clears the selection before it swaps tables.
std::optional<Project> TemplateDataWindow::filledProject(const Project& project) {
  const std::optional<std::size_t> row = selectedRow();
  if (!row) return std::nullopt;
  RowFill fill = FillFromRow(project, *table_, *row);
  const std::size_t line = table_->rows[*row].line;
  if (!fill.project)
    //: %1 is a line of the data file, %2 why its row cannot fill in the project, in English.
    status_->setText(tr("Line %1 cannot fill in the project: %2. The preview shows the project itself.")
                         .arg(line)
                         .arg(QString::fromStdString(fill.fault)));
  else
    status_->setText(tr("The preview shows the bar of line %1. The project keeps its fields; Ctrl+click the row "
                        "to see the project itself.")
                         .arg(line));
  // The project is a member of a local object, which a plain return would copy; the move avoids
  // that. A failed fill passes on its empty optional.
  return std::move(fill.project);
}

void TemplateDataWindow::ShowSelection() {
  if (selectedRow()) return;  // the fill says what the preview shows
  // Before any file is opened the constructor's invitation stays; an opened file without rows does
  // get its "Rows: 0".
  if (table_->rows.empty() && dataFile_.empty()) return;
  //: %1 is the number of rows of the data file.
  status_->setText(tr("Rows: %1. Select one to see its bar in the preview.").arg(table_->rows.size()));
}

// The pattern used last wins over one built from the data. Otherwise /home/me/people.csv with the
// first field "name" gives /home/me/{name}.png, and a first field called "a/b" gives
// /home/me/bar.png, since its slash would be read as a folder.
std::string TemplateDataWindow::DefaultPattern() const {
  if (!settings_.outputPattern.empty()) return settings_.outputPattern;
  const std::string field = table_->fields.empty() ? std::string("name") : table_->fields.front();
  // Braces in a field's name cannot stand in a pattern.
  const bool usable = field.find_first_of("{}/") == std::string::npos;
  return FolderOf(dataFile_) + "/" + (usable ? "{" + field + "}" : std::string("bar")) + ".png";
}

bool TemplateDataWindow::renderAll(const std::string& given) {
  if (rendering() || table_->rows.empty()) return false;
  std::string pattern = given;
  if (pattern.empty()) {
    RenderAllDialog dialog(this, ui_, FromPath(DefaultPattern()));
    if (dialog.exec() != QDialog::Accepted) return false;
    pattern = dialog.pattern();
  }
  // For the data file /home/me/people.csv, bars/{name}.png becomes /home/me/bars/{name}.png. The
  // absolute form is what gets stored and offered next time.
  if (!std::filesystem::path(pattern).is_absolute()) pattern = FolderOf(dataFile_) + "/" + pattern;
  // Checked here as well because a pattern passed in by the caller has not been through the
  // dialog. A refusal leaves the stored pattern and the last report as they were.
  const std::optional<BatchOutput> output = BatchOutputForName(pattern);
  if (!output) {
    renderStatus_->setText(tr("The pattern must end in .png, .jpg, .jpeg, .bmp or .gif."));
    return false;
  }
  settings_.outputPattern = pattern;
  SaveTemplateDataSettings(dataFolder_, settings_);

  // The list and reportRows_ describe the same lines, so they are emptied together.
  report_->clear();
  reportRows_.clear();
  report_->hide();
  reported_ = faulty_ = notes_ = 0;
  runPattern_ = pattern;
  // Reset before the thread starts: a flag left set by a cancelled run would stop this one too.
  cancel_ = false;
  progress_->setRange(0, static_cast<int>(table_->rows.size()));
  progress_->setValue(0);
  progress_->setTextVisible(true);
  renderStatus_->setText(tr("Rendering…"));
  ShowRunning(true);

  BatchSettings settings;
  settings.outputPattern = pattern;
  settings.startFolder = FolderOf(dataFile_);
  settings.output = *output;
  // source_() runs while the captures are made, so on the window's thread, before the worker
  // exists. The worker then owns its project, catalogs and settings and shares the table, leaving
  // cancel_ as the window's state it reads directly.
  worker_ = std::thread([this, table = table_, source = source_(), settings] {
    BatchEvents events;
    events.row = [this](const BatchRowReport& report) {
      // The report is copied into a call queued for the window's thread, so TakeReport can touch
      // widgets and counters without a lock.
      QMetaObject::invokeMethod(this, [this, report] { TakeReport(report); }, Qt::QueuedConnection);
    };
    const BatchResult result = RenderRows(source.project, source.catalogs, *table, settings, events, &cancel_);
    // Queued after the reports and delivered in that order, so Finish sees the complete note count
    // and list.
    QMetaObject::invokeMethod(this, [this, result] { Finish(result); }, Qt::QueuedConnection);
  });
  return true;
}

// Only raises the flag and returns without waiting. The batch still counts as running until
// Finish, and the disabled button shows that the request was taken.
void TemplateDataWindow::cancelRendering() {
  if (!rendering()) return;
  cancel_ = true;
  cancelButton_->setEnabled(false);
  renderStatus_->setText(tr("Stopping after the bars being drawn…"));
}

QStringList TemplateDataWindow::reportLines() const {
  QStringList lines;
  for (int i = 0; i < report_->count(); ++i) lines << report_->item(i)->text();
  return lines;
}

void TemplateDataWindow::TakeReport(const BatchRowReport& report) {
  ++reported_;
  progress_->setValue(static_cast<int>(reported_));
  // The row's fault or its notes, among the other rows' in the order of the rows.
  std::vector<QListWidgetItem*> items;
  if (!report.fault.empty()) {
    ++faulty_;
    items.push_back(new QListWidgetItem(Caption(report)));
    items.back()->setForeground(QColor(0xc0, 0x1c, 0x1c));
  }
  for (const std::string& note : report.notes)
    //: %1 is a line of the data file, %2 what had to give to draw its bar, in English.
    items.push_back(new QListWidgetItem(tr("Line %1: note: %2").arg(report.line).arg(QString::fromStdString(note))));
  notes_ += report.notes.size();
  if (items.empty()) return;
  const auto at = std::upper_bound(reportRows_.begin(), reportRows_.end(), report.row);
  int position = static_cast<int>(at - reportRows_.begin());
  // The insertion invalidates the iterator, which is why the position was worked out first. One
  // entry is added per list line to keep the two in step.
  reportRows_.insert(at, items.size(), report.row);
  for (QListWidgetItem* item : items) report_->insertItem(position++, item);
  report_->show();
}

void TemplateDataWindow::Finish(const BatchResult& result) {
  // The worker queues this call as its last act, so the join hardly waits. It also makes
  // rendering() false, so a listener to renderingFinished can start the next batch.
  if (worker_.joinable()) worker_.join();
  ShowRunning(false);
  // Fields in the folder part are shown unfilled: /home/me/{team}/{name}.png is reported as
  // /home/me/{team}.
  const QString folder = FromPath(FolderOf(runPattern_));
  // The first case that fits decides the text: a cancelled run with faulty rows reads as
  // cancelled, and notes are mentioned only when no row failed.
  if (result.stop != BatchStop::None) {
    //: %1 says why, in English.
    renderStatus_->setText(tr("Nothing was written: %1.").arg(QString::fromStdString(result.message)));
  } else if (result.cancelled) {
    //: %1 and %2 are numbers of bars, %3 a folder.
    renderStatus_->setText(tr("Cancelled: %1 of %2 bars written to %3.")
                               .arg(result.written)
                               .arg(table_->rows.size())
                               .arg(folder));
  } else if (result.faulty > 0) {
    //: %1 is a folder, %2 a number of bars, %3 a number of rows.
    renderStatus_->setText(
        tr("Bars written to %1: %2. Rows that failed: %3.").arg(folder).arg(result.written).arg(result.faulty));
  } else if (notes_ > 0) {
    //: %1 is a folder, %2 a number of bars.
    renderStatus_->setText(tr("Bars written to %1: %2, with the notes below.").arg(folder).arg(result.written));
  } else {
    //: %1 is a folder, %2 a number of bars.
    renderStatus_->setText(tr("Bars written to %1: %2.").arg(folder).arg(result.written));
  }
  emit renderingFinished();
}

void TemplateDataWindow::ShowRunning(bool running) {
  openButton_->setEnabled(!running);
  // A table without rows keeps Render off after a batch too, the same rule as in openDataFile.
  renderButton_->setEnabled(!running && !table_->rows.empty());
  cancelButton_->setEnabled(running);
}

void TemplateDataWindow::PlaceBesideMainWindow() {
  // To the right of the main window, where the export window goes too: the
  // text style window, used beside this one, goes to its left.
  PlaceToolWindowBesideMain(*this, Side::Right, kGap);
}

}  // namespace tsw
