/*
 * Reads a data file into a table of named fields and rows, deciding between CSV and JSON, and
 * parses the CSV itself. ReadDataFile loads the bytes and hands them to a parser; ParseCsvRows
 * picks the separator, then calls ReadCsvRecord repeatedly, which advances a shared position and
 * line count. The first record becomes the header, and later ones become rows fitted to its width.
 * A bad header or an unclosed quote ends the parse with the table's error set, while other trouble
 * in a later record is noted on its row and reading goes on.
 */
#include "storage/data_rows.h"

#include <unordered_set>

#include "base/ascii_case.h"
#include "base/regular_file.h"

namespace tsw {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view WithoutByteOrderMark(std::string_view text) {
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
  return text;
}

std::string OnLine(std::size_t line, std::string_view what) { return "line " + std::to_string(line) + ": " + std::string(what); }

bool EndsWithIgnoringCase(const std::string& text, std::string_view end) {
  // Just the text is lowered, so `end` must be given in lower case.
  return text.size() >= end.size() && AsciiLowered(text.substr(text.size() - end.size())) == end;
}

}  // namespace

DataTable ReadDataFile(const std::string& path) {
  DataTable table;
  const FileReadResult read = ReadRegularFile(path, kMaxDataFileBytes);
  switch (read.status) {
    case FileReadStatus::Ok: break;
    case FileReadStatus::CannotOpen: table.error = "the data file cannot be read"; return table;
    case FileReadStatus::NotRegularFile: table.error = "the data file is not a regular file"; return table;
    case FileReadStatus::TooLarge:
      table.error = "the data file is larger than " + std::to_string(kMaxDataFileBytes >> 20) + " MB";
      return table;
  }
  // A view into `read`, which has to outlive the parsing; the CSV parser copies what it keeps into
  // strings.
  const std::string_view text(reinterpret_cast<const char*>(read.bytes.data()), read.bytes.size());
  if (EndsWithIgnoringCase(path, ".json")) return ParseJsonRows(text);
  if (EndsWithIgnoringCase(path, ".csv")) return ParseCsvRows(text);
  const std::string_view body = WithoutByteOrderMark(text);
  const std::size_t first = body.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && body[first] == '[' ? ParseJsonRows(text) : ParseCsvRows(text);
}

// --- CSV ----------------------------------------------------------------------

namespace {

struct CsvRecord {
  std::size_t line = 0;
  std::vector<std::string> fields;
  std::string fault;
};

// Reads the record at `pos` (not at an empty line), moving `pos` and `line`
// past it. False when a quote is never closed.
bool ReadCsvRecord(std::string_view text, char separator, std::size_t& pos, std::size_t& line, CsvRecord& record) {
  const std::size_t n = text.size();
  record = {line, {}, {}};
  for (;;) {
    std::string field;
    if (pos < n && text[pos] == '"') {
      ++pos;
      for (;;) {
        if (pos >= n) return false;
        const char c = text[pos++];
        if (c == '"') {
          // Two quotes in a row stand for one and the field goes on: "a""b" in quotes yields a"b.
          // A single quote ends it.
          if (pos < n && text[pos] == '"') {
            field += '"';
            ++pos;
            continue;
          }
          break;
        }
        if (c == '\n') ++line;
        field += c;
      }
      const bool atEnd = pos >= n || text[pos] == separator || text[pos] == '\n' ||
                         (text[pos] == '\r' && pos + 1 < n && text[pos + 1] == '\n');
      if (!atEnd) {
        // The rest of the field is dropped up to the next separator or line feed, so the record
        // stays in step and the records after it can still be read.
        if (record.fault.empty()) record.fault = "text follows a closing quote";
        while (pos < n && text[pos] != separator && text[pos] != '\n') ++pos;
      }
    } else {
      const std::size_t start = pos;
      while (pos < n && text[pos] != separator && text[pos] != '\n') ++pos;
      field.assign(text.substr(start, pos - start));
      // The scan stops at the line feed, so the carriage return of a CRLF has landed in the field
      // and is taken off here. One in the middle of a line is kept as data.
      if ((pos >= n || text[pos] == '\n') && !field.empty() && field.back() == '\r') field.pop_back();
    }
    record.fields.push_back(std::move(field));
    if (pos >= n) return true;
    if (text[pos] == separator) {
      ++pos;
      // A separator as the very last character still opens a field: "a,b," gives three, the last
      // one empty. The caller's loop would otherwise end without it.
      if (pos >= n) {
        record.fields.emplace_back();
        return true;
      }
      continue;
    }
    // Reached with a carriage return just after a quoted field; an unquoted one has already
    // swallowed its own.
    if (text[pos] == '\r') ++pos;
    ++pos;  // the '\n'
    ++line;
    return true;
  }
}

// What separates the fields: a comma, unless the header line (the first that
// is not empty) has none and has semicolons, as spreadsheets write CSV in
// many languages, or tabs.
char CsvSeparator(std::string_view text) {
  const std::size_t start = text.find_first_not_of("\r\n");
  if (start == std::string_view::npos) return ',';
  // Without a line feed the length comes out huge, and substr cuts it to the end of the text.
  const std::string_view header = text.substr(start, text.find('\n', start) - start);
  if (header.find(',') != std::string_view::npos) return ',';
  if (header.find(';') != std::string_view::npos) return ';';
  if (header.find('\t') != std::string_view::npos) return '\t';
  return ',';
}

}  // namespace

DataTable ParseCsvRows(std::string_view text) {
  text = WithoutByteOrderMark(text);
  const char separator = CsvSeparator(text);
  DataTable table;
  std::size_t pos = 0, line = 1;
  bool haveHeader = false;
  CsvRecord record;
  while (pos < text.size()) {
    // Empty lines must be passed here, since ReadCsvRecord would turn one into a record with a
    // single empty field.
    if (text[pos] == '\n' || text.substr(pos, 2) == "\r\n") {
      pos += text[pos] == '\n' ? 1 : 2;
      ++line;
      continue;
    }
    if (!ReadCsvRecord(text, separator, pos, line, record)) {
      table.error = OnLine(record.line, "a quoted field is never closed");
      return table;
    }
    if (!haveHeader) {
      if (!record.fault.empty()) {
        table.error = OnLine(record.line, record.fault);
        return table;
      }
      // The views point into record.fields, so the names may be moved out just after the last
      // lookup. Empty names are not compared and may repeat.
      std::unordered_set<std::string_view> seen;
      for (const std::string& name : record.fields)
        if (!name.empty() && !seen.insert(name).second) {
          table.error = OnLine(record.line, "the header names the field \"" + name + "\" twice");
          return table;
        }
      table.fields = std::move(record.fields);
      haveHeader = true;
      continue;
    }
    DataRow row;
    row.line = record.line;
    row.fault = std::move(record.fault);
    if (row.fault.empty() && record.fields.size() > table.fields.size())
      row.fault = "the row has " + std::to_string(record.fields.size()) + " fields, the header names " +
                  std::to_string(table.fields.size());
    // New values start as Missing. With three header names, the row "x," gives the texts "x" and
    // "" and then one Missing, so an empty field differs from an absent one.
    row.values.resize(table.fields.size());
    for (std::size_t i = 0; i < record.fields.size() && i < row.values.size(); ++i)
      row.values[i] = {DataValue::State::Text, std::move(record.fields[i])};
    table.rows.push_back(std::move(row));
  }
  if (!haveHeader) table.error = "the data file is empty: its first line names the fields";
  return table;
}

}  // namespace tsw
