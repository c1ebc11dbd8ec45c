#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace tsw {

using BarBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// Encoded bars by key, the least recently used going first once their bytes
// (with their keys) pass the budget. Safe to use from any thread.
class BarCache {
 public:
  explicit BarCache(std::size_t budgetBytes) : budget_(budgetBytes) {}

  BarBytes find(const std::string& key);
  void insert(const std::string& key, BarBytes bytes);
  std::size_t bytes() const;

 private:
  struct Entry {
    std::string key;
    BarBytes bytes;
  };
  static std::size_t Cost(const Entry& entry) { return entry.key.size() + entry.bytes->size() + 128; }

  mutable std::mutex mutex_;
  std::size_t budget_;
  std::size_t used_ = 0;
  std::list<Entry> order_;  // most recently used first
  std::unordered_map<std::string, std::list<Entry>::iterator> byKey_;
};

}  // namespace tsw
