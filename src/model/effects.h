#pragma once

#include <array>
#include <string>
#include <vector>

#include "image/image.h"
#include "model/layer_ids.h"
#include "model/project.h"

namespace tsw {

// One entry of an effect catalog: a named overlay image. The catalog owns the
// image for the whole run; flipping an effect mirrors it in place.
struct EffectDefinition {
  std::string Name;
  Image image;
  LayerId EntryId = 0;
  int StepX = 0;  // scanlines only: tiling steps
  int StepY = 0;
  // How `image` lies now compared with its file: 1 after an odd number of
  // mirrorings in that direction.
  int MirroredVert = 0;
  int MirroredHoriz = 0;
};

// A kind's entries in the order they were read.
using EffectCatalog = std::vector<EffectDefinition>;

struct EffectCatalogs {
  std::array<EffectCatalog, 3> lists;
  EffectCatalog& of(EffectKind kind) { return lists[static_cast<std::size_t>(kind)]; }
  const EffectCatalog& of(EffectKind kind) const { return lists[static_cast<std::size_t>(kind)]; }
};

// The entries of a kind's choice list, in the order the list shows them:
// glows in reverse load order, the other kinds as loaded.
std::vector<const EffectDefinition*> EffectChoiceOrder(EffectKind kind, const EffectCatalog& catalog);

// The entry at row `entryIndex` of the kind's choice list, or null when the
// row does not exist.
EffectDefinition* FindEffectEntry(EffectCatalogs& catalogs, EffectKind kind, int entryIndex);

// After a project is read: the flips it stores describe the chosen overlays
// relative to their files, so each chosen entry is to be mirrored only where
// it lies otherwise now. Sets the slots' pending flips accordingly; in a run
// where nothing was mirrored yet they equal the stored flips.
void AlignPendingFlips(Project& project, const EffectCatalogs& catalogs);

}  // namespace tsw
