/*
 * Tests the reader that turns CSV and JSON, given as text or as a file, into a table of field
 * names, rows with their line numbers, and an error text. The parse tests flatten each row into
 * one string with Show, so line, value states and row fault are compared together against short
 * literals. A fault in one row stays with that row and leaves the table's error empty; input that
 * cannot be read as a table sets the error instead. The last test goes through real files to check
 * how the format is chosen and which paths are refused.
 */
#include "storage/data_rows.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "scratch_folder.h"

namespace tsw {
namespace {

using State = DataValue::State;

// A row as "line: value|value|..." with "-" for a missing value and
// "!what" for a bad one, and " fault: ..." when it has one.
std::string Show(const DataRow& row) {
  std::string shown = std::to_string(row.line) + ":";
  for (std::size_t i = 0; i < row.values.size(); ++i) {
    const DataValue& v = row.values[i];
    shown += (i ? "|" : " ") + (v.state == State::Missing ? "-" : v.state == State::Bad ? "!" + v.text : v.text);
  }
  if (!row.fault.empty()) shown += " fault: " + row.fault;
  return shown;
}

std::vector<std::string> Show(const DataTable& table) {
  std::vector<std::string> shown;
  for (const DataRow& row : table.rows) shown.push_back(Show(row));
  return shown;
}

using Rows = std::vector<std::string>;

TEST(DataRows, CsvRecordsQuotesLineBreaksAndTheirLines) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> fields;
    Rows rows;
  };
  const Case cases[] = {
      {"LF, last line without a break", "name,rank\nAda,Lead\nBo,Member", {"name", "rank"}, {"2: Ada|Lead", "3: Bo|Member"}},
      {"CRLF and a byte order mark", "\xEF\xBB\xBFname,rank\r\nAda,Lead\r\n", {"name", "rank"}, {"2: Ada|Lead"}},
      {"quotes, commas and line breaks in a field",
       "name,motto\r\n\"Bo, \"\"the\"\" Builder\",\"two\r\nlines\"\r\nCy,\"\"\n",
       {"name", "motto"},
       {"2: Bo, \"the\" Builder|two\r\nlines", "4: Cy|"}},
      {"empty lines are passed over, empty fields kept", "a,b\n\n,\n\r\nx,\n", {"a", "b"}, {"3: |", "5: x|"}},
      {"a short row lacks the rest, a long one is faulty",
       "a,b,c\n1\n1,2,3,4\n",
       {"a", "b", "c"},
       {"2: 1|-|-", "3: 1|2|3 fault: the row has 4 fields, the header names 3"}},
      {"text after a closing quote", "a,b\n\"x\"y,z\nok,ok\n", {"a", "b"},
       {"2: x|z fault: text follows a closing quote", "3: ok|ok"}},
      {"UTF-8 kept as it is", "név\nŁukasz\n", {"név"}, {"2: Łukasz"}},
      // Spreadsheets in many languages separate with semicolons, and a
      // decimal comma is then a value's own.
      {"semicolons when the header has no comma",
       "\xEF\xBB\xBFname;score\r\nAda;1,5\r\n\"B;o\";2\r\n",
       {"name", "score"},
       {"2: Ada|1,5", "3: B;o|2"}},
      {"tabs when the header has no comma", "\n\nname\trank\nAda\tLead, first\n", {"name", "rank"},
       {"4: Ada|Lead, first"}},
      {"a comma in the header wins", "name,rank;x\nAda,1;2\n", {"name", "rank;x"}, {"2: Ada|1;2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DataTable table = ParseCsvRows(c.text);
    // A row's fault must not spill over into the table: four values under three names still leave
    // this error empty.
    EXPECT_EQ(table.error, "");
    EXPECT_EQ(table.fields, c.fields);
    EXPECT_EQ(Show(table), c.rows);
  }
}

TEST(DataRows, JsonObjectsWithStringsAndNumbersAndTheLineOfEachBrace) {
  const DataTable table = ParseJsonRows(
      "\xEF\xBB\xBF[\n"
      "  {\"name\": \"Ada\", \"level\": 7},\n"
      "  {\"level\": -1.50e1, \"name\": \"Bo \\u0141\"},\n"
      "  {\"name\": \"Cy\",\n"
      "   \"level\": null, \"extra\": {\"deep\": [1, {\"x\": 2}]}}, {\"name\": true},\n"
      "  {\"name\": [\"x\"], \"level\": 18446744073709551615},\n"
      "  \"just text\",\n"
      "  {\"name\": \"a\", \"name\": \"b\"},\n"
      "  {}\n"
      "]\n");
  ASSERT_EQ(table.error, "");
  // Fields stand in the order they are first met. The second object names level before name and
  // changes nothing, and extra, first met in the third, is appended and shows as missing in the
  // rows before it.
  EXPECT_EQ(table.fields, (std::vector<std::string>{"name", "level", "extra"}));
  // Numbers keep the text they have in the file, so -1.50e1 is not reformatted and the largest
  // unsigned 64-bit value loses no digit. An element that is not an object still takes up a row,
  // and of a field named twice the last value stays beside the fault.
  EXPECT_EQ(Show(table), (Rows{"2: Ada|7|-", "3: Bo Ł|-1.50e1|-", "4: Cy|!null|!an object", "5: !true or false|-|-",
                               "6: !an array|18446744073709551615|-", "7: -|-|- fault: the row is not an object",
                               "8: b|-|- fault: the object names the field \"name\" twice", "9: -|-|-"}));
}

TEST(DataRows, FilesThatCannotBeReadAtAll) {
  struct Case {
    const char* what;
    DataTable table;
    std::string error;  // a part of the message
  };
  const Case cases[] = {
      {"an empty CSV file", ParseCsvRows(""), "empty"},
      {"an unclosed quote", ParseCsvRows("a\n1\n\"open\n2\n"), "line 3: a quoted field is never closed"},
      {"a header naming a field twice", ParseCsvRows("a,b,a\n"), "line 1: the header names the field \"a\" twice"},
      {"JSON that is an object", ParseJsonRows("{\"name\": \"Ada\"}"), "not a JSON array of objects"},
      {"JSON that is a string", ParseJsonRows("\"Ada\""), "not a JSON array of objects"},
      {"JSON cut short", ParseJsonRows("[\n{\"name\": \"Ada\"},\n{\"name\": "), "line 3"},
      {"JSON with text after the array", ParseJsonRows("[] []"), "line 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // No expected part is empty, so a table without an error fails here as well.
    EXPECT_NE(c.table.error.find(c.error), std::string::npos) << c.table.error;
  }
}

TEST(DataRows, ReadsByExtensionOrContentOnlyFromRegularFiles) {
  test::ScratchFolder folder;
  // Both texts hold one field with the value 1, so the files below differ only in the line of
  // their row: 1 for the plain JSON, 2 for the CSV and for the JSON that follows a line with just
  // a space.
  const std::string json = "[{\"a\": \"1\"}]\n", csv = "a\n1\n";
  test::WriteFileBytes(folder / "rows.JSON", json);
  test::WriteFileBytes(folder / "rows.csv", csv);
  test::WriteFileBytes(folder / "rows.txt", " \n" + json);
  test::WriteFileBytes(folder / "rows", csv);
  for (const char* name : {"rows.JSON", "rows.csv", "rows.txt", "rows"}) {
    const DataTable table = ReadDataFile(folder / name);
    EXPECT_EQ(table.error, "") << name;
    // The expected line is taken from the table because it depends on the format. Without rows the
    // expectation becomes a list of one empty string, which an empty table cannot equal, so the
    // check fails without touching rows[0].
    EXPECT_EQ(Show(table), (Rows{table.rows.empty() ? "" : std::to_string(table.rows[0].line) + ": 1"})) << name;
  }
  test::WriteFileBytes(folder / "csv.json", csv);  // the extension decides
  EXPECT_NE(ReadDataFile(folder / "csv.json").error, "");
  // Nothing opens this pipe for writing, so an ordinary blocking open for reading would hang the
  // test; the reader has to refuse it before that.
  ASSERT_EQ(::mkfifo((folder / "pipe.csv").c_str(), 0600), 0);
  EXPECT_EQ(ReadDataFile(folder / "pipe.csv").error, "the data file is not a regular file");
  EXPECT_EQ(ReadDataFile(folder / "missing.csv").error, "the data file cannot be read");
}

}  // namespace
}  // namespace tsw
