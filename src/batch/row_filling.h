#pragma once

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/project.h"
#include "model/template_fields.h"
#include "storage/data_rows.h"
#include "storage/shared_images.h"

namespace tsw {

// How a row of a data table fills a project's fields: the same for every bar
// of a batch and for the editor's preview of one row.

// The columns of a data table that hold the fields wanted.
struct FieldColumns {
  std::vector<std::string> fields;                      // as wanted, in that order
  std::unordered_map<std::string, std::size_t> column;  // a field's index in DataTable::fields
  // "no row has the field "x"" for the first wanted field the table lacks;
  // empty when it has them all, or has no rows at all.
  std::string error;
};
FieldColumns FindFieldColumns(const DataTable& table, const std::vector<std::string>& fields);

// Why the row cannot give every wanted field its value: the row's own fault,
// a field without a value, a value that is neither a text nor a number.
// Empty when it can. Valid only for columns without an error.
std::string RowFault(const DataRow& row, const FieldColumns& columns);

// The pictures that filled paths name, as LoadSharedImageFile reads them.
using PictureSource = std::function<SharedImageResult(const std::string& path)>;

// Gives the project's slots the values of a row that RowFault passed, and
// each image layer whose path holds a field the picture its filled path
// names. Why a picture cannot be read; empty when all is filled. Relative
// paths mean files in the current folder.
std::string FillProjectFromRow(Project& project, const ProjectTemplate& slots, const DataRow& row,
                               const FieldColumns& columns, const PictureSource& pictures);

// All of that for row `row` of `table`: the project filled as the batch
// fills its bar, or why it cannot be (a malformed field in the project, a
// field the table lacks, the row's fault, a picture), naming no line.
struct RowFill {
  std::optional<Project> project;
  std::string fault;
};
RowFill FillFromRow(const Project& project, const DataTable& table, std::size_t row);

}  // namespace tsw
