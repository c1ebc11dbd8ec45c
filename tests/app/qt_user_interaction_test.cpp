// The real dialogs behind the interaction service: what they show and what
// they hand back, answered the way a user would.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <functional>

#include "core/scratch_folder.h"
#include "dialogs/text_layer_dialog.h"
#include "scripted_interaction.h"
#include "ui/qt_user_interaction.h"

namespace tsw::test {
namespace {

// Exercises the Qt side of the interaction service with real dialogs instead of scripted answers.
// A dialog call blocks inside its own event loop, so a test first arms WhenShown with a callback
// and then makes the call. The callback runs while the dialog is up: it copies what is shown into
// locals of the test and closes the dialog by accepting, rejecting or clicking. The call then
// returns, and the test checks both the copied values and the returned choice. Two tests need no
// dialog, because they check the filter conversion and the start path directly.
constexpr const char* kProjectFilter = "TSW project (*.tsw)|*.tsw|All files (*.*)|*.*";
constexpr const char* kExportFilter = "PNG file (*.png)|*.png|JPG file (*.jpg)|*.jpg|BMP file (*.bmp)|*.bmp";
constexpr const char* kImageFilter = "Image files (*.bmp,*.png,*.jpg)|*.bmp;*.png;*.jpg|All files (*.*)|*.*";

// Hands the next modal dialog of type `Dialog` (other than `already`, one
// open before) to `answer` once it is up.
template <typename Dialog>
void WhenShown(std::function<void(Dialog*)> answer, const QWidget* already = nullptr) {
  // The timer lives on the heap because this function returns before the dialog exists. It goes on
  // polling until a match, so arm it right before the call that opens the dialog; a leftover poll
  // would answer a later dialog of the same type.
  auto* poll = new QTimer;
  poll->setInterval(5);
  QObject::connect(poll, &QTimer::timeout, [poll, answer, already] {
    // qobject_cast gives null for a modal widget of another type, so the poll just waits for the
    // next tick.
    if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        dialog && dialog != already && dialog->isVisible()) {
      // Stopped before answering, so an event loop run by the answer cannot fire the poll a second
      // time. deleteLater is needed because this code runs inside the timer's own signal, and
      // deleting it here would destroy the running lambda too.
      poll->stop();
      poll->deleteLater();
      answer(dialog);
    }
  });
  // The ticks arrive once an event loop runs, which is the one the dialog starts.
  poll->start();
}

TEST(QtUserInteraction, NameFiltersKeepTheDescriptionsAndTakeTheirPatterns) {
  // The string alternates caption and pattern, split at "|". The parenthesis of the caption gives
  // way to the real pattern, and "*.*" turns into "*" because as a wildcard "*.*" would miss names
  // without a dot.
  EXPECT_EQ(QtNameFilters(kProjectFilter), QStringList({"TSW project (*.tsw)", "All files (*)"}));
  EXPECT_EQ(QtNameFilters(kExportFilter), QStringList({"PNG file (*.png)", "JPG file (*.jpg)", "BMP file (*.bmp)"}));
  // Semicolons become the spaces Qt separates patterns with. "Raw" has no parenthesis of its own
  // and gets one from its pattern.
  EXPECT_EQ(QtNameFilters("Pictures (*.png;*.jpg)|*.png;*.jpg|Raw|*.raw"),
            QStringList({"Pictures (*.png *.jpg)", "Raw (*.raw)"}));
}

TEST(QtUserInteraction, MessagesShowTitleTextAndIconWithOneButton) {
  struct Case {
    UserInteraction::Icon icon;
    QMessageBox::Icon shown;
  };
  const Case cases[] = {{UserInteraction::Icon::Information, QMessageBox::Information},
                        {UserInteraction::Icon::Warning, QMessageBox::Warning},
                        {UserInteraction::Icon::Error, QMessageBox::Critical}};
  for (const Case& c : cases) {
    QString title, text;
    // NoIcon and zero buttons match none of the expected values, so a callback that did not run
    // makes the checks fail.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    // Capturing by reference works because showMessage does not return until the box is closed,
    // while these locals still exist.
    WhenShown<QMessageBox>([&](QMessageBox* box) {
      title = box->windowTitle();
      text = box->text();
      icon = box->icon();
      buttons = static_cast<int>(box->buttons().size());
      box->button(QMessageBox::Ok)->click();
    });
    QtUserInteraction().showMessage("OK", "The image was saved successfully.", c.icon);
    EXPECT_EQ(title, "OK");
    EXPECT_EQ(text, "The image was saved successfully.");
    EXPECT_EQ(icon, c.shown);
    EXPECT_EQ(buttons, 1);
  }
}

TEST(QtUserInteraction, QuestionsAnswerYesOrNo) {
  for (const QMessageBox::StandardButton pressed : {QMessageBox::Yes, QMessageBox::No}) {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool yesIsDefault = false;
    WhenShown<QMessageBox>([&](QMessageBox* box) {
      title = box->windowTitle();
      text = box->text();
      icon = box->icon();
      // Compares the button pointers: Yes has to be the one that Enter presses.
      yesIsDefault = box->defaultButton() == box->button(QMessageBox::Yes);
      box->button(pressed)->click();
    });
    const bool answer = QtUserInteraction().askYesNo("Please confirm", "Are you sure you want to quit Tandrel Stripewright?");
    // One pass clicks Yes and expects true, the other clicks No and expects false.
    EXPECT_EQ(answer, pressed == QMessageBox::Yes);
    EXPECT_EQ(title, "Please confirm");
    EXPECT_EQ(text, "Are you sure you want to quit Tandrel Stripewright?");
    EXPECT_EQ(icon, QMessageBox::Question);
    EXPECT_TRUE(yesIsDefault);
  }
}

TEST(QtUserInteraction, TheSaveChooserReportsTheFilterTheUserPicked) {
  ScratchFolder folder;
  QString title, preselected;
  QStringList filters;
  WhenShown<QFileDialog>([&](QFileDialog* dialog) {
    title = dialog->windowTitle();
    filters = dialog->nameFilters();
    preselected = dialog->selectedNameFilter();
    // Moves away from the preselected first filter, so the index returned must come from the
    // dialog and not from the request.
    dialog->selectNameFilter("BMP file (*.bmp)");
    dialog->selectFile(QString::fromStdString(folder / "bar.png"));
    // QFileDialog declares accept as protected, while QDialog has it public. The cast makes the
    // call compile, and virtual dispatch still runs the file dialog's own version.
    static_cast<QDialog*>(dialog)->accept();  // the Save button
  });
  const auto choice = QtUserInteraction().chooseSaveFile({"Please choose where to save the file", "", kExportFilter, 0});
  EXPECT_EQ(title, "Please choose where to save the file");
  EXPECT_EQ(filters, QStringList({"PNG file (*.png)", "JPG file (*.jpg)", "BMP file (*.bmp)"}));
  EXPECT_EQ(preselected, "PNG file (*.png)");
  EXPECT_EQ(choice.path, folder / "bar.png");  // the name as typed: the command adds the extension
  // The index counts from zero in the order of the filter string: PNG 0, JPG 1, BMP 2.
  EXPECT_EQ(choice.filterIndex, 2);
}

TEST(QtUserInteraction, TheOpenChooserReturnsTheFileOrNothingWhenCancelled) {
  ScratchFolder folder;
  const std::string existing = folder / "night.tsw";
  // The file has to exist, since a dialog in ExistingFile mode does not accept a missing name.
  WriteFileBytes(existing, "x");
  for (const bool accept : {true, false}) {
    // Starts as a mode other than the expected one, so the check below depends on what the dialog
    // reported.
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    WhenShown<QFileDialog>([&](QFileDialog* dialog) {
      mode = dialog->fileMode();
      dialog->selectFile(QString::fromStdString(existing));
      if (accept)
        static_cast<QDialog*>(dialog)->accept();  // the Open button
      else
        dialog->reject();
    });
    const auto choice = QtUserInteraction().chooseOpenFile({"Open project", "", kProjectFilter, 0});
    EXPECT_EQ(mode, QFileDialog::ExistingFile);
    // A cancelled chooser is recognised by its empty path, even though a file was selected before
    // the reject.
    EXPECT_EQ(choice.path, accept ? existing : "");
  }
}

TEST(QtUserInteraction, TheColourChooserStartsAtTheColourAndRemembersIt) {
  const RgbColor start = MakeRgb(10, 20, 30);
  for (const bool accept : {true, false}) {
    QColor shown;
    WhenShown<QColorDialog>([&](QColorDialog* dialog) {
      shown = dialog->currentColor();
      // The colour is changed in both passes, so the cancelled one shows that the change is
      // dropped.
      dialog->setCurrentColor(QColor(200, 100, 50));
      if (accept)
        dialog->accept();
      else
        dialog->reject();
    });
    const auto chosen = QtUserInteraction().chooseColor(start);
    EXPECT_EQ(shown, QColor(10, 20, 30));
    // The custom colours are static to QColorDialog and outlast the dialog. Slot 0 holds the start
    // colour in both passes, not the colour picked.
    EXPECT_EQ(QColorDialog::customColor(0), QColor(10, 20, 30));
    // A cancel is an empty optional, which no colour value can be mistaken for, black included.
    EXPECT_EQ(chosen, accept ? std::optional<RgbColor>(MakeRgb(200, 100, 50)) : std::nullopt);
  }
}

// Qt shows the captions it filters by ("Image files (*.bmp *.png *.jpg)");
// the user reads them as written, and the files are still filtered.
TEST(QtUserInteraction, TheFileChooserShowsTheCaptionsAsWrittenAndFiltersByThePatterns) {
  ScratchFolder folder;
  // "d.txt" matches none of the image patterns, so it can stand for a file reached through the
  // second filter.
  for (const char* name : {"a.bmp", "b.png", "c.jpg", "d.txt"}) WriteFileBytes(folder / name, "x");
  QStringList captions, imagePatterns, allPatterns;
  QString preselected;
  WhenShown<QFileDialog>([&](QFileDialog* dialog) {
    // These are children Qt creates when it draws the dialog itself; "fileTypeCombo" is Qt's own
    // object name for the filter list. The combo holds what the user reads, the model holds what
    // is really filtered.
    const auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
    const auto* files = dialog->findChild<QFileSystemModel*>();
    ASSERT_TRUE(types && files);
    for (int i = 0; i < types->count(); ++i) captions << types->itemText(i);
    preselected = types->currentText();
    imagePatterns = files->nameFilters();
    // The filter is selected by its caption as written, not by the "All files (*)" form. The
    // model's patterns are read before and after to show that the switch takes effect.
    dialog->selectNameFilter("All files (*.*)");
    allPatterns = files->nameFilters();
    dialog->selectFile(QString::fromStdString(folder / "d.txt"));
    static_cast<QDialog*>(dialog)->accept();
  });
  const auto choice = QtUserInteraction().chooseOpenFile({"Open image file", "", kImageFilter, 0});
  EXPECT_EQ(captions, QStringList({"Image files (*.bmp,*.png,*.jpg)", "All files (*.*)"}));
  EXPECT_EQ(preselected, "Image files (*.bmp,*.png,*.jpg)");
  EXPECT_EQ(imagePatterns, QStringList({"*.bmp", "*.png", "*.jpg"}));
  EXPECT_EQ(allPatterns, QStringList({"*"}));
  EXPECT_EQ(choice.path, folder / "d.txt");
  // Index 1 is the second caption and pattern pair of kImageFilter, although the request started
  // at 0.
  EXPECT_EQ(choice.filterIndex, 1);
}

TEST(QtUserInteraction, TheFontChooserOffersNoEffects) {
  for (const bool accept : {true, false}) {
    QStringList effects;
    QFont shown;
    WhenShown<QFontDialog>([&](QFontDialog* dialog) {
      // Hidden check boxes are still children and would be found here, so visibility relative to
      // the dialog decides what counts as offered.
      for (const QCheckBox* box : dialog->findChildren<QCheckBox*>())
        if (box->isVisibleTo(dialog)) effects << box->text();
      shown = dialog->currentFont();
      QFont chosen("DejaVu Serif");
      chosen.setPointSize(14);
      chosen.setBold(true);
      dialog->setCurrentFont(chosen);
      if (accept)
        dialog->accept();
      else
        dialog->reject();
    });
    const auto choice = QtUserInteraction().chooseFont({"DejaVu Sans", 10, false, true});
    EXPECT_TRUE(effects.isEmpty()) << effects.join(", ").toStdString();
    EXPECT_EQ(shown.family(), "DejaVu Sans");
    EXPECT_TRUE(shown.italic());
    // Stops the test before the optional is read below if it does not match the way the dialog was
    // closed.
    ASSERT_EQ(choice.has_value(), accept);
    if (accept) {
      EXPECT_EQ(choice->face, "DejaVu Serif");
      // Sizes are handed back in tenths of a point: 14 points give 140.
      EXPECT_EQ(choice->tenthsOfPoint, 140);
      EXPECT_EQ(choice->weight, 700);
    }
  }
}

// Raised from a layer dialog, a message or chooser belongs to that dialog:
// parented to the disabled main window it would hide the dialog.
TEST(QtUserInteraction, MessagesAndChoosersBelongToTheWindowInUse) {
  QWidget mainWindow;
  mainWindow.show();
  QtUserInteraction ui(&mainWindow);
  // Serves the layer dialog alone. The raisers below go through the real `ui`, whose results are
  // ignored because the callback rejects what they open.
  ScriptedInteraction dialogUi;
  TextLayerDialog layerDialog(&mainWindow, dialogUi, nullptr, 96);
  const std::pair<const char*, std::function<void()>> raisers[] = {
      {"message", [&] { ui.showMessage("Information", "Please choose an image file!", UserInteraction::Icon::Error); }},
      {"question", [&] { ui.askYesNo("Please confirm", "Sure?"); }},
      {"colour", [&] { ui.chooseColor(0); }},
      {"file", [&] { ui.chooseOpenFile({"Open image file", "", kImageFilter, 0}); }},
      {"font", [&] { ui.chooseFont({"DejaVu Sans", 8, false, false}); }},
  };
  for (const bool dialogOpen : {true, false}) {
    // Recreates by hand the state while a layer dialog is up: main window disabled, dialog
    // visible. The second pass reverses both and expects the main window as the parent.
    mainWindow.setEnabled(!dialogOpen);
    layerDialog.setVisible(dialogOpen);
    QWidget* const expected = dialogOpen ? static_cast<QWidget*>(&layerDialog) : &mainWindow;
    for (const auto& [name, raise] : raisers) {
      QWidget* owner = nullptr;
      // QDialog is the common base of the five dialogs raised here, so one callback serves them.
      // With so wide a type the layer dialog has to be passed as `already`, or the poll could take
      // it for the new one.
      WhenShown<QDialog>(
          [&](QDialog* dialog) {
            owner = dialog->parentWidget();
            dialog->reject();
          },
          &layerDialog);
      raise();
      EXPECT_EQ(owner, expected) << name << (dialogOpen ? " over the layer dialog" : "");
    }
  }
}

// The real chooser: the first export starts in the pictures folder, the
// folder the user picks is where the next run's export starts, and the
// project chooser keeps to its own folder.
TEST(QtUserInteraction, TheRealChooserStartsWhereTheLastOfItsKindEnded) {
  ScratchFolder folder;
  // The folder names end in "/" because the start folders are compared as plain strings.
  const std::string data = folder / "data/";
  const std::string documents = folder / "Documents/";
  const std::string pictures = folder / "Pictures/";
  const std::string bars = folder / "bars/";
  for (const std::string& f : {data, documents, pictures, bars}) std::filesystem::create_directories(f);
  const ChooserFolders::FirstChoices first{documents, pictures, folder / ""};
  const UserInteraction::FileRequest exportRequest{"Please choose where to save the file", "", kExportFilter, 0,
                                                   ChooserKind::Userbars};
  // Runs one real save chooser and returns the folder it opened in. An empty `pick` means cancel,
  // and it doubles as the expected path because a cancelled choice is empty.
  const auto startOf = [&](ChooserFolders& folders, const UserInteraction::FileRequest& request,
                           const std::string& pick) {
    QString started;
    WhenShown<QFileDialog>([&](QFileDialog* dialog) {
      // absolutePath has no trailing slash here, so one is added to match the folder names above.
      started = dialog->directory().absolutePath() + "/";
      if (pick.empty()) {
        dialog->reject();
        return;
      }
      dialog->selectFile(QString::fromStdString(pick));
      static_cast<QDialog*>(dialog)->accept();
    });
    // A new service for each call, so what is remembered must come from `folders`.
    QtUserInteraction ui;
    ui.setChooserFolders(&folders);
    EXPECT_EQ(ui.chooseSaveFile(request).path, pick);
    return started.toStdString();
  };
  {
    // Ends with its block before nextRun is made. nextRun is given the same first choices, so it
    // can learn about `bars` only from what was stored under `data`.
    ChooserFolders firstRun(data, first);
    EXPECT_EQ(startOf(firstRun, exportRequest, bars + "guild.png"), pictures);
  }
  ChooserFolders nextRun(data, first);
  EXPECT_EQ(startOf(nextRun, exportRequest, ""), bars);  // cancelled: remembers nothing new
  EXPECT_EQ(startOf(nextRun, {"Save project", "", "TSW project (*.tsw)|*.tsw", 0, ChooserKind::Projects}, ""),
            documents);
  // A third instance still gets `bars`, so the cancelled runs did not overwrite it.
  EXPECT_EQ(ChooserFolders(data, first).StartFolder(ChooserKind::Userbars), bars);
  EXPECT_FALSE(std::filesystem::exists(data + "Config.ini"));
}

// A name that already points into an existing folder (the picture an image
// layer shows) is where Browse starts; otherwise the name goes to the kind's
// folder; without a kind, or without folders, the name stays as it is.
TEST(QtUserInteraction, ANameInAnExistingFolderWins) {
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
  // The scratch folder exists, so the first name wins over Pictures. "/no/such/folder/logo.png"
  // keeps just "logo.png" and moves to Pictures, and an empty name gives the bare folder.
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
    // A null pointer stands for a chooser without folders. The path is computed without opening a
    // dialog.
    EXPECT_EQ(ChooserStartPath(request, c.withFolders ? &folders : nullptr).toStdString(), c.start);
  }
}

}  // namespace
}  // namespace tsw::test
