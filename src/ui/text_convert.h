#pragma once

#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <string>
#include <string_view>

#include "base/text_encoding.h"

namespace tsw {

// Project texts are Windows-1252 bytes; file paths are the system's bytes.
inline QString FromProjectText(const std::string& bytes) { return QString::fromStdString(Cp1252ToUtf8(bytes)); }
inline std::string ToProjectText(const QString& text) { return Utf8ToCp1252(text.toStdString()); }
inline QString FromPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }
inline std::string ToPath(const QString& path) { return QFile::encodeName(path).toStdString(); }
// Program texts (messages, titles) travel as UTF-8, translated or not.
inline QString Ui(const std::string& text) { return QString::fromStdString(text); }
inline std::string Utf8(const QString& text) { return text.toStdString(); }
// A message the core wrote, marked there with TSW_PROGRAM_TEXT, in the
// user's language.
inline QString CoreText(std::string_view text) {
  return QCoreApplication::translate("tsw::CoreText", std::string(text).c_str());
}

}  // namespace tsw
