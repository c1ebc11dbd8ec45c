/*
 * Draws random layer ids and remembers each one issued, so that a repeated draw is noticed and
 * made again.
 */
#include "model/layer_ids.h"

namespace tsw {

LayerIdRegistry::LayerIdRegistry() : random_(std::random_device{}()) {}

LayerId LayerIdRegistry::NewLayerId() {
  std::uniform_int_distribution<LayerId> draw(0, kMaxLayerId);
  LayerId id = draw(random_);
  while (IsLayerIdUsed(id)) id = draw(random_);
  issued_.insert(id);
  return id;
}

bool LayerIdRegistry::IsLayerIdUsed(LayerId id) const { return issued_.count(id) != 0; }

LayerIdRegistry& GlobalLayerIds() {
  // Built on first use, so initialisers of other static objects can already ask for ids.
  static LayerIdRegistry registry;
  return registry;
}

LayerId NewLayerId() { return GlobalLayerIds().NewLayerId(); }
bool IsLayerIdUsed(LayerId id) { return GlobalLayerIds().IsLayerIdUsed(id); }

}  // namespace tsw
