#pragma once

#include <QByteArray>
#include <QThreadPool>
#include <QWidget>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

#include "render/export_files.h"
#include "storage/export_budget.h"

class QComboBox;
class QFormLayout;
class QLabel;
class QPushButton;
class QSpinBox;
class QTimer;

namespace tsw {

// A tool window beside the main window: the exact size of every file the
// userbar can be saved as, each marked within or over the forum budget the
// user chose, with Save and Copy for that very file, and Fit for an
// animation that is over. The JPEG is made at the quality the user chose. The files are made on a thread of their own from
// the rendered frames, so the editor never waits for them.
class ExportWindow : public QWidget {
  Q_OBJECT

 public:
  // `source` renders what the files are made of, on the window's thread;
  // `dataFolder` is where the budget and the JPEG quality are remembered.
  ExportWindow(QWidget* mainWindow, std::function<ExportSource()> source, std::string dataFolder);
  ~ExportWindow() override;

  // Shows the window; the first time, beside the main window.
  void open();
  // The project changed: the sizes follow shortly.
  void projectChanged();

  const ExportBudget& budget() const { return budget_; }
  // The quality the JPEG line is made at, 1 .. 100.
  int jpegQuality() const { return jpegQuality_; }
  // The file of that kind made from the last rendered project, once known.
  std::optional<QByteArray> file(ExportKind kind) const;
  // Whether every shown size is known for the latest change.
  bool settled() const;

 signals:
  void saveClicked(ExportKind kind, QByteArray bytes);
  void copyClicked(ExportKind kind, QByteArray bytes);
  void fitClicked(std::size_t budgetBytes);

 private:
  struct Row {
    QLabel* size = nullptr;
    QLabel* mark = nullptr;
    QPushButton* save = nullptr;
    QPushButton* copy = nullptr;
    std::optional<QByteArray> bytes;  // for the latest change
  };

  void StartFiles();
  // `jpegQuality` is the one a JPEG was made at.
  void TakeFile(int generation, ExportKind kind, QByteArray bytes, int jpegQuality);
  void ShowRow(ExportKind kind);
  void OnBudget();
  void OnJpegQuality();
  void PlaceBesideMainWindow();
  Row& RowOf(ExportKind kind) { return rows_[static_cast<std::size_t>(kind)]; }

  std::function<ExportSource()> source_;
  std::string dataFolder_;
  ExportBudget budget_;
  int jpegQuality_;
  // What the latest files are made of: the JPEG is made again from it when
  // only the quality changes.
  std::shared_ptr<const ExportSource> latestSource_;
  bool animated_ = false;
  std::array<Row, kExportKinds.size()> rows_;
  QComboBox* budgetCombo_ = nullptr;
  QFormLayout* choices_ = nullptr;  // the limit and the JPEG quality
  QSpinBox* customSpin_ = nullptr;
  QSpinBox* qualitySpin_ = nullptr;
  QPushButton* fitButton_ = nullptr;
  QTimer* settle_ = nullptr;
  bool placed_ = false;
  int generation_ = 0;                // the latest change, on the window's thread
  std::atomic<int> latest_{0};        // the same, for the worker to give up stale work
  QThreadPool pool_;
};

}  // namespace tsw
