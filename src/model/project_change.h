#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <variant>
#include <vector>

#include "model/project.h"

namespace tsw {

// The values of a project that are not layers: the effects, the border,
// the gradient and the animation.
struct ProjectSettings {
  std::array<EffectSlot, 3> Effects;
  int AddBorders = 1;
  RgbColor BordersColor = kDefaultBordersColor;
  int GradientType = 0;
  std::array<int, 6> Colors{};  // first red, green, blue, second red, green, blue
  AnimationSettings Animation;

  friend bool operator==(const ProjectSettings&, const ProjectSettings&) = default;
};

ProjectSettings SettingsOf(const Project& project);

// One layer as it stands, with its place in its collection.
struct LayerState {
  std::size_t slot = 0;
  std::variant<TextLayer, ImageLayer> values;

  friend bool operator==(const LayerState&, const LayerState&) = default;
};

// A change to the layers that carry one id, named by that id: no state
// before means the layer was added, none after that it was removed. An id is
// meant to name one layer; a file may give it to several, and then they are
// all kept, in the order FindLayer meets them.
struct LayerChange {
  LayerId id = 0;
  std::vector<LayerState> before, after;
};

// What one edit changed in a project, as the old and the new values of what
// it touched. The project's file path is not part of it.
struct ProjectChange {
  std::optional<ProjectSettings> settingsBefore, settingsAfter;
  std::vector<LayerChange> layers;
  std::optional<std::vector<LayerId>> orderBefore, orderAfter;

  bool empty() const { return !settingsBefore && layers.empty() && !orderBefore; }
};

// The change that turns `before` into `after`. Layers are matched by id and
// compared by their values; where one sits in its collection does not count
// as a change.
ProjectChange CompareProjects(const Project& before, const Project& after);

// One change for `first` followed by `then`: the old values of the first,
// the new values of the last to touch each part.
ProjectChange CombineChanges(ProjectChange first, ProjectChange then);

// Puts the old values back (undo) or the new ones (redo). Layers are looked
// up by id. A changed mirroring of an effect is requested again, as the flip
// buttons request it, so the next render turns the catalog picture.
enum class ChangeDirection { Undo, Redo };
void ApplyProjectChange(Project& project, const ProjectChange& change, ChangeDirection direction);

}  // namespace tsw
