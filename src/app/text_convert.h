#pragma once

#include <QFile>
#include <QString>

#include <string>

#include "model/text_encoding.h"

namespace tsw {

// Project texts are Windows-1252 bytes; file paths are the system's bytes.
inline QString FromProjectText(const std::string& bytes) { return QString::fromStdString(Cp1252ToUtf8(bytes)); }
inline std::string ToProjectText(const QString& text) { return Utf8ToCp1252(text.toStdString()); }
inline QString FromPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }
inline std::string ToPath(const QString& path) { return QFile::encodeName(path).toStdString(); }
// Program texts (messages, titles) are plain ASCII.
inline QString Ui(const std::string& text) { return QString::fromStdString(text); }

}  // namespace tsw
