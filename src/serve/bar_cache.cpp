/*
 * Keeps encoded bars in a recency list, with a map from key to list node, both changed together
 * under one mutex.
 */
#include "serve/bar_cache.h"

namespace tsw {

BarBytes BarCache::find(const std::string& key) {
  std::lock_guard lock(mutex_);
  const auto found = byKey_.find(key);
  if (found == byKey_.end()) return nullptr;
  // Splicing moves the node without invalidating the iterator the map holds.
  order_.splice(order_.begin(), order_, found->second);
  return found->second->bytes;
}

void BarCache::insert(const std::string& key, BarBytes bytes) {
  if (!bytes) return;
  std::lock_guard lock(mutex_);
  if (byKey_.count(key) != 0) return;
  Entry entry{key, std::move(bytes)};
  const std::size_t cost = Cost(entry);
  // Refused before the eviction loop, which would otherwise empty the cache for nothing.
  if (cost > budget_) return;
  while (used_ + cost > budget_ && !order_.empty()) {
    used_ -= Cost(order_.back());
    byKey_.erase(order_.back().key);
    order_.pop_back();
  }
  order_.push_front(std::move(entry));
  byKey_.emplace(key, order_.begin());
  used_ += cost;
}

std::size_t BarCache::bytes() const {
  std::lock_guard lock(mutex_);
  return used_;
}

}  // namespace tsw
