// Every text the editor shows goes through Qt's translation mechanism: with
// a translator installed that marks each program text it is asked for, the
// windows, dialogs, messages and choosers show marked texts only, and the
// user's own texts (layer names, recent files, effect names) stay as they are.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFontDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QTreeWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <type_traits>
#include <vector>

#include "app/template_data_window.h"
#include "app/text_style_window.h"
#include "crash_report/crash_window.h"
#include "dialogs/about_window.h"
#include "dialogs/image_layer_dialog.h"
#include "dialogs/preferences_dialog.h"
#include "dialogs/text_layer_dialog.h"
#include "editor_fixture.h"
#include "image/codecs/image_encode.h"
#include "storage/app_settings.h"
#include "storage/project_file.h"
#include "ui/qt_user_interaction.h"

namespace tsw::test {
namespace {

// A program text that reaches a widget without going through Qt's translation arrives without
// these marks. They surround the whole text, so both ends can be checked.
const QString kOpenMark = QStringLiteral("«");
const QString kCloseMark = QStringLiteral("»");

// Marks the program's texts (contexts "tsw::..."); Qt's own texts, the key
// names the shortcuts are read with among them, are left alone.
class MarkingTranslator : public QTranslator {
 public:
  // A QTranslator with nothing loaded calls itself empty, and installTranslator then returns
  // false. This override is what lets the assertion in SetUp pass.
  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* source, const char*, int) const override {
    // The empty braces make a null QString, which tells Qt that this translator has no entry. Qt
    // then falls back to the source text.
    if (!QByteArray(context).startsWith("tsw::")) return {};
    return kOpenMark + QString::fromUtf8(source) + kCloseMark;
  }
};

// Only the two ends are looked at. "«a» «b»" passes, "Arial, 8, «regular»" does not, and a bare
// "«»" fails on the size, so an empty program text that was marked does not count.
bool Marked(const QString& text) { return text.size() > 2 && text.startsWith(kOpenMark) && text.endsWith(kCloseMark); }
bool Marked(const std::string& text) { return Marked(QString::fromStdString(text)); }

// The texts a window and everything in it show, read the way the user sees
// them. `data` are controls and texts that hold the user's own words.
struct ShownTexts {
  // Holds marked and unmarked texts alike, with repeats. The tests search it for expected texts to
  // show that the widgets were really read.
  QStringList all;
  // The part of `all` that failed Marked, each text prefixed with its widget's class and object
  // name so that a failure message points to the control.
  QStringList unmarked;

  // Has to be declared because the other constructor suppresses the implicit one. AddLayer needs
  // it for its fallback value.
  ShownTexts() = default;

  // Copies the texts at once, so the result stays usable after the window is closed or destroyed.
  // Visibility is not checked, so tab pages at the back and dialogs that were never shown are read
  // too.
  ShownTexts(QWidget* root, const std::set<const QObject*>& dataControls = {}, const QStringList& dataTexts = {}) {
    auto add = [&](const QString& where, const QString& text) {
      // An unset tooltip or title is empty and is no error. An entry of `dataTexts` excuses a text
      // only when the whole string is equal.
      if (text.isEmpty() || dataTexts.contains(text)) return;
      all << text;
      if (!Marked(text)) unmarked << where + ": " + text;
    };
    // findChildren goes through all levels but leaves out the root itself, so the root is put in
    // front for its title and tooltip to be read.
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : widgets) {
      // Leaves out this widget alone, tooltip included. Its children are entries of their own in
      // the flat list and are still read.
      if (dataControls.count(w) != 0) continue;
      const QString where = QString::fromLatin1(w->metaObject()->className()) + " " + w->objectName();
      // Qt draws a title only for a window. The list can hold windows below the root, menus for
      // example, so the check is made for each widget.
      if (w->isWindow()) add(where + " title", w->windowTitle());
      add(where + " tooltip", w->toolTip());
      // qobject_cast gives null for a widget of another class, so each widget simply runs through
      // all these tests. QAbstractButton covers push buttons, check boxes and radio buttons alike.
      if (auto* button = qobject_cast<QAbstractButton*>(w)) add(where, button->text());
      if (auto* label = qobject_cast<QLabel*>(w)) add(where, label->text());
      if (auto* group = qobject_cast<QGroupBox*>(w)) add(where, group->title());
      if (auto* tabs = qobject_cast<QTabWidget*>(w))
        for (int i = 0; i < tabs->count(); ++i) add(where + " tab", tabs->tabText(i));
      if (auto* combo = qobject_cast<QComboBox*>(w))
        for (int i = 0; i < combo->count(); ++i) add(where + " entry", combo->itemText(i));
      if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
        for (int c = 0; c < tree->columnCount(); ++c) add(where + " header", tree->headerItem()->text(c));
        // The first column holds the layers' names.
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
          for (int c = 1; c < tree->columnCount(); ++c) add(where + " row", tree->topLevelItem(i)->text(c));
      }
      // The menu's title is what the menu bar or the parent menu shows. An item's text includes
      // the shortcut after the tab, as in "«New\tCtrl+N»", so text and shortcut are expected
      // inside one pair of marks.
      if (auto* menu = qobject_cast<QMenu*>(w)) {
        add(where + " menu", menu->title());
        for (QAction* action : menu->actions())
          if (!action->isSeparator()) add(where + " item", action->text());
      }
    }
  }
};

// Runs `act` on the first visible top-level widget of type `Window` once an
// event loop is running (a dialog's own, say); `seen` tells that it ran.
// The caller waits in that event loop, so `seen` outlives the wait.
template <typename Window>
void WhenOpen(bool& seen, std::function<void(Window&)> act) {
  // The timer has no parent and frees itself, either when the window is found or through the
  // single shot below.
  auto* poll = new QTimer;
  poll->setInterval(5);
  // `act` is copied because this function returns long before the timer fires. `seen` is a
  // reference to the caller's variable.
  QObject::connect(poll, &QTimer::timeout, [poll, &seen, act] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* window = qobject_cast<Window*>(w); window != nullptr && window->isVisible()) {
        // Stopped before `act` runs: if `act` enters an event loop of its own, a further tick
        // would run it a second time on the same window.
        poll->stop();
        // A plain delete would destroy the timer while its own signal is still being delivered.
        poll->deleteLater();
        seen = true;
        act(*window);
        // Leaves the loop at once, because `act` may have closed or destroyed windows that are in
        // the list being walked.
        return;
      }
  });
  poll->start();
  // With the timer as context object, Qt drops this call if the timer is already gone.
  QTimer::singleShot(5000, poll, &QObject::deleteLater);  // gives up when none opens
}

// Installs the marking translator before the main window is built and
// removes it again when the test ends.
class TranslatedTexts : public EditorTest {
 protected:
  void SetUp() override {
    // A failed assertion returns from SetUp, so the base class's set-up is then not run.
    ASSERT_TRUE(QCoreApplication::installTranslator(&translator_));
    EditorTest::SetUp();
  }
  void TearDown() override {
    // The window goes first because removing a translator sends a language change to the windows
    // that still exist.
    window.reset();
    EXPECT_TRUE(QCoreApplication::removeTranslator(&translator_));
    // Looks up one program text again to show that nothing is marked for the tests that follow.
    EXPECT_EQ(MainWindow::tr("General").toStdString(), "General");
  }

  // The texts of the layer dialog the Add button opens for a layer of
  // `type` (0 text, 1 image); `fill` then fills the dialog and accepts it.
  template <typename Dialog>
  ShownTexts AddLayer(const QString& name, int type, std::function<void(Dialog&)> fill) {
    // The name has to be filled in before the click, since the Add button answers an empty name
    // with a message instead of a dialog.
    LayerNameField()->setText(name);
    LayerTypeCombo()->setCurrentIndex(type);
    // The texts can only be gathered while the dialog is open, inside the callback. Until then
    // there is nothing to hold.
    std::optional<ShownTexts> texts;
    bool seen = false;
    // Has to be set up before the click below, which does not return until the dialog has ended.
    // The callback runs from the dialog's own event loop.
    WhenOpen<Dialog>(seen, [&](Dialog& d) {
      std::set<const QObject*> userTexts;
      // The font description starts with the font's name, so it would fail Marked as a whole. With
      // `if constexpr` other dialog types need not have this member.
      if constexpr (std::is_same_v<Dialog, TextLayerDialog>) userTexts.insert(d.fontDescription);  // checked apart
      // Taken before `fill`, so the texts are those of a freshly opened dialog.
      texts.emplace(&d, userTexts);
      fill(d);
      QTest::mouseClick(d.acceptButton, Qt::LeftButton);
    });
    QTest::mouseClick(AddLayerButton(), Qt::LeftButton);
    EXPECT_TRUE(seen) << "no layer dialog opened";
    // Without a dialog this gives an empty collection, and the search for the expected texts then
    // fails instead of the test crashing.
    return texts.value_or(ShownTexts{});
  }

  MarkingTranslator translator_;
};

TEST_F(TranslatedTexts, MainWindowMenusPagesAndLayerDialogs) {
  window->environment().recent = {folder / "one.tsw"};
  // Builds the menus again now that the recent list has an entry, which is looked up as "1)
  // one.tsw" at the end of the test.
  window->BuildMenuBar();
  const std::string picture = folder / "logo.png";
  ASSERT_TRUE(WriteImageFile(Image(4, 2, 24), picture, ExportFormat::Png));

  const ShownTexts textDialog = AddLayer<TextLayerDialog>("Title", 0, [](TextLayerDialog& d) {
    // The font description is the font's name and size and a style word.
    EXPECT_EQ(d.fontDescription->text().toStdString(), "Arial, 8, «regular»");
    d.textField->setText("Hello");
  });
  const ShownTexts imageDialog = AddLayer<ImageLayerDialog>(
      "Logo", 1, [&](ImageLayerDialog& d) { d.pathField->setText(QString::fromStdString(picture)); });
  // Two rows show that both dialogs were accepted. They must exist before the main window is read,
  // so that the columns after the name are checked as well.
  ASSERT_EQ(LayerList()->topLevelItemCount(), 2);

  // The effect choosers list effect names, which are not translated, so they are left out here and
  // looked at separately in the last line of the test.
  std::set<const QObject*> userTexts;
  for (const auto& row : EffectRows()) userTexts.insert(row.combo);
  // The title is the program's name and version.
  const ShownTexts main(window.get(), userTexts, {QString::fromStdString(ProgramTitle()), "1) one.tsw"});
  // Menu items are looked up by the text they show, marks included. The window must exist as soon
  // as trigger returns.
  MenuItem("«Settings»", "«Text style…»")->trigger();
  ASSERT_NE(window->textStyleWindow(), nullptr);
  const ShownTexts textStyle(window->textStyleWindow());
  MenuItem("«Settings»", "«Template data…»")->trigger();
  ASSERT_NE(window->templateDataWindow(), nullptr);
  const ShownTexts templateData(window->templateDataWindow());
  RenderAllDialog renderAll(window.get(), ui, "/home/me/bars/{name}.png");
  const ShownTexts renderAllTexts(&renderAll, {renderAll.patternField});

  struct Case {
    const char* what;
    // Refers to the collections above, which live until the end of the test.
    const ShownTexts& texts;
    QStringList expected;  // a few of the texts, one of each kind
  };
  const Case cases[] = {
      {"main window",
       main,
       {"«File»",
        "«New\tCtrl+N»",
        "«Recent projects»",
        "«Clear list»",
        "«Exit\tAlt+F4»",
        "«Contents\tF1»",
        "«www.tandrel.com Website»",
        "«General»",
        "«Layers»",
        "«Add inner glow effect»",
        "«Flip vertical»",
        "«First color (RGB)»",
        "«Gradient type:»",
        "«Horizontal»",
        "«Layer name»",
        "«Type»",
        "«Text»",
        "«Image»",
        "«Current position: 0,0»",
        "«Add»",
        "«Send layer to the background»"}},
      {"text layer dialog",
       textDialog,
       {"«Add text layer»", "«Text content:»", "«Use custom font:»", "«Choose font»", "«Cancel»", "«Accept»"}},
      {"text style window",
       textStyle,
       {"«Text style»", "«Outline»", "«None»", "«1 px»", "«Draw a shadow under the text»", "«Colour…»",
        "«Centre vertically»"}},
      {"template data window",
       templateData,
       {"«Template data»", "«Open…»", "«No data file»", "«Render all…»", "«Writes a bar for each row»", "«Cancel»"}},
      {"render all dialog", renderAllTexts, {"«Render all»", "«Browse…»", "«Render»", "«Cancel»"}},
      {"image layer dialog",
       imageDialog,
       {"«Add image layer»", "«Browse»", "«Flip image around the Y axis»", "«Cancel»", "«Accept»"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An empty collection would pass this check, which is why the expected texts are searched for
    // as well.
    EXPECT_TRUE(c.texts.unmarked.isEmpty()) << c.texts.unmarked.join("\n").toStdString();
    for (const QString& text : c.expected) EXPECT_TRUE(c.texts.all.contains(text)) << text.toStdString();
  }
  // The user's texts are shown as they are.
  EXPECT_EQ(LayerList()->topLevelItem(0)->text(0), "Title");
  EXPECT_NE(MenuItem("«File»", "1) one.tsw"), nullptr);
  EXPECT_FALSE(EffectRows()[0].combo->itemText(0).startsWith(kOpenMark));
}

TEST_F(TranslatedTexts, MessagesQuestionsAndChoosers) {
  const std::string empty = folder / "empty.tsw", notAProject = folder / "notes.tsw";
  // Serves twice: as the project that turns out to be empty, and as the existing file that "save
  // as" would replace.
  WriteFileBytes(empty, "");
  WriteFileBytes(notAProject, "[Other]\r\nKey = 1\r\n");
  // Opens the layer dialog of `type` from the Add button and works it with
  // `act`, which must end it.
  auto inLayerDialog = [&](int type, std::function<void(QDialog&)> act) {
    LayerNameField()->setText("Name");
    LayerTypeCombo()->setCurrentIndex(type);
    bool seen = false;
    if (type == 0)
      WhenOpen<TextLayerDialog>(seen, [act](TextLayerDialog& d) { act(d); });
    else
      WhenOpen<ImageLayerDialog>(seen, [act](ImageLayerDialog& d) { act(d); });
    QTest::mouseClick(AddLayerButton(), Qt::LeftButton);
    EXPECT_TRUE(seen) << "no layer dialog opened";
  };

  struct Case {
    const char* command;
    std::function<void()> run;
    std::vector<std::string> kinds;  // what was asked, in order
    QString lastText;                // the last text or filter asked, before it was marked
  };
  // The rows run in order on one window, one scripted `ui` and one folder, so each starts from
  // what the row before left.
  const Case cases[] = {
      {"new", [&] { window->ResetProject(true); }, {"question"}, {}},
      {"open an empty file",
       [&] {
         // A yes to the first question and a chosen file take the command as far as reading the
         // file, where the message is raised.
         ui.answers = {true};
         ui.files = {{empty, 0}};
         window->OpenProject({});
       },
       {"question", "open", "message"},
       "The file you have chosen is empty. Please choose a valid project file."},
      {"open a file that is not a project",
       [&] { window->OpenProject(notAProject); },
       {"message"},
       "This is not a valid Tandrel Stripewright file!"},
      {"save as onto an existing file",
       [&] {
         ui.files = {{empty, 0}};
         window->SaveProject({});
       },
       {"save", "question"},
       "The file already exists. Would you like to replace the existing file?"},
      {"save where no file can be made",
       [&] { window->SaveProject(folder / "missing/x.tsw"); },
       {"message"},
       "Error creating output file. Please check the path And try again."},
      {"export, cancelled",
       [&] { window->ExportUserbar(); },
       {"save"},
       "PNG file (*.png)|*.png|JPG file (*.jpg)|*.jpg|BMP file (*.bmp)|*.bmp"},
      {"export",
       [&] {
         ui.files = {{folder / "bar.png", 0}};
         window->ExportUserbar();
       },
       {"save", "message"},
       "The image was saved successfully."},
      {"add a layer without a name",
       [&] {
         LayerNameField()->clear();
         QTest::mouseClick(AddLayerButton(), Qt::LeftButton);
       },
       {"message"},
       "Please fill in the layer name first!"},
      {"edit without a selection",
       [&] { QTest::mouseClick(EditLayerButton(), Qt::LeftButton); },
       {"message"},
       "Please select (click) a layer from the list first!"},
      {"text layer without text",
       [&] {
         // The message leaves the dialog open, so the row has to reject it. Otherwise the click on
         // the Add button would never return.
         inLayerDialog(0, [](QDialog& d) {
           QTest::mouseClick(static_cast<TextLayerDialog&>(d).acceptButton, Qt::LeftButton);
           d.reject();
         });
       },
       {"message"},
       "Please fill in the text please!"},
      {"image layer: browse, then accept without a file",
       [&] {
         inLayerDialog(1, [](QDialog& d) {
           auto& dialog = static_cast<ImageLayerDialog&>(d);
           QTest::mouseClick(dialog.browseButton, Qt::LeftButton);
           QTest::mouseClick(dialog.acceptButton, Qt::LeftButton);
           d.reject();
         });
       },
       {"open", "message"},
       "Please choose an image file!"},
      {"quit, answered No", [&] { window->close(); }, {"question"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // Cleared for each row, so `kinds` holds only what this command asked.
    ui.asked.clear();
    c.run();
    std::vector<std::string> kinds;
    for (const auto& asked : ui.asked) {
      kinds.push_back(asked.kind);
      EXPECT_TRUE(Marked(asked.title)) << asked.kind << " title: " << asked.title;
      EXPECT_TRUE(Marked(asked.text)) << asked.kind << " text: " << asked.text;
    }
    EXPECT_EQ(kinds, c.kinds);
    // Rows that leave `lastText` empty have only their kinds and marks checked. For a chooser the
    // text is its file filter, expected inside one pair of marks.
    if (!c.lastText.isEmpty()) {
      EXPECT_EQ(ui.last().text, (kOpenMark + c.lastText + kCloseMark).toStdString());
    }
  }
}

TEST_F(TranslatedTexts, AboutPreferencesFontChooserAndCrashWindows) {
  AboutContext about;
  // A fixed figure of 2^30 = 1073741824 keeps the window independent of the machine the test runs
  // on.
  about.totalMemory = [] { return std::uint64_t{1} << 30; };
  AboutWindow aboutWindow(about);

  EditorEnvironment& env = window->environment();
  PreferencesContext preferences;
  // The context holds pointers into the fixture and the main window's environment, so both have to
  // outlive the dialog.
  preferences.ui = &ui;
  preferences.settings = &env.settings;
  preferences.recent = &env.recent;
  preferences.dataFolder = env.data.DataFolder;
  preferences.programPath = folder / "tsw";
  PreferencesDialog preferencesDialog(preferences);

  CrashWindow crashWindow("Log line\r\n");

  struct Case {
    const char* window;
    // Held by value here, since the collections are temporaries made inside the table.
    ShownTexts texts;
    QStringList expected;
  };
  const Case cases[] = {
      {"about", ShownTexts(&aboutWindow), {"«About TSW»", "«Donate»", "«Website»", "«Close»"}},
      {"preferences",
       ShownTexts(&preferencesDialog),
       {"«TSW Preferences»", "«Remember recently used projects»", "«Close»", "«OK»"}},
      {"crash", ShownTexts(&crashWindow), {"«Tandrel Stripewright Error Log»", "«Copy to clipboard»", "«Quit»"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    EXPECT_TRUE(c.texts.unmarked.isEmpty()) << c.texts.unmarked.join("\n").toStdString();
    for (const QString& text : c.expected) EXPECT_TRUE(c.texts.all.contains(text)) << text.toStdString();
  }
  EXPECT_EQ(crashWindow.apologyLabel->text().toStdString(), CrashApologyText().toStdString());
  // The address macro is joined to the text at compile time, so the address is part of the source
  // text and lies between the same pair of marks.
  EXPECT_EQ(CrashApologyText().toStdString(),
            "«We are sorry, but an error has been detected in the program. TSW has collected information about the "
            "error. Please send this log in an e-mail to " TSW_SUPPORT_EMAIL " for investigation.»");
  EXPECT_EQ(CrashText(kCrashMessageTitle).toStdString(), "«Tandrel Stripewright error detected»");

  // The preferences' messages: without a settings file, then with one.
  struct Message {
    const char* title;
    const char* text;
  };
  // The order matters. The first click finds no settings file and gives the warning, then the loop
  // body writes one, and the second click gives the restart message.
  for (const Message& expected :
       {Message{"Warning", kSettingsNotUpdatedMessage}, Message{"Information", kRestartMessage}}) {
    QTest::mouseClick(preferencesDialog.okButton, Qt::LeftButton);
    EXPECT_EQ(ui.last().title, (kOpenMark + expected.title + kCloseMark).toStdString());
    EXPECT_EQ(ui.last().text, (kOpenMark + expected.text + kCloseMark).toStdString());
    WriteFileBytes(ConfigFilePath(env.data.DataFolder), "[MainSettings]\r\n");
  }

  // Qt's font chooser, with a title of ours.
  QString fontTitle;
  bool seen = false;
  // chooseFont waits in the font dialog's own event loop, so the callback is set up beforehand and
  // ends the dialog by rejecting it.
  WhenOpen<QFontDialog>(seen, [&](QFontDialog& d) {
    fontTitle = d.windowTitle();
    d.reject();
  });
  QtUserInteraction().chooseFont({"DejaVu Sans", 8, false, false});
  EXPECT_TRUE(seen);
  // Only the title is compared. The dialog's other texts are Qt's own and stay unmarked, so
  // reading them with ShownTexts would report them.
  EXPECT_EQ(fontTitle.toStdString(), "«Font»");
}

}  // namespace
}  // namespace tsw::test
