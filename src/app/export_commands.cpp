// The export window's commands: saving and copying one of its files, and
// fitting an animation under the forum limit.
#include "app/editor_controller.h"
#include "app/userbar_clipboard.h"
#include "base/atomic_write.h"
#include "render/animation_export.h"
#include "ui/text_convert.h"

namespace tsw {
namespace {

using Icon = UserInteraction::Icon;

// The save chooser's filter for the kind, as Save userbar and Save animated
// userbar word it.
std::string KindFilter(ExportKind kind) {
  const char* filter = "PNG file (*.png)|*.png";
  switch (kind) {
    case ExportKind::Jpeg: filter = "JPG file (*.jpg)|*.jpg"; break;
    case ExportKind::Bmp: filter = "BMP file (*.bmp)|*.bmp"; break;
    case ExportKind::Gif: filter = "Animated GIF (*.gif)|*.gif"; break;
    case ExportKind::Apng: filter = "Animated PNG (*.png)|*.png"; break;
    case ExportKind::Png:
    case ExportKind::SmallPng: break;
  }
  // Looked up in the context that tr uses inside EditorController, so a wording shared with its
  // commands needs one translation. A filter without a translation comes back as written.
  return Utf8(QCoreApplication::translate("tsw::EditorController", filter));
}

// An animated PNG goes out as image/png, since it is also a valid PNG and programs that know
// nothing of the animation show a still picture.
QString KindMimeType(ExportKind kind) {
  switch (kind) {
    case ExportKind::Jpeg: return QStringLiteral("image/jpeg");
    case ExportKind::Bmp: return QStringLiteral("image/bmp");
    case ExportKind::Gif: return QStringLiteral("image/gif");
    case ExportKind::Png:
    case ExportKind::SmallPng:
    case ExportKind::Apng: break;
  }
  return QStringLiteral("image/png");
}

// The path's ending is compared without regard to case, so the extension must be given in lower
// case. With ".png", "bar.PNG" stays as it is and "bar.gif" becomes "bar.gif.png". The length
// check comes first because the subtraction would wrap round for a shorter path.
std::string WithExtension(const std::string& path, std::string_view extension) {
  const bool has = path.size() >= extension.size() &&
                   QString::fromStdString(path.substr(path.size() - extension.size())).toLower() ==
                       QString::fromLatin1(extension.data(), static_cast<qsizetype>(extension.size()));
  return has ? path : path + std::string(extension);
}

}  // namespace

ExportSource EditorController::exportSource() {
  ExportSource source;
  source.userbar = targets_.userbar;
  // For a still userbar frames stays empty, which the export window takes as the sign to leave out
  // the animated kinds.
  if (project_.Animation.animated()) {
    // Frame 0 comes from targets_, and a later frame is rendered here unless it was already asked
    // for since the last render. A 12-frame animation costs at most 11 renders.
    for (int frame = 0; frame < frameCount(); ++frame) source.frames.push_back(frameUserbar(frame));
    source.frameDelay = project_.Animation.FrameDelay;
    source.gif = GifOptionsFor(project_);
  }
  return source;
}

void EditorController::saveExportFile(ExportKind kind, const QByteArray& bytes) {
  const UserInteraction::FileChoice choice = env_.ui->chooseSaveFile(
      {Utf8(tr("Please choose where to save the file")), "", KindFilter(kind), 0, ChooserKind::Userbars});
  if (choice.path.empty()) return;
  const std::string path = WithExtension(choice.path, ExportKindExtension(kind));
  const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                           static_cast<std::size_t>(bytes.size()));
  // Empty bytes stand for a file that could not be made; they are reported as an error and leave a
  // file already at the path untouched.
  if (!data.empty() && WriteFileAtomically(path, data))
    env_.ui->showMessage(Utf8(tr("OK")), Utf8(tr("The image was saved successfully.")), Icon::Information);
  else
    env_.ui->showMessage(Utf8(tr("Error")),
                         Utf8(tr("The image couldn't be saved. Please check the path and try again.")), Icon::Error);
}

// Speaks up on failure alone; a successful copy shows no message, unlike a successful save.
void EditorController::copyExportFile(ExportKind kind, const QByteArray& bytes) {
  if (!PutUserbarOnClipboard(bytes, KindMimeType(kind)))
    env_.ui->showMessage(Utf8(tr("Error")), Utf8(tr("The userbar couldn't be copied to the clipboard.")), Icon::Error);
}

FitResult EditorController::fitAnimation(std::size_t budget) {
  // Brings the controls' values into the project before it is measured. It also records edits
  // still waiting, unless one is in progress, so that the step recorded after the fit holds the
  // fit alone.
  render();
  const QString title = tr("Fit the animated GIF");
  if (!project_.Animation.animated()) {
    env_.ui->showMessage(Utf8(title), Utf8(tr("This userbar is still: there is no animated GIF to fit.")),
                         Icon::Information);
    return {};
  }
  // Works on project_ directly. The result tells three cases apart: unchanged and fitting,
  // unchanged and still too big, or changed to fit.
  const FitResult fit = FitAnimationToBudget(project_, env_.catalogs, budget);
  QString text;
  if (!fit.changed && fit.fits) {
    text = tr("The animated GIF takes %1 bytes and fits the limit of %2 bytes already. Nothing was changed.")
               .arg(fit.bytesBefore)
               .arg(budget);
  } else if (!fit.changed) {
    // An animation that began with fewer colours than kFitMinColors is not raised to that number,
    // so the message names the smaller of the two.
    text = tr("Even with %1 colours and %2 frames the animated GIF takes %3 bytes, over the limit of %4 bytes. "
              "Nothing was changed: try a narrower shine, fewer moving layers or a plainer background.")
               .arg(std::min(fit.colorsBefore, kFitMinColors))
               .arg(kMinAnimationFrames)
               .arg(fit.smallestTried)
               .arg(budget);
  } else {
    text = tr("The animated GIF now takes %1 bytes instead of %2, within the limit of %3 bytes.")
               .arg(fit.bytesAfter)
               .arg(fit.bytesBefore)
               .arg(budget);
    text += "\n" + tr("Colours: %1 before, %2 now.").arg(fit.colorsBefore).arg(fit.colorsAfter);
    text += "\n" + tr("Frames: %1 before, %2 now; each shows for %3 ms (%4 ms before).")
                       .arg(fit.framesBefore)
                       .arg(fit.framesAfter)
                       .arg(fit.delayAfter)
                       .arg(fit.delayBefore);
    // The new values into the controls, and one step of the history.
    view_.showRestored(project_, false, view_.selectedLayer());
    // Has to follow showRestored: render copies the controls into the project, and with the old
    // values still in them it would take back what the fit changed there.
    render();
  }
  env_.ui->showMessage(Utf8(title), Utf8(text), fit.fits ? Icon::Information : Icon::Warning);
  return fit;
}

}  // namespace tsw
