/*
 * Turns a request target into a plan: a job to draw with its cache key and etag, or an error with
 * a status and message. PlanBar parses the target, finds the template, then fills the row either
 * from the bar's data table or from the fields given in the query. The first check that fails
 * returns an ErrorPlan; Keyed runs last, since it hashes the finished row. EtagMatches compares a
 * client's header with a plan's etag.
 */
#include "serve/bar_plan.h"

#include <algorithm>

#include "serve/sha256.h"

namespace tsw {
namespace {

// An error bar holds little more than this.
constexpr std::size_t kMaxMessage = 100;

// Printable ASCII only: the message goes into a header and onto a bar drawn
// in the built-in font.
std::string Printable(std::string_view text) {
  std::string out;
  for (const char c : text) out.push_back(c >= 0x20 && c < 0x7F ? c : '?');
  return out;
}

}  // namespace

BarPlan ErrorPlan(int status, std::string_view message) {
  BarPlan plan;
  plan.status = status;
  // Cut before the dots are added, so the error is at most 103 characters long.
  plan.error = Printable(message.substr(0, kMaxMessage));
  if (message.size() > kMaxMessage) plan.error += "...";
  // Equal status and text give an equal key, so repeated errors share one.
  plan.key = Sha256().addField("error").addField(std::to_string(status)).addField(plan.error).hex();
  return plan;
}

namespace {

// Needs the job's row and columns filled. The key covers the template's digest, the format and
// each field's name and text, so a change in one of them gives another key.
void Keyed(BarPlan& plan, std::string_view digest, BarFormat format) {
  Sha256 hash;
  hash.addField(digest).addField(format == BarFormat::Gif ? "gif" : "png");
  for (const std::string& field : plan.job.columns.fields) {
    const DataValue& value = plan.job.row.values[plan.job.columns.column.at(field)];
    hash.addField(field).addField(value.text);
  }
  plan.key = hash.hex();
  plan.etag = "\"" + plan.key.substr(0, 40) + "\"";
}

}  // namespace

BarPlan PlanBar(const BarTemplateSet& set, std::string_view target) {
  const BarTarget parsed = ParseBarTarget(target);
  if (!parsed.bar) return ErrorPlan(404, "no such bar");
  const auto found = set.byName.find(parsed.name);
  if (found == set.byName.end()) return ErrorPlan(404, "no bar named " + parsed.name);
  const std::shared_ptr<BarTemplate>& bar = found->second;
  if (!bar->error.empty()) return ErrorPlan(200, bar->name + ": " + bar->error);
  if (!parsed.fault.empty()) return ErrorPlan(200, parsed.fault);

  BarPlan plan;
  plan.job.bar = bar;
  plan.job.format = parsed.format;
  const std::vector<std::string>& fields = bar->places.fields;
  if (parsed.keyed) {
    // Held for the whole branch so that the table outlives the lookup; the row and columns are
    // then copied into the plan.
    const std::shared_ptr<const BarData> data = bar->data();
    if (!data) return ErrorPlan(200, "this bar has no data file");
    if (!data->error.empty()) return ErrorPlan(200, "data file: " + data->error);
    const auto row = data->rowOfKey.find(parsed.key);
    if (row == data->rowOfKey.end()) return ErrorPlan(200, "no row for this key");
    plan.job.row = data->table.rows[row->second];
    plan.job.columns = data->columns;
    if (std::string fault = RowFault(plan.job.row, plan.job.columns); !fault.empty())
      return ErrorPlan(200, "row " + std::to_string(plan.job.row.line) + ": " + fault);
  } else {
    // Unknown names are rejected before missing ones, so a misspelt field is reported by the name
    // the client sent.
    for (const auto& [name, value] : parsed.fields)
      if (std::find(fields.begin(), fields.end(), name) == fields.end()) return ErrorPlan(200, "unknown field: " + name);
    plan.job.columns.fields = fields;
    for (const std::string& field : fields) {
      const auto given = std::find_if(parsed.fields.begin(), parsed.fields.end(),
                                      [&](const auto& pair) { return pair.first == field; });
      if (given == parsed.fields.end()) return ErrorPlan(200, "missing field: " + field);
      // The column index is the size before the push below, so these two lines must stay in this
      // order.
      plan.job.columns.column.emplace(field, plan.job.row.values.size());
      plan.job.row.values.push_back({DataValue::State::Text, given->second});
    }
  }
  Keyed(plan, bar->digest, parsed.format);
  return plan;
}

bool EtagMatches(std::string_view ifNoneMatch, std::string_view etag) {
  const auto trimmed = [](std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
  };
  while (!ifNoneMatch.empty()) {
    const auto comma = ifNoneMatch.find(',');
    std::string_view tag = trimmed(ifNoneMatch.substr(0, comma));
    // Drops the tag just read; without a comma the rest becomes empty and the loop ends.
    ifNoneMatch = comma == std::string_view::npos ? std::string_view() : ifNoneMatch.substr(comma + 1);
    if (tag == "*") return true;
    // A weak tag counts as its strong form: W/"ab" matches "ab".
    if (tag.substr(0, 2) == "W/") tag.remove_prefix(2);
    if (!etag.empty() && tag == etag) return true;
  }
  return false;
}

}  // namespace tsw
