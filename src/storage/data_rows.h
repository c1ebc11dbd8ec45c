#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tsw {

// The rows of a data file that fills a project's fields, one bar a row:
// CSV with a header row naming the fields, or JSON, an array of objects.

// The largest data file read: far more rows than any club has members,
// and little enough to hold in memory with its values.
inline constexpr std::uint64_t kMaxDataFileBytes = 64ull << 20;

struct DataValue {
  enum class State { Missing, Text, Bad };
  State state = State::Missing;
  // The value (UTF-8) for Text; for Bad, what the value is ("null", "an object").
  std::string text;
};

struct DataRow {
  // Where the row starts in the file, from 1: the line of a CSV record's
  // first field, of a JSON object's "{".
  std::size_t line = 0;
  // One value for each of DataTable::fields.
  std::vector<DataValue> values;
  // Why the whole row cannot be used (a CSV record with more fields than the
  // header, a JSON element that is not an object); empty when it can.
  std::string fault;
};

struct DataTable {
  // The field names: a CSV file's header, every name the JSON objects use
  // in order of first use.
  std::vector<std::string> fields;
  std::vector<DataRow> rows;
  // Why the file as a whole cannot be read; empty when it was. Names the
  // line where that helps.
  std::string error;
};

// CSV after RFC 4180: fields separated by commas (or by semicolons or tabs
// when the header line has those and no comma), records by CRLF or LF; a
// field in double quotes may hold separators, line breaks and quotes (doubled).
// UTF-8, with or without a byte order mark. The first record names the
// fields; names must differ. Empty lines are passed over. A record with fewer
// fields than the header lacks the rest (Missing); one with more is faulty,
// as is text after a closing quote. A quote that is never closed spoils the
// whole file.
DataTable ParseCsvRows(std::string_view text);

// JSON: an array of objects whose values are strings or numbers (written as
// the file writes them). A value of any other kind is Bad; an element that
// is not an object, or an object naming a field twice, is a faulty row.
// Anything but an array, or malformed JSON, spoils the whole file.
DataTable ParseJsonRows(std::string_view text);

// Reads the data file at `path` (a regular file of at most
// kMaxDataFileBytes): JSON when its name ends in ".json", CSV when in
// ".csv", otherwise JSON when its first character other than white space
// is "[" and CSV when not.
DataTable ReadDataFile(const std::string& path);

}  // namespace tsw
