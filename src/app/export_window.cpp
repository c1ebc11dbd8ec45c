/*
 * Shows how many bytes the userbar takes in each export format, marks each size against a forum
 * limit and offers the files for saving and copying. Opening the window, or a pause after a
 * change, leads to StartFiles, which takes a snapshot of the project and hands it to a single
 * worker. The worker encodes one kind after another and posts each file to TakeFile, which stores
 * it and updates its row. A generation number ties files to their snapshot, so late ones from an
 * older snapshot are dropped. The widgets and rows belong to the window's thread; the actual
 * saving, copying and fitting is left to the receivers of the signals.
 */
#include "app/export_window.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include "app/magnifier_window.h"
#include "storage/export_jpeg_quality.h"
#include "ui/window_placement.h"

namespace tsw {
namespace {

constexpr int kGap = 8;
// Edits come in bursts (a drag, a slider): the files are made once the
// burst pauses this long.
constexpr int kSettleMs = 30;

QString KindCaption(ExportKind kind) {
  switch (kind) {
    case ExportKind::Png: return ExportWindow::tr("PNG");
    case ExportKind::Jpeg: return ExportWindow::tr("JPEG");
    case ExportKind::Bmp: return ExportWindow::tr("BMP");
    case ExportKind::SmallPng: return ExportWindow::tr("Smallest PNG");
    case ExportKind::Gif: return ExportWindow::tr("Animated GIF");
    case ExportKind::Apng: return ExportWindow::tr("Animated PNG");
  }
  return {};
}

// The texts spell out the sizes themselves, so a limit whose value changes needs its caption
// changed as well.
QString LimitCaption(ForumLimit limit) {
  switch (limit) {
    case ForumLimit::TenKilobytes: return ExportWindow::tr("10 KB a bar (a large forum: 35 KB in all)");
    case ForumLimit::VBulletinDefault: return ExportWindow::tr("20,000 bytes, 500 x 100 (vBulletin's default)");
    case ForumLimit::TwentyFiveKilobytes: return ExportWindow::tr("25 KB a bar (a common setting)");
    case ForumLimit::FiftyKilobytes: return ExportWindow::tr("50 KB a bar (many smaller forums)");
    case ForumLimit::Custom: return ExportWindow::tr("A limit of my own");
  }
  return {};
}

}  // namespace

// The budget and the quality are loaded from the member dataFolder_, since the parameter has been
// moved from by then. Members are initialised in the order of their declaration, so dataFolder_
// must be declared before both.
ExportWindow::ExportWindow(QWidget* mainWindow, std::function<ExportSource()> source, std::string dataFolder)
    : QWidget(mainWindow, Qt::Tool),
      source_(std::move(source)),
      dataFolder_(std::move(dataFolder)),
      budget_(LoadExportBudget(dataFolder_)),
      jpegQuality_(LoadExportJpegQuality(dataFolder_)) {
  setObjectName("ExportWindow");
  setWindowTitle(tr("Export"));
  // With one thread, a new run waits behind the old one, which gives up before its next file, so
  // two runs never encode side by side.
  pool_.setMaxThreadCount(1);
  auto* layout = new QVBoxLayout(this);

  // The limit of one's own goes on a line of its own under the limits, so
  // that choosing it never widens the window past the screen's edge.
  choices_ = new QFormLayout;
  budgetCombo_ = new QComboBox(this);
  budgetCombo_->setObjectName("BudgetCombo");
  // The position in the list doubles as the ForumLimit value, here and in OnBudget, so
  // kForumLimits has to keep the enumeration's order.
  for (const ForumLimit limit : kForumLimits) budgetCombo_->addItem(LimitCaption(limit));
  budgetCombo_->setCurrentIndex(static_cast<int>(budget_.limit));
  choices_->addRow(tr("Forum limit:"), budgetCombo_);
  customSpin_ = new QSpinBox(this);
  customSpin_->setObjectName("CustomBudgetSpin");
  customSpin_->setRange(static_cast<int>(kMinCustomBudget), static_cast<int>(kMaxCustomBudget));
  customSpin_->setSuffix(tr(" bytes"));
  customSpin_->setValue(static_cast<int>(budget_.customBytes));
  customSpin_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  choices_->addRow(QString(), customSpin_);
  qualitySpin_ = new QSpinBox(this);
  qualitySpin_->setObjectName("JpegQualitySpin");
  qualitySpin_->setRange(kMinJpegQuality, kMaxJpegQuality);
  qualitySpin_->setValue(jpegQuality_);
  qualitySpin_->setToolTip(tr("From 1, the smallest file, to 100, the best picture"));
  qualitySpin_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  choices_->addRow(tr("JPEG quality:"), qualitySpin_);
  layout->addLayout(choices_);

  auto* grid = new QGridLayout;
  int line = 0;
  for (const ExportKind kind : kExportKinds) {
    Row& row = RowOf(kind);
    // The object names end in the kind's number, so reordering ExportKind changes the names by
    // which the widgets are found.
    const QString name = QString::number(static_cast<int>(kind));
    row.size = new QLabel(this);
    row.size->setObjectName("ExportSize" + name);
    row.size->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row.mark = new QLabel(this);
    row.mark->setObjectName("ExportMark" + name);
    row.save = new QPushButton(tr("Save…"), this);
    row.save->setObjectName("ExportSave" + name);
    row.copy = new QPushButton(tr("Copy"), this);
    row.copy->setObjectName("ExportCopy" + name);
    // As narrow as their words: the window goes beside the main one.
    for (QPushButton* button : {row.save, row.copy})
      button->setMaximumWidth(button->fontMetrics().horizontalAdvance(button->text()) + 24);
    grid->addWidget(row.size, line, 0);
    grid->addWidget(row.mark, line, 1);
    grid->addWidget(row.save, line, 2);
    grid->addWidget(row.copy, line, 3);
    ++line;
    connect(row.save, &QPushButton::clicked, this, [this, kind] {
      // The bytes are fetched at the click, so the newest file goes out; while it is still being
      // made there is none and the click does nothing.
      if (const auto bytes = file(kind)) emit saveClicked(kind, *bytes);
    });
    connect(row.copy, &QPushButton::clicked, this, [this, kind] {
      if (const auto bytes = file(kind)) emit copyClicked(kind, *bytes);
    });
  }
  grid->setColumnStretch(0, 1);
  layout->addLayout(grid);

  fitButton_ = new QPushButton(tr("Fit the animated GIF under the limit"), this);
  fitButton_->setObjectName("FitButton");
  fitButton_->setToolTip(tr("Fewer colours first, then fewer frames; text and border colours stay as they are"));
  layout->addWidget(fitButton_);
  connect(fitButton_, &QPushButton::clicked, this, [this] { emit fitClicked(budget_.bytes()); });

  // Connected after the starting values are set, because a spin box also sends valueChanged for
  // setValue and would store the settings just loaded. The combo box sends activated for the
  // user's choices alone.
  connect(budgetCombo_, &QComboBox::activated, this, [this] { OnBudget(); });
  connect(customSpin_, &QSpinBox::valueChanged, this, [this] { OnBudget(); });
  connect(qualitySpin_, &QSpinBox::valueChanged, this, [this] { OnJpegQuality(); });
  settle_ = new QTimer(this);
  settle_->setSingleShot(true);
  settle_->setInterval(kSettleMs);
  connect(settle_, &QTimer::timeout, this, [this] { StartFiles(); });
  choices_->setRowVisible(customSpin_, budget_.limit == ForumLimit::Custom);
  // Gives the rows their first texts; nothing is encoded until the window is opened.
  for (const ExportKind kind : kExportKinds) ShowRow(kind);
}

ExportWindow::~ExportWindow() {
  // The worker posts to this window: it finishes before the window goes.
  latest_ = -1;
  // The -1 matches no generation, so the worker stops before its next file, but the file under way
  // is still finished and this waits for it. Calls already posted to the window are discarded by
  // Qt along with it.
  pool_.waitForDone();
}

void ExportWindow::open() {
  // Done for the first opening alone, so a place the user moved the window to is kept afterwards.
  if (!placed_) PlaceBesideMainWindow();
  placed_ = true;
  show();
  raise();
  // Changes made while the window was hidden were not followed, so the files are made anew at each
  // opening.
  StartFiles();
}

void ExportWindow::projectChanged() {
  // Starting a running timer begins its wait again: changes at 0, 20 and 40 ms lead to one run at
  // about 70 ms.
  if (isVisible()) settle_->start();
}

// None while the file is being made; an empty array when encoding gave nothing.
std::optional<QByteArray> ExportWindow::file(ExportKind kind) const { return rows_[static_cast<std::size_t>(kind)].bytes; }

// A file that could not be made counts as settled, since its row holds an empty array. The
// animated kinds are not waited for when the userbar is still.
bool ExportWindow::settled() const {
  if (settle_->isActive()) return false;
  for (const ExportKind kind : kExportKinds)
    if ((!IsAnimation(kind) || animated_) && !rows_[static_cast<std::size_t>(kind)].bytes) return false;
  return true;
}

void ExportWindow::StartFiles() {
  // A wait still running would only make the same files a second time.
  settle_->stop();
  // The project is read here, on the window's thread. The quality is filled in before the snapshot
  // becomes const, after which the worker and latestSource_ can share it without a lock.
  auto fresh = std::make_shared<ExportSource>(source_());
  fresh->jpegQuality = jpegQuality_;
  std::shared_ptr<const ExportSource> source = std::move(fresh);
  latestSource_ = source;
  animated_ = !source->frames.empty();
  const int generation = ++generation_;
  // The worker compares its own number with latest_ to see that it is outdated, while generation_
  // serves the window's thread.
  latest_ = generation;
  // Emptied before the rows are shown, so that no size or button of the previous state stays
  // usable during the new run.
  for (Row& row : rows_) row.bytes.reset();
  for (const ExportKind kind : kExportKinds) ShowRow(kind);
  // The quick files first, the smallest PNG, which takes longest, last.
  pool_.start([this, source, generation] {
    for (const ExportKind kind : {ExportKind::Png, ExportKind::Jpeg, ExportKind::Bmp, ExportKind::Gif,
                                  ExportKind::Apng, ExportKind::SmallPng}) {
      // Looked at between files: when run 4 starts during run 3, run 3 finishes the file in hand
      // and then returns.
      if (latest_ != generation) return;  // a newer change is on its way
      if (IsAnimation(kind) && source->frames.empty()) continue;
      const std::vector<std::uint8_t> made = EncodeExport(kind, *source);
      QByteArray bytes(reinterpret_cast<const char*>(made.data()), static_cast<qsizetype>(made.size()));
      const int quality = source->jpegQuality;
      // Queued onto the window's thread, because widgets must not be touched from the worker. The
      // quality travels along so that TakeFile can recognise an outdated JPEG.
      QMetaObject::invokeMethod(
          this, [this, generation, kind, bytes, quality] { TakeFile(generation, kind, bytes, quality); },
          Qt::QueuedConnection);
    }
  });
}

void ExportWindow::TakeFile(int generation, ExportKind kind, QByteArray bytes, int jpegQuality) {
  // Needed besides the worker's own check: a file may already have been posted when a newer run
  // began.
  if (generation != generation_) return;
  // Made before the quality changed: the JPEG at the new one is there already.
  if (kind == ExportKind::Jpeg && jpegQuality != jpegQuality_) return;
  RowOf(kind).bytes = std::move(bytes);
  ShowRow(kind);
}

void ExportWindow::ShowRow(ExportKind kind) {
  Row& row = RowOf(kind);
  const bool shown = !IsAnimation(kind) || animated_;
  for (QWidget* w : {static_cast<QWidget*>(row.size), static_cast<QWidget*>(row.mark),
                     static_cast<QWidget*>(row.save), static_cast<QWidget*>(row.copy)})
    w->setVisible(shown);
  // A row has three states: no value while computing, an empty array when the file cannot be made,
  // and bytes that can be saved or copied.
  const bool known = row.bytes.has_value() && !row.bytes->isEmpty();
  row.save->setEnabled(known);
  row.copy->setEnabled(known);
  if (!row.bytes) {
    //: %1 is a file format.
    row.size->setText(tr("%1: computing…").arg(KindCaption(kind)));
    row.mark->clear();
  } else if (!known) {
    row.size->setText(tr("%1: cannot be made").arg(KindCaption(kind)));
    row.mark->clear();
  } else {
    const auto size = static_cast<std::size_t>(row.bytes->size());
    //: %1 is a file format, %2 a number of bytes.
    row.size->setText(tr("%1: %2 bytes").arg(KindCaption(kind)).arg(row.bytes->size()));
    // The limit itself is allowed: a file of exactly 20,000 bytes is within a budget of 20,000,
    // and one of 20,001 is over.
    const bool within = size <= budget_.bytes();
    row.mark->setText(within ? tr("within") : tr("over"));
    row.mark->setToolTip(within ? tr("Within the forum limit") : tr("Over the forum limit"));
    row.mark->setStyleSheet(within ? "color: #1a7f1a;" : "color: #c01c1c; font-weight: bold;");
  }
  if (kind == ExportKind::Gif) fitButton_->setVisible(animated_);
}

void ExportWindow::OnBudget() {
  // An index of -1, which a combo box gives when nothing is chosen, becomes 0. The upper bound 4
  // is the last of the five limits and has to grow with the list.
  budget_.limit = static_cast<ForumLimit>(std::clamp(budgetCombo_->currentIndex(), 0, 4));
  budget_.customBytes = static_cast<std::size_t>(customSpin_->value());
  const bool custom = budget_.limit == ForumLimit::Custom;
  // Asks whether the row would show if the window did, so the answer also holds while the window
  // is hidden. The height is adjusted only when the row comes or goes.
  if (customSpin_->isVisibleTo(this) != custom) {
    choices_->setRowVisible(customSpin_, custom);
    // As tall as its lines, as wide as it was.
    layout()->activate();
    // The layout was activated just before so that the size hint already counts the row that came
    // or went.
    resize(width(), sizeHint().height());
  }
  SaveExportBudget(dataFolder_, budget_);  // a choice that cannot be stored still holds for this run
  // A new limit changes the marks but not the files, so nothing is encoded again.
  for (const ExportKind kind : kExportKinds) ShowRow(kind);
}

void ExportWindow::OnJpegQuality() {
  jpegQuality_ = qualitySpin_->value();
  SaveExportJpegQuality(dataFolder_, jpegQuality_);  // a choice that cannot be stored still holds for this run
  // Before the first run there is no snapshot to encode; StartFiles will pick up the new quality.
  if (!latestSource_) return;
  // A JPEG of the bar takes well under a millisecond: made here at once, it
  // follows every step of the arrows without waiting behind the other files.
  ExportSource jpeg;
  // The still picture and the quality are all that is handed over; the animation's frames are not
  // copied for a JPEG.
  jpeg.userbar = latestSource_->userbar;
  jpeg.jpegQuality = jpegQuality_;
  const std::vector<std::uint8_t> made = EncodeExport(ExportKind::Jpeg, jpeg);
  // Stored without a new generation, so the other files under way stay valid. If the quality goes
  // from 90 to 80 during a run, this JPEG at 80 stays and the worker's one at 90 is dropped in
  // TakeFile.
  RowOf(ExportKind::Jpeg).bytes =
      QByteArray(reinterpret_cast<const char*>(made.data()), static_cast<qsizetype>(made.size()));
  ShowRow(ExportKind::Jpeg);
}

void ExportWindow::PlaceBesideMainWindow() {
  // To the right of the main window (the magnifier goes below).
  PlaceToolWindowBesideMain(*this, Side::Right, kGap);
}

}  // namespace tsw
