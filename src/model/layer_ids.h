#pragma once

#include <cstdint>
#include <random>
#include <unordered_set>
#include <vector>

namespace tsw {

// Identity of a layer or an effect catalog entry for one run of the program.
using LayerId = std::int32_t;
inline constexpr LayerId kMaxLayerId = 99'999'999;

// Every id ever issued in the run. Ids are never returned to the pool:
// removing a layer or opening another project leaves them taken.
class LayerIdRegistry {
 public:
  LayerIdRegistry();
  // A uniformly drawn id in 0..99,999,999 that was never issued before.
  LayerId NewLayerId();
  bool IsLayerIdUsed(LayerId id) const;
  std::size_t size() const { return issued_.size(); }

 private:
  std::mt19937 random_;
  std::unordered_set<LayerId> issued_;
};

// The run's registry, shared by layers of both kinds and catalog entries.
LayerIdRegistry& GlobalLayerIds();
LayerId NewLayerId();
bool IsLayerIdUsed(LayerId id);

}  // namespace tsw
