// A sequence with a gap at the last place of change, so that edits near one another cost
// only the elements between them, however long the sequence is.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace vex::dos::editor {

template <typename T>
class GapBuffer {
 public:
  std::size_t size() const { return items_.size() - gapLength(); }
  bool empty() const { return size() == 0; }

  const T& operator[](std::size_t i) const { return items_[physical(i)]; }
  T& operator[](std::size_t i) { return items_[physical(i)]; }

  // Inserts the values before position i.
  void insert(std::size_t i, std::vector<T> values) {
    if (values.empty()) return;
    reserveGap(values.size());
    moveGap(i);
    for (T& v : values) items_[gapStart_++] = std::move(v);
  }
  void insert(std::size_t i, T value) {
    reserveGap(1);
    moveGap(i);
    items_[gapStart_++] = std::move(value);
  }
  // Removes count elements from position i.
  void erase(std::size_t i, std::size_t count) {
    if (count == 0) return;
    moveGap(i);
    for (std::size_t k = 0; k < count; ++k) items_[gapEnd_ + k] = T();
    gapEnd_ += count;
  }
  void clear() {
    items_.clear();
    gapStart_ = gapEnd_ = 0;
  }

 private:
  std::size_t gapLength() const { return gapEnd_ - gapStart_; }
  std::size_t physical(std::size_t i) const { return i < gapStart_ ? i : i + gapLength(); }

  void moveGap(std::size_t i) {
    if (gapLength() == 0) {
      // Nothing lies between: moving would move elements onto themselves, which may empty them.
      gapStart_ = gapEnd_ = i;
    } else if (i < gapStart_) {
      std::move_backward(items_.begin() + static_cast<std::ptrdiff_t>(i),
                         items_.begin() + static_cast<std::ptrdiff_t>(gapStart_),
                         items_.begin() + static_cast<std::ptrdiff_t>(gapEnd_));
      gapEnd_ -= gapStart_ - i;
      gapStart_ = i;
    } else if (i > gapStart_) {
      const std::size_t n = i - gapStart_;
      std::move(items_.begin() + static_cast<std::ptrdiff_t>(gapEnd_),
                items_.begin() + static_cast<std::ptrdiff_t>(gapEnd_ + n),
                items_.begin() + static_cast<std::ptrdiff_t>(gapStart_));
      gapStart_ += n;
      gapEnd_ += n;
    }
  }

  // Grows the gap (doubling the store) so that at least n elements fit.
  void reserveGap(std::size_t n) {
    if (gapLength() >= n) return;
    const std::size_t tail = items_.size() - gapEnd_;
    const std::size_t grown = std::max(items_.size() * 2, items_.size() + n + 16);
    std::vector<T> next(grown);
    std::move(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(gapStart_),
              next.begin());
    std::move(items_.begin() + static_cast<std::ptrdiff_t>(gapEnd_), items_.end(),
              next.end() - static_cast<std::ptrdiff_t>(tail));
    items_ = std::move(next);
    gapEnd_ = items_.size() - tail;
  }

  std::vector<T> items_;
  std::size_t gapStart_ = 0;
  std::size_t gapEnd_ = 0;
};

}  // namespace vex::dos::editor
