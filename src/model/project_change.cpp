/*
 * Works out what differs between two projects as a record of old and new values, merges two such
 * records into one, and writes either side of a record back into a project. Layers are grouped by
 * id, so layers that share an id are compared, stored and replaced together. Each recorded layer
 * carries its slot, the index it had in its own collection, which is what puts it back in the
 * right place. The records hold copies, so they outlive the projects they came from and can be
 * applied again and again.
 */
#include "model/project_change.h"

#include <algorithm>
#include <unordered_map>

namespace tsw {
namespace {

// Where a layer of the project sits, found by its id.
struct Place {
  std::size_t slot = 0;
  const TextLayer* text = nullptr;
  const ImageLayer* image = nullptr;
};

// Every layer of the project by id, text layers first, each collection in
// its own order. Nothing is copied until a change is found.
std::unordered_map<LayerId, std::vector<Place>> LayerPlaces(const Project& project) {
  // The places point into the project's own vectors, so the map may be used only while those
  // layers are neither added to, removed nor moved.
  std::unordered_map<LayerId, std::vector<Place>> places;
  places.reserve(project.TextLayers.size() + project.ImageLayers.size());
  for (std::size_t i = 0; i < project.TextLayers.size(); ++i)
    places[project.TextLayers[i].Id].push_back({i, &project.TextLayers[i], nullptr});
  for (std::size_t i = 0; i < project.ImageLayers.size(); ++i)
    places[project.ImageLayers[i].Id].push_back({i, nullptr, &project.ImageLayers[i]});
  return places;
}

// Lists of different length are unequal, so an added or removed layer shows up as a difference. A
// text and an image layer under the same id differ too. The last comparison relies on each place
// having one of its two pointers set, as LayerPlaces fills them.
bool SameValues(const std::vector<Place>& a, const std::vector<Place>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Place& x, const Place& y) {
    if (x.text != nullptr || y.text != nullptr) return x.text != nullptr && y.text != nullptr && *x.text == *y.text;
    return *x.image == *y.image;
  });
}

// Copies the layers out, since the places only point into a project that may change later.
std::vector<LayerState> StatesAt(const std::vector<Place>& places) {
  std::vector<LayerState> states;
  for (const Place& place : places) {
    if (place.text != nullptr) states.push_back({place.slot, *place.text});
    if (place.image != nullptr) states.push_back({place.slot, *place.image});
  }
  return states;
}

void ApplySettings(Project& project, const ProjectSettings& wanted) {
  for (std::size_t k = 0; k < project.Effects.size(); ++k) {
    EffectSlot& slot = project.Effects[k];
    // Both pending requests in this copy are overwritten below, so a request stored in the record
    // is never replayed as such; only the difference in parity counts.
    EffectSlot next = wanted.Effects[k];
    // The catalog picture is mirrored only by a render: request a mirroring
    // where the parity has to change, and keep requests not yet carried out.
    next.PendingFlipVert = slot.PendingFlipVert == 1 || next.FlippedVert != slot.FlippedVert ? 1 : 0;
    // The conditional binds last: either an open request or a changed parity gives 1. With parity
    // 0 now and 1 wanted, the request is set; with equal parities and nothing open it stays 0.
    next.PendingFlipHoriz = slot.PendingFlipHoriz == 1 || next.FlippedHoriz != slot.FlippedHoriz ? 1 : 0;
    slot = next;
  }
  project.AddBorders = wanted.AddBorders;
  project.BordersColor = wanted.BordersColor;
  project.GradientType = wanted.GradientType;
  // The six parts are read in the order in which SettingsOf packs them; the two lists must be
  // changed together.
  project.FirstColorR = wanted.Colors[0];
  project.FirstColorG = wanted.Colors[1];
  project.FirstColorB = wanted.Colors[2];
  project.SecondColorR = wanted.Colors[3];
  project.SecondColorG = wanted.Colors[4];
  project.SecondColorB = wanted.Colors[5];
  project.Animation = wanted.Animation;
}

// A slot counts positions in the complete collection, so lower slots have to go in first. With B
// and D left, A for slot 0 and C for slot 2 give A B D, then A B C D; starting with C would end in
// A B D C. A slot past the end appends.
template <typename Layer>
void InsertAtSlots(std::vector<Layer>& layers, std::vector<std::pair<std::size_t, Layer>> placed) {
  std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [slot, layer] : placed)
    layers.insert(layers.begin() + static_cast<std::ptrdiff_t>(std::min(slot, layers.size())), std::move(layer));
}

}  // namespace

ProjectSettings SettingsOf(const Project& project) {
  return {project.Effects,
          project.AddBorders,
          project.BordersColor,
          project.GradientType,
          {project.FirstColorR, project.FirstColorG, project.FirstColorB, project.SecondColorR, project.SecondColorG,
           project.SecondColorB},
          project.Animation};
}

ProjectChange CompareProjects(const Project& before, const Project& after) {
  ProjectChange change;
  // The settings are recorded as a whole: one differing value stores the complete old and new
  // sets.
  if (ProjectSettings old = SettingsOf(before), now = SettingsOf(after); old != now) {
    change.settingsBefore = std::move(old);
    change.settingsAfter = std::move(now);
  }
  if (before.LayerOrder != after.LayerOrder) {
    change.orderBefore = before.LayerOrder;
    change.orderAfter = after.LayerOrder;
  }
  const auto old = LayerPlaces(before);
  auto now = LayerPlaces(after);
  // Each id met here is struck from the new map, so what remains afterwards are the ids only the
  // new project has. The map has no fixed order, and so neither have the recorded layer changes.
  for (const auto& [id, places] : old) {
    const auto found = now.find(id);
    static const std::vector<Place> kNone;
    const std::vector<Place>& newPlaces = found != now.end() ? found->second : kNone;
    if (!SameValues(places, newPlaces)) change.layers.push_back({id, StatesAt(places), StatesAt(newPlaces)});
    // Must follow the comparison, because newPlaces refers to the very entry erased here.
    if (found != now.end()) now.erase(found);
  }
  for (const auto& [id, places] : now) change.layers.push_back({id, {}, StatesAt(places)});
  return change;
}

// Expects `then` to start from the state in which `first` ended. A border colour going from 1 to 2
// and then from 2 to 3 becomes 1 to 3, and the value in between is dropped.
ProjectChange CombineChanges(ProjectChange first, ProjectChange then) {
  ProjectChange both = std::move(first);
  // Old and new settings are set together, so testing the old ones is enough; the same holds for
  // the order.
  if (then.settingsBefore) {
    if (!both.settingsBefore) both.settingsBefore = std::move(then.settingsBefore);
    both.settingsAfter = std::move(then.settingsAfter);
  }
  if (then.orderBefore) {
    if (!both.orderBefore) both.orderBefore = std::move(then.orderBefore);
    both.orderAfter = std::move(then.orderAfter);
  }
  for (LayerChange& layer : then.layers) {
    const auto same = std::find_if(both.layers.begin(), both.layers.end(),
                                   [&layer](const LayerChange& known) { return known.id == layer.id; });
    if (same == both.layers.end())
      both.layers.push_back(std::move(layer));
    else
      same->after = std::move(layer.after);
  }
  // A part changed and changed back is no change.
  if (both.settingsBefore && both.settingsBefore == both.settingsAfter) both.settingsBefore = both.settingsAfter = {};
  if (both.orderBefore && both.orderBefore == both.orderAfter) both.orderBefore = both.orderAfter = {};
  // Only values are compared, not slots. A layer added by the first change and removed by the
  // second has no states on either side and drops out as well.
  std::erase_if(both.layers, [](const LayerChange& layer) {
    return std::equal(layer.before.begin(), layer.before.end(), layer.after.begin(), layer.after.end(),
                      [](const LayerState& a, const LayerState& b) { return a.values == b.values; });
  });
  return both;
}

void ApplyProjectChange(Project& project, const ProjectChange& change, ChangeDirection direction) {
  const bool undo = direction == ChangeDirection::Undo;
  // An unset side means the change did not touch the settings, and the project keeps its own.
  if (const auto& settings = undo ? change.settingsBefore : change.settingsAfter) ApplySettings(project, *settings);

  // Out with every changed layer, then in with the wanted states, each at
  // its place in its collection.
  std::vector<std::pair<std::size_t, TextLayer>> texts;
  std::vector<std::pair<std::size_t, ImageLayer>> images;
  // No layer is inserted until every changed one is out, because a stale layer still in the
  // collection would shift the slots. Pointers into the collections obtained earlier do not
  // survive this.
  for (const LayerChange& layer : change.layers) {
    const LayerId id = layer.id;
    // Both collections are swept, since the states under one id may be text on one side and image
    // on the other.
    std::erase_if(project.TextLayers, [id](const TextLayer& t) { return t.Id == id; });
    std::erase_if(project.ImageLayers, [id](const ImageLayer& i) { return i.Id == id; });
    for (const LayerState& state : undo ? layer.before : layer.after) {
      if (const auto* text = std::get_if<TextLayer>(&state.values)) texts.emplace_back(state.slot, *text);
      if (const auto* image = std::get_if<ImageLayer>(&state.values)) images.emplace_back(state.slot, *image);
    }
  }
  InsertAtSlots(project.TextLayers, std::move(texts));
  InsertAtSlots(project.ImageLayers, std::move(images));

  if (const auto& order = undo ? change.orderBefore : change.orderAfter) project.LayerOrder = *order;
}

}  // namespace tsw
