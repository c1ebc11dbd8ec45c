#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "batch/row_filling.h"
#include "render/compositor.h"
#include "serve/bar_query.h"
#include "serve/bar_templates.h"
#include "storage/data_rows.h"

namespace tsw {

// A bar to draw: a template, the row that fills its fields, the format.
struct BarJob {
  std::shared_ptr<const BarTemplate> bar;
  DataRow row;
  FieldColumns columns;
  BarFormat format = BarFormat::Png;
};

// One thread's means of drawing bars. Fonts and the catalogs' pictures may
// be used by one thread at a time, so each painter keeps copies of its own
// of every template it drew, for as long as the template stays loaded.
class BarPainter {
 public:
  // The bytes tsw-render --data writes for the same row, or empty bytes
  // with `fault` set.
  std::vector<std::uint8_t> draw(const BarJob& job, std::string& fault);

 private:
  struct Own {
    std::weak_ptr<const BarTemplate> bar;
    Project project;
    EffectCatalogs catalogs;
  };
  Own& ownFor(const std::shared_ptr<const BarTemplate>& bar);

  std::unordered_map<const BarTemplate*, Own> own_;
  RenderTargets targets_;
};

// A 350 x 19 PNG that says `message` in the built-in font, black on light red.
std::vector<std::uint8_t> ErrorBarPng(std::string_view message);

}  // namespace tsw
