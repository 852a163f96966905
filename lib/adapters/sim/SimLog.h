#pragma once
// A record the simulation keeps for tests: entries in the order they happened. It is bounded
// so that a long --simulate session does not grow without end: once full, the oldest quarter
// is dropped.

#include <cstddef>
#include <utility>
#include <vector>

namespace tq58 {

template <typename T>
class SimLog {
 public:
  explicit SimLog(std::size_t limit = std::size_t{1} << 18) : limit_(limit < 4 ? 4 : limit) {}

  void Add(T entry) {
    if (entries_.size() >= limit_) {
      const auto drop = static_cast<std::ptrdiff_t>(limit_ / 4);
      entries_.erase(entries_.begin(), entries_.begin() + drop);
    }
    entries_.push_back(std::move(entry));
  }
  void Clear() { entries_.clear(); }

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const T& operator[](std::size_t i) const { return entries_[i]; }
  const T& back() const { return entries_.back(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }
  const std::vector<T>& Entries() const { return entries_; }

 private:
  std::size_t limit_;
  std::vector<T> entries_;
};

}  // namespace tq58
