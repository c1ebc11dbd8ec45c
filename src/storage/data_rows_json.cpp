// The JSON half of the data files: an array of flat objects, read through
// nlohmann's SAX interface so that each row knows the line it starts on and
// nothing but the rows is ever built.
#include <cstddef>
#include <iterator>
#include <nlohmann/json.hpp>
#include <unordered_map>
#include <unordered_set>

#include "storage/data_rows.h"

namespace tsw {
namespace {

// Walks the text for the parser and counts the line breaks it has passed:
// when the parser reports a "{", that is the last character read.
class LineCountingIterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  LineCountingIterator() = default;
  LineCountingIterator(const char* at, std::size_t* breaks) : at_(at), breaks_(breaks) {}
  reference operator*() const { return *at_; }
  LineCountingIterator& operator++() {
    if (*at_ == '\n') ++*breaks_;
    ++at_;
    return *this;
  }
  LineCountingIterator operator++(int) {
    LineCountingIterator before = *this;
    ++*this;
    return before;
  }
  friend bool operator==(const LineCountingIterator& a, const LineCountingIterator& b) { return a.at_ == b.at_; }

 private:
  const char* at_ = nullptr;
  std::size_t* breaks_ = nullptr;
};

class RowCollector : public nlohmann::json_sax<nlohmann::json> {
 public:
  explicit RowCollector(const std::size_t& breaks) : breaks_(breaks) {}

  DataTable Finish() {
    for (DataRow& row : table_.rows) row.values.resize(table_.fields.size());
    return std::move(table_);
  }
  void Fail(std::string error) {
    if (table_.error.empty()) table_.error = std::move(error);
  }

  bool null() override { return Scalar({DataValue::State::Bad, "null"}); }
  bool boolean(bool) override { return Scalar({DataValue::State::Bad, "true or false"}); }
  bool number_integer(number_integer_t value) override { return Scalar({DataValue::State::Text, std::to_string(value)}); }
  bool number_unsigned(number_unsigned_t value) override {
    return Scalar({DataValue::State::Text, std::to_string(value)});
  }
  bool number_float(number_float_t, const string_t& written) override {
    return Scalar({DataValue::State::Text, written});
  }
  bool string(string_t& value) override { return Scalar({DataValue::State::Text, std::move(value)}); }
  bool binary(binary_t&) override { return Scalar({DataValue::State::Bad, "binary data"}); }

  bool start_object(std::size_t) override {
    if (skip_ > 0 || depth_ == 2) return Nested("an object");
    if (depth_ == 0) return NotAnArray();
    depth_ = 2;
    table_.rows.push_back({breaks_ + 1, {}, {}});
    keysOfRow_.clear();
    return true;
  }
  bool key(string_t& name) override {
    if (skip_ > 0) return true;
    key_ = std::move(name);
    if (!keysOfRow_.insert(key_).second && table_.rows.back().fault.empty())
      table_.rows.back().fault = "the object names the field \"" + key_ + "\" twice";
    return true;
  }
  bool end_object() override {
    if (skip_ > 0) {
      --skip_;
      return true;
    }
    depth_ = 1;
    return true;
  }
  bool start_array(std::size_t) override {
    if (skip_ > 0 || depth_ >= 1) return Nested("an array");
    depth_ = 1;
    return true;
  }
  bool end_array() override {
    if (skip_ > 0) {
      --skip_;
      return true;
    }
    depth_ = 0;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& fault) override {
    // "[json.exception.parse_error.101] parse error at line 3, column 7: ..."
    std::string what = fault.what();
    if (const auto end = what.find("] "); what.rfind("[json.exception", 0) == 0 && end != std::string::npos)
      what.erase(0, end + 2);
    Fail(std::move(what));
    return false;
  }

 private:
  bool NotAnArray() {
    Fail("the data file is not a JSON array of objects");
    return false;
  }
  // A value inside the top array or inside a row.
  bool Scalar(DataValue value) {
    if (skip_ > 0) return true;
    if (depth_ == 0) return NotAnArray();
    if (depth_ == 1) {
      table_.rows.push_back({breaks_ + 1, {}, "the row is not an object"});
      return true;
    }
    const auto [at, added] = fieldIndex_.try_emplace(key_, table_.fields.size());
    if (added) table_.fields.push_back(key_);
    std::vector<DataValue>& values = table_.rows.back().values;
    if (values.size() <= at->second) values.resize(at->second + 1);
    values[at->second] = std::move(value);
    return true;
  }
  // An object or array where a row or a value belongs: skipped to its end.
  bool Nested(const char* what) {
    if (skip_ == 0 && !Scalar({depth_ == 2 ? DataValue::State::Bad : DataValue::State::Text, what})) return false;
    ++skip_;
    return true;
  }

  const std::size_t& breaks_;
  DataTable table_;
  int depth_ = 0;         // 0 outside, 1 in the array, 2 in a row
  std::size_t skip_ = 0;  // how deep inside a skipped object or array
  std::string key_;
  std::unordered_map<std::string, std::size_t> fieldIndex_;
  std::unordered_set<std::string> keysOfRow_;
};

}  // namespace

DataTable ParseJsonRows(std::string_view text) {
  std::size_t breaks = 0;
  RowCollector rows(breaks);
  const LineCountingIterator first(text.data(), &breaks), last(text.data() + text.size(), &breaks);
  const bool parsed = nlohmann::json::sax_parse(first, last, &rows);
  if (!parsed) rows.Fail("the data file is not a JSON array of objects");
  return rows.Finish();
}

}  // namespace tsw
