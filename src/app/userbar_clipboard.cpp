/*
 * Puts a userbar on the clipboard as its encoded file, and offers it in the other picture formats
 * Qt can write. The Put functions fill a UserbarMimeData; a program that pastes sees formats() and
 * gets its bytes from retrieveData(). Files handed in go out byte for byte, while other formats
 * are encoded from picture_ when asked for.
 */
#include "app/userbar_clipboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImageWriter>

namespace tsw {
namespace {

// The type under which QMimeData asks for a decoded image.
const QString kPictureType = QStringLiteral("application/x-qt-image");

}  // namespace

UserbarMimeData::UserbarMimeData(QByteArray file, QString mimeType)
    : file_(std::move(file)), type_(std::move(mimeType)), picture_(QImage::fromData(file_)) {
  formats_ << type_;
  for (const QByteArray& type : QImageWriter::supportedMimeTypes())
    if (const QString name = QString::fromLatin1(type); name != type_) formats_ << name;
}

void UserbarMimeData::addFile(QByteArray file, const QString& mimeType) {
  formats_.removeAll(mimeType);
  // Right behind the main file and those added earlier, ahead of the converted formats.
  formats_.insert(1 + otherFiles_.size(), mimeType);
  otherFiles_.append({mimeType, std::move(file)});
}

QStringList UserbarMimeData::formats() const { return formats_; }

QVariant UserbarMimeData::retrieveData(const QString& mimeType, QMetaType type) const {
  // Files given are matched before any conversion, so they are not encoded anew.
  if (mimeType == kPictureType) return picture_;
  if (mimeType == type_) return file_;
  for (const auto& [otherType, otherFile] : otherFiles_)
    if (mimeType == otherType) return otherFile;
  if (!formats_.contains(mimeType) || picture_.isNull()) return QMimeData::retrieveData(mimeType, type);
  const QList<QByteArray> writers = QImageWriter::imageFormatsForMimeType(mimeType.toLatin1());
  if (writers.isEmpty()) return {};
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, writers.front());
  if (!writer.write(picture_)) return {};
  return bytes;
}

bool PutUserbarOnClipboard(const QByteArray& png) { return PutUserbarOnClipboard(png, QStringLiteral("image/png")); }

namespace {

// Takes over `data` in either case: it is deleted here or handed to the clipboard.
bool PutOnClipboard(UserbarMimeData* data) {
  if (data->imageData().isNull()) {
    delete data;
    return false;
  }
  QGuiApplication::clipboard()->setMimeData(data);  // the clipboard owns it from here
  return true;
}

}  // namespace

bool PutUserbarOnClipboard(const QByteArray& file, const QString& mimeType) {
  return PutOnClipboard(new UserbarMimeData(file, mimeType));
}

bool PutAnimatedUserbarOnClipboard(const QByteArray& png, const QByteArray& gif) {
  auto* data = new UserbarMimeData(png, QStringLiteral("image/png"));
  if (!gif.isEmpty()) data->addFile(gif, QStringLiteral("image/gif"));
  return PutOnClipboard(data);
}

}  // namespace tsw
