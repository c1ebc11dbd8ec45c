// The fuzz target of the data files' readers: any bytes, read as CSV and as
// JSON, and every answer must be well formed: a value for each field in
// every row, field names that differ, rows in the order of their lines,
// every line within the text, and no more text in the values than came in.
// A broken promise traps.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_set>

#include "storage/data_rows.h"

namespace {

void Require(bool promise) {
  if (!promise) __builtin_trap();
}

void Check(const tsw::DataTable& table, std::string_view text, bool csv) {
  if (!table.error.empty()) return;
  std::unordered_set<std::string_view> names;
  for (const std::string& name : table.fields) Require(name.empty() || names.insert(name).second);
  std::size_t lines = 1;
  for (const char c : text) lines += c == '\n' ? 1 : 0;
  std::size_t lastLine = 0, valueBytes = 0;
  for (const tsw::DataRow& row : table.rows) {
    Require(row.values.size() == table.fields.size());
    // A CSV record starts below the one before; JSON objects may share a line.
    Require(csv ? row.line > lastLine : row.line >= lastLine);
    Require(row.line >= 1 && row.line <= lines);
    lastLine = row.line;
    for (const tsw::DataValue& value : row.values) {
      if (value.state == tsw::DataValue::State::Text) valueBytes += value.text.size();
      if (value.state == tsw::DataValue::State::Bad) Require(!value.text.empty());
    }
  }
  // CSV copies its values byte for byte; JSON unescapes strings and writes
  // whole numbers anew.
  if (csv) Require(valueBytes <= text.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Check(tsw::ParseCsvRows(text), text, true);
  Check(tsw::ParseJsonRows(text), text, false);
  return 0;
}
