/*
 * Matches the wanted fields to table columns, checks a row against them, then writes its values
 * and pictures into a project. The steps depend on that order: the row check looks columns up
 * without testing for them, and the filling takes values without looking at their state.
 * FillFromRow runs the whole chain for one row and stops at the first fault.
 */
#include "batch/row_filling.h"

namespace tsw {
namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

FieldColumns FindFieldColumns(const DataTable& table, const std::vector<std::string>& fields) {
  FieldColumns columns;
  columns.fields = fields;
  // emplace keeps the first index if a field name occurs twice.
  for (std::size_t i = 0; i < table.fields.size(); ++i) columns.column.emplace(table.fields[i], i);
  if (!table.rows.empty())
    for (const std::string& field : fields)
      if (!columns.column.count(field)) {
        columns.error = "no row has the field " + Quoted(field);
        break;
      }
  return columns;
}

std::string RowFault(const DataRow& row, const FieldColumns& columns) {
  if (!row.fault.empty()) return row.fault;
  for (const std::string& field : columns.fields) {
    // at() throws for a field without a column, hence the need for columns without an error.
    const DataValue& value = row.values[columns.column.at(field)];
    if (value.state == DataValue::State::Missing) return "no value for the field " + Quoted(field);
    if (value.state == DataValue::State::Bad)
      return "the field " + Quoted(field) + " holds " + value.text + ", not a text or a number";
  }
  return {};
}

std::string FillProjectFromRow(Project& project, const ProjectTemplate& slots, const DataRow& row,
                               const FieldColumns& columns, const PictureSource& pictures) {
  FillProject(project, slots, [&](const std::string& field) {
    return std::optional<std::string>(row.values[columns.column.at(field)].text);
  });
  // This has to follow FillProject, since ImagePath names the picture only once its fields are
  // filled. A failure returns with the project already partly changed.
  for (const ProjectTemplate::Slot& slot : slots.slots) {
    if (!slot.image) continue;
    ImageLayer& layer = project.ImageLayers[slot.layer];
    SharedImageResult picture = pictures(layer.ImagePath);
    if (!picture.image) return "the picture " + Quoted(layer.ImagePath) + " cannot be read: " + picture.message;
    SetLayerImage(layer, std::move(picture.image), std::move(picture.frames));
  }
  return {};
}

RowFill FillFromRow(const Project& project, const DataTable& table, std::size_t row) {
  const ProjectTemplate slots = FindProjectFields(project);
  if (!slots.error.empty()) return {std::nullopt, slots.error};
  const FieldColumns columns = FindFieldColumns(table, slots.fields);
  if (!columns.error.empty()) return {std::nullopt, columns.error};
  // Checked here because a table without rows passes FindFieldColumns without an error.
  if (row >= table.rows.size()) return {std::nullopt, "the data has no such row"};
  if (std::string fault = RowFault(table.rows[row], columns); !fault.empty()) return {std::nullopt, fault};
  // Filling a copy leaves the caller's project unchanged, and a half-filled one is dropped on a
  // fault.
  Project filled = project;
  std::string fault = FillProjectFromRow(filled, slots, table.rows[row], columns, LoadSharedImageFile);
  if (!fault.empty()) return {std::nullopt, fault};
  return {std::move(filled), {}};
}

}  // namespace tsw
