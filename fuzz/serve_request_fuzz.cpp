// The fuzz target of a live bar's request target: any bytes as the target of
// a GET, read as a bar's path and query with every value checked, planned
// against a template with two fields, and written to the log. A plan names
// a template only with values that pass the checks; a log line and an error
// message hold printable ASCII only; a broken promise traps.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "model/project.h"
#include "model/template_fields.h"
#include "serve/bar_plan.h"
#include "serve/bar_query.h"

namespace {

void Require(bool promise) {
  if (!promise) __builtin_trap();
}

bool Printable(std::string_view text) {
  for (const char c : text)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

const tsw::BarTemplateSet& Templates() {
  static const auto set = [] {
    auto bar = std::make_shared<tsw::BarTemplate>();
    bar->name = "guild";
    tsw::TextLayer text;
    text.Id = 1;
    tsw::SetLayerText(text, "{name} of {rank}");
    bar->project.LayerOrder.push_back(text.Id);
    bar->project.TextLayers.push_back(text);
    bar->places = tsw::FindProjectFields(bar->project);
    bar->digest = "fuzz";
    auto templates = std::make_unique<tsw::BarTemplateSet>();
    templates->byName.emplace(bar->name, bar);
    return templates;
  }();
  return *set;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 32768) return 0;
  const std::string_view target(reinterpret_cast<const char*>(data), size);
  const tsw::BarTarget parsed = tsw::ParseBarTarget(target);
  if (parsed.bar) Require(tsw::IsTemplateName(parsed.name));
  if (parsed.bar && parsed.fault.empty()) {
    Require(parsed.fields.size() <= tsw::kMaxQueryFields);
    for (std::size_t i = 0; i < parsed.fields.size(); ++i) {
      Require(!parsed.fields[i].first.empty());
      Require(tsw::FieldValueFault(parsed.fields[i].first, parsed.fields[i].second).empty());
      for (std::size_t j = 0; j < i; ++j) Require(parsed.fields[j].first != parsed.fields[i].first);
    }
    if (parsed.keyed) Require(tsw::FieldValueFault("key", parsed.key).empty());
  }
  const std::string logged = tsw::LoggedPath(target);
  Require(Printable(logged) && logged.size() <= 300);

  const tsw::BarPlan plan = tsw::PlanBar(Templates(), target);
  Require(plan.status == 200 || plan.status == 404);
  Require(plan.key.size() == 64);
  if (plan.error.empty()) {
    Require(parsed.bar && parsed.fault.empty() && !plan.etag.empty() && plan.job.bar != nullptr);
    Require(plan.job.row.values.size() == 2);
  } else {
    Require(plan.etag.empty() && Printable(plan.error) && plan.error.size() <= 103);
  }
  return 0;
}
