// The File menu's commands: new, open, save, export, recent projects, exit.
#include "app/editor_controller.h"
#include "app/userbar_clipboard.h"
#include "base/regular_file.h"
#include "base/atomic_write.h"
#include "image/codecs/image_encode.h"
#include "render/animation_export.h"
#include "storage/project_file.h"
#include "ui/text_convert.h"

namespace tsw {
namespace {

using Icon = UserInteraction::Icon;

// The file choosers' filters: a caption, "|", its patterns, and so on.
// Translations keep the "|" and the patterns as they are.
std::string ProjectFilter() {
  //: Caption|patterns|caption|patterns: only the captions are translated.
  return Utf8(QCoreApplication::translate("tsw::EditorController", "TSW project (*.tsw)|*.tsw|All files (*.*)|*.*"));
}
// The order of the pairs matters: exportUserbar casts the chosen pair's index, counted from 0,
// straight to ExportFormat, so the pairs must stay in that enum's order.
std::string ExportFilter() {
  //: Caption|patterns|...: only the captions are translated.
  return Utf8(QCoreApplication::translate("tsw::EditorController",
                                          "PNG file (*.png)|*.png|JPG file (*.jpg)|*.jpg|BMP file (*.bmp)|*.bmp"));
}
// exportAnimation takes index 1, the second pair, as animated PNG and any other index as GIF.
std::string AnimationFilter() {
  //: Caption|patterns|...: only the captions are translated.
  return Utf8(QCoreApplication::translate("tsw::EditorController",
                                          "Animated GIF (*.gif)|*.gif|Animated PNG (*.png)|*.png"));
}
std::string ConfirmTitle() { return Utf8(QCoreApplication::translate("tsw::EditorController", "Please confirm")); }

// Strips spaces and tabs from both ends only, so " a b " gives "a b". Text made of nothing else
// gives an empty string, which is how saveProjectCommand recognises a blank path.
std::string TrimBlanks(const std::string& s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

}  // namespace

void EditorController::resetProject(bool askFirst) {
  if (askFirst &&
      !env_.ui->askYesNo(ConfirmTitle(),
                         Utf8(tr("Creating a new project will erase any data in memory. If you are currently  working "
                                 "on a project, please click 'No' and save it first. Do you want to continue?"))))
    return;
  view_.showTitle(ProgramTitle());
  ResetProjectValues(project_);
  view_.showProject(project_, true);
  // openProject passes false and renders once itself, when the project it ends up with is in
  // place.
  if (askFirst) render();
  history_.start(project_);
}

// Asked here for both ways of opening that discard work on the user's command: openProject with an
// empty path, and openRecentEntry, whose path then makes openProject skip the question.
bool EditorController::ConfirmOpen() {
  return env_.ui->askYesNo(
      ConfirmTitle(), Utf8(tr("Opening an existing project will erase any data in memory. If you are currently  "
                              "working on a project, please click 'No' and save it first. Do you want to continue?")));
}

// A given path skips both the question and the chooser. An empty file leaves the project in memory
// as it was, while any other read error leaves a new, blank one.
void EditorController::openProject(const std::string& givenPath) {
  std::string path = givenPath;
  if (path.empty()) {
    if (!ConfirmOpen()) return;
    path = env_.ui->chooseOpenFile({Utf8(tr("Open project")), "", ProjectFilter(), 0, ChooserKind::Projects}).path;
    if (path.empty()) return;
  }
  // Read into a separate result before anything in memory changes, so the return for an empty file
  // below loses nothing.
  ProjectReadResult read = ReadProjectFile(path, env_.fontDpi);
  if (read.error == ProjectReadError::EmptyFile) {
    env_.ui->showMessage(Utf8(tr("Error")), Utf8(CoreText(ProjectReadMessage(read.error))), Icon::Error);
    return;
  }
  // From here on the old project is gone, whether or not the file could be read.
  resetProject(false);
  if (read.error != ProjectReadError::None) {
    env_.ui->showMessage(Utf8(tr("Error")), Utf8(CoreText(ProjectReadMessage(read.error))), Icon::Error);
    render();  // the preview shows the new, empty project that is now in memory
    history_.start(project_);
    return;
  }
  ApplyOpenedProject(std::move(read.project));
  // Only a project that was read successfully gets here, so a failed open doesn't touch the recent
  // list. The menus are rebuilt after it because their captions come from that list.
  UpdateRecentList(env_.recent, path, env_.settings, env_.data.DataFolder);
  view_.rebuildMenus();
  render();
  history_.start(project_);
}

// The project is moved into place first, because the flips, the title and the controls are all
// worked out from project_.
void EditorController::ApplyOpenedProject(Project opened) {
  project_ = std::move(opened);
  AlignPendingFlips(project_, env_.catalogs);
  view_.showTitle(ProjectWindowTitle(project_.ProjectPath));
  view_.showProject(project_, false);
}

// With an empty path it asks for one; cancelling the chooser or declining to replace a file
// returns before ProjectPath is changed. With a given path it writes without asking.
void EditorController::saveProject(const std::string& givenPath) {
  std::string path = givenPath;
  const bool chosen = path.empty();
  if (chosen) {
    path = env_.ui->chooseSaveFile({Utf8(tr("Save project")), "", ProjectFilter(), 0, ChooserKind::Projects}).path;
    if (path.empty()) return;
    // The extension is settled before the check for an existing file, so the question is about the
    // path that will really be written.
    path = WithProjectExtension(path);
    if (RegularFileSize(path) &&
        !env_.ui->askYesNo(ConfirmTitle(),
                           Utf8(tr("The file already exists. Would you like to replace the existing file?"))))
      return;
    project_.ProjectPath = path;
  }
  view_.applyControlsTo(project_);  // the file stores the values the controls show
  if (!WriteProjectFile(path, project_)) {
    env_.ui->showMessage(Utf8(tr("Error")), Utf8(CoreText(kProjectCannotCreateMessage)), Icon::Error);
    return;
  }
  if (chosen) view_.showTitle(ProjectWindowTitle(project_.ProjectPath));
}

void EditorController::saveProjectCommand() {
  if (TrimBlanks(project_.ProjectPath).empty())
    saveProject({});
  else
    saveProject(project_.ProjectPath);
}

void EditorController::exportUserbar() {
  if (targets_.userbar.empty()) {
    env_.ui->showMessage(Utf8(tr("Error")), Utf8(tr("Couldn't get userbar image handle.")), Icon::Error);
    return;
  }
  const UserInteraction::FileChoice choice =
      env_.ui->chooseSaveFile(
          {Utf8(tr("Please choose where to save the file")), "", ExportFilter(), 0, ChooserKind::Userbars});
  if (choice.path.empty()) return;
  // An index outside 0 to 2 falls back to 0, so the cast never gets a number beyond the three
  // filters: 2 stays 2, but -1 and 3 both become 0.
  const auto format = static_cast<ExportFormat>(choice.filterIndex >= 0 && choice.filterIndex <= 2 ? choice.filterIndex : 0);
  const std::string path = ApplyExportExtension(choice.path, format);
  // Rendered only after the chooser, so cancelling costs no render and the file gets the userbar
  // as it is now.
  render();
  if (WriteImageFile(targets_.userbar, path, format))
    env_.ui->showMessage(Utf8(tr("OK")), Utf8(tr("The image was saved successfully.")), Icon::Information);
  else
    env_.ui->showMessage(Utf8(tr("Error")),
                         Utf8(tr("The image couldn't be saved. Please check the path and try again.")), Icon::Error);
}

void EditorController::copyUserbar() {
  if (targets_.userbar.empty()) {
    env_.ui->showMessage(Utf8(tr("Error")), Utf8(tr("Couldn't get userbar image handle.")), Icon::Error);
    return;
  }
  // The bar as Save userbar writes it, rendered afresh as there; an animated
  // one also as Save animated userbar writes its GIF, for the programs that
  // take an animation.
  render();
  // This QByteArray constructor copies the bytes, so the encoder's temporary vector may go away
  // once the call is done.
  const auto bytes = [](const std::vector<std::uint8_t>& file) {
    return QByteArray(reinterpret_cast<const char*>(file.data()), static_cast<qsizetype>(file.size()));
  };
  const QByteArray png = bytes(EncodeImage(targets_.userbar, ExportFormat::Png));
  const bool copied =
      project_.Animation.animated()
          ? PutAnimatedUserbarOnClipboard(png, bytes(EncodeUserbarAnimation(project_, env_.catalogs, AnimationFormat::Gif)))
          : PutUserbarOnClipboard(png);
  if (!copied)
    env_.ui->showMessage(Utf8(tr("Error")), Utf8(tr("The userbar couldn't be copied to the clipboard.")), Icon::Error);
}

// Renders before looking at the animation settings, so that the check and the encoder work from
// the values the controls show.
void EditorController::exportAnimation() {
  render();
  if (!project_.Animation.animated()) {
    env_.ui->showMessage(Utf8(tr("Save animated userbar")),
                         Utf8(tr("This userbar is still. Tick \"Animate this userbar\" on the Animation page first; "
                                 "Save userbar writes a still picture.")),
                         Icon::Information);
    return;
  }
  const UserInteraction::FileChoice choice = env_.ui->chooseSaveFile(
      {Utf8(tr("Save animated userbar")), "", AnimationFilter(), 0, ChooserKind::Userbars});
  if (choice.path.empty()) return;
  const auto format = choice.filterIndex == 1 ? AnimationFormat::Apng : AnimationFormat::Gif;
  const std::string path = ApplyAnimationExtension(choice.path, format);
  const std::vector<std::uint8_t> bytes = EncodeUserbarAnimation(project_, env_.catalogs, format);
  // Empty bytes count as a failed encoding: the write is skipped, so a file already at that path
  // isn't replaced by an empty one.
  if (!bytes.empty() && WriteFileAtomically(path, bytes))
    env_.ui->showMessage(Utf8(tr("OK")), Utf8(tr("The image was saved successfully.")), Icon::Information);
  else
    env_.ui->showMessage(Utf8(tr("Error")),
                         Utf8(tr("The image couldn't be saved. Please check the path and try again.")), Icon::Error);
}

void EditorController::clearRecentList() {
  tsw::ClearRecentList(env_.recent, env_.data.DataFolder);
  // The window builds the Recent projects submenu from this list and leaves it out when the list
  // is empty, so the menus must follow the change.
  view_.rebuildMenus();
}

void EditorController::openRecentEntry(int position) {
  // Positions count from 1, so position 1 is index 0. Testing for less than 1 first keeps a
  // negative number from turning into a huge one in the unsigned cast.
  if (position < 1 || position > 11 || static_cast<std::size_t>(position) > env_.recent.size()) return;
  // A copy, not a reference, because openProject updates this same list while opening the file.
  const std::string path = env_.recent[static_cast<std::size_t>(position - 1)];
  if (!ConfirmOpen()) return;
  openProject(path);
}

}  // namespace tsw
