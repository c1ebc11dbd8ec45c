#pragma once

#include <QByteArray>
#include <QImage>
#include <QMimeData>

#include <utility>

namespace tsw {

// The userbar as the clipboard offers it: "image/png" is the PNG file the
// export writes, byte for byte, and the picture also goes in every other
// image format the toolkit can write, as it offers any picture. Qt's
// Wayland clipboard would encode "image/png" anew from the picture
// whenever the data says it holds one; so the picture is kept out of the
// formats (imageData() still gives it) and each format is made here.
class UserbarMimeData : public QMimeData {
 public:
  explicit UserbarMimeData(QByteArray png) : UserbarMimeData(std::move(png), QStringLiteral("image/png")) {}
  // Any file of the userbar under its type ("image/gif", "image/jpeg"...),
  // byte for byte; the other formats show its (first) picture.
  UserbarMimeData(QByteArray file, QString mimeType);

  // Another file of the userbar offered byte for byte under its own type,
  // right after the first: an animated bar's GIF beside its first frame.
  void addFile(QByteArray file, const QString& mimeType);

  QStringList formats() const override;

 protected:
  QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

 private:
  QByteArray file_;
  QString type_;
  QList<std::pair<QString, QByteArray>> otherFiles_;
  QImage picture_;
  QStringList formats_;
};

// Puts the userbar's PNG file on the system clipboard. False when the bytes
// are no picture.
bool PutUserbarOnClipboard(const QByteArray& png);
// The same for a file of any type.
bool PutUserbarOnClipboard(const QByteArray& file, const QString& mimeType);
// An animated userbar: its first frame's PNG file as above, and its animated
// GIF file, byte for byte, as "image/gif".
bool PutAnimatedUserbarOnClipboard(const QByteArray& png, const QByteArray& gif);

}  // namespace tsw
