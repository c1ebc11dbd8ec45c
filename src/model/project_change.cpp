#include "model/project_change.h"

#include <algorithm>
#include <map>

namespace tsw {
namespace {

// Every layer of the project by id, text layers first, each collection in
// its own order.
std::map<LayerId, std::vector<LayerState>> LayerStates(const Project& project) {
  std::map<LayerId, std::vector<LayerState>> states;
  for (std::size_t i = 0; i < project.TextLayers.size(); ++i)
    states[project.TextLayers[i].Id].push_back({i, project.TextLayers[i]});
  for (std::size_t i = 0; i < project.ImageLayers.size(); ++i)
    states[project.ImageLayers[i].Id].push_back({i, project.ImageLayers[i]});
  return states;
}

bool SameValues(const std::vector<LayerState>& a, const std::vector<LayerState>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const LayerState& x, const LayerState& y) { return x.values == y.values; });
}

void ApplySettings(Project& project, const ProjectSettings& wanted) {
  for (std::size_t k = 0; k < project.Effects.size(); ++k) {
    EffectSlot& slot = project.Effects[k];
    EffectSlot next = wanted.Effects[k];
    // The catalog picture is mirrored only by a render: request a mirroring
    // where the parity has to change, and keep requests not yet carried out.
    next.PendingFlipVert = slot.PendingFlipVert == 1 || next.FlippedVert != slot.FlippedVert ? 1 : 0;
    next.PendingFlipHoriz = slot.PendingFlipHoriz == 1 || next.FlippedHoriz != slot.FlippedHoriz ? 1 : 0;
    slot = next;
  }
  project.AddBorders = wanted.AddBorders;
  project.BordersColor = wanted.BordersColor;
  project.GradientType = wanted.GradientType;
  project.FirstColorR = wanted.Colors[0];
  project.FirstColorG = wanted.Colors[1];
  project.FirstColorB = wanted.Colors[2];
  project.SecondColorR = wanted.Colors[3];
  project.SecondColorG = wanted.Colors[4];
  project.SecondColorB = wanted.Colors[5];
}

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
           project.SecondColorB}};
}

ProjectChange CompareProjects(const Project& before, const Project& after) {
  ProjectChange change;
  if (ProjectSettings old = SettingsOf(before), now = SettingsOf(after); old != now) {
    change.settingsBefore = std::move(old);
    change.settingsAfter = std::move(now);
  }
  if (before.LayerOrder != after.LayerOrder) {
    change.orderBefore = before.LayerOrder;
    change.orderAfter = after.LayerOrder;
  }
  auto old = LayerStates(before), now = LayerStates(after);
  for (auto& [id, states] : old) {
    auto found = now.find(id);
    std::vector<LayerState> newStates;
    if (found != now.end()) {
      newStates = std::move(found->second);
      now.erase(found);
    }
    if (!SameValues(states, newStates)) change.layers.push_back({id, std::move(states), std::move(newStates)});
  }
  for (auto& [id, states] : now) change.layers.push_back({id, {}, std::move(states)});
  return change;
}

void ApplyProjectChange(Project& project, const ProjectChange& change, ChangeDirection direction) {
  const bool undo = direction == ChangeDirection::Undo;
  if (const auto& settings = undo ? change.settingsBefore : change.settingsAfter) ApplySettings(project, *settings);

  // Out with every changed layer, then in with the wanted states, each at
  // its place in its collection.
  std::vector<std::pair<std::size_t, TextLayer>> texts;
  std::vector<std::pair<std::size_t, ImageLayer>> images;
  for (const LayerChange& layer : change.layers) {
    const LayerId id = layer.id;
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
