/*
 * Maps rows of an effect's choice list to catalog entries and works out which mirrorings are still
 * due.
 */
#include "model/effects.h"

#include <algorithm>

namespace tsw {

std::vector<const EffectDefinition*> EffectChoiceOrder(EffectKind kind, const EffectCatalog& catalog) {
  std::vector<const EffectDefinition*> order;
  order.reserve(catalog.size());
  // These pointers lead into the catalog's own vector and dangle once it reallocates.
  for (const EffectDefinition& entry : catalog) order.push_back(&entry);
  if (kind == EffectKind::InnerGlow) std::reverse(order.begin(), order.end());
  return order;
}

EffectDefinition* FindEffectEntry(EffectCatalogs& catalogs, EffectKind kind, int entryIndex) {
  EffectCatalog& catalog = catalogs.of(kind);
  if (entryIndex < 0 || static_cast<std::size_t>(entryIndex) >= catalog.size()) return nullptr;
  const std::size_t row = static_cast<std::size_t>(entryIndex);
  // Must agree with EffectChoiceOrder: of 5 glows, row 0 is entry 4.
  return kind == EffectKind::InnerGlow ? &catalog[catalog.size() - 1 - row] : &catalog[row];
}

void AlignPendingFlips(Project& project, const EffectCatalogs& catalogs) {
  for (EffectKind kind : kEffectKinds) {
    EffectSlot& slot = project.effect(kind);
    // Looking the entry up never changes the catalogs.
    const EffectDefinition* entry = FindEffectEntry(const_cast<EffectCatalogs&>(catalogs), kind, slot.EntryIndex);
    const int lieVert = entry ? entry->MirroredVert : 0, lieHoriz = entry ? entry->MirroredHoriz : 0;
    // Only the parity of the stored flips counts. Stored 1 on an overlay already mirrored leaves 0
    // pending; stored 0 on a mirrored one leaves 1, which turns it back.
    slot.PendingFlipVert = (slot.FlippedVert & 1) != lieVert ? 1 : 0;
    slot.PendingFlipHoriz = (slot.FlippedHoriz & 1) != lieHoriz ? 1 : 0;
  }
}

}  // namespace tsw
