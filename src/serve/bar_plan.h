#pragma once

#include <string>
#include <string_view>

#include "serve/bar_drawing.h"
#include "serve/bar_templates.h"

namespace tsw {

// What a request's target comes to before anything is drawn: a bar to draw,
// or an error bar saying what is wrong.
struct BarPlan {
  // 200 for a bar and for an error bar about a template that exists; 404
  // when no template answers to the path.
  int status = 200;
  std::string error;  // the error bar's message (printable ASCII); empty for a bar
  BarJob job;         // what to draw, for a bar
  // SHA-256 (hex) of all that the bytes depend on: the template's digest,
  // the format and the values; for an error bar, of its message. The same on
  // every machine with the same files.
  std::string key;
  std::string etag;  // a bar's strong entity tag, quoted; empty for an error bar
};

BarPlan PlanBar(const BarTemplateSet& set, std::string_view target);

// An error bar's plan: `message` made printable and cut short.
BarPlan ErrorPlan(int status, std::string_view message);

// Whether an If-None-Match header's value matches `etag`: "*", or a list
// holding it (weak tags compared weakly, as the header asks).
bool EtagMatches(std::string_view ifNoneMatch, std::string_view etag);

}  // namespace tsw
