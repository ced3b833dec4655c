// An append-only list whose elements never move, kept in chunks that double in size up to 2 MiB:
// a large draft's lists take few, large blocks (which the command line maps on huge pages, one a
// block, instead of faulting them in 4 KiB at a time), a small draft's few small ones, and no
// block of twice the list's size is ever needed at once, as it is when a vector grows.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

#include "export/base/std_compat.h"

namespace tekora {

template <typename T>
class ChunkedList {
 public:
  void push_back(const T& value) {
    if (inUse_ == 0 || used_ == capacity_) NextChunk();
    chunks_[inUse_ - 1][used_++] = value;
    ++sizes_[inUse_ - 1];
    ++size_;
  }

  // Empties the list and keeps its chunks for what comes next (a batch's next draft).
  void clear() noexcept { inUse_ = used_ = capacity_ = size_ = 0; }

  std::size_t size() const noexcept { return size_; }

  // The last element pushed, which stays where it is until the list is cleared.
  const T& back() const { return chunks_[inUse_ - 1][used_ - 1]; }

  template <typename Visit>
  void ForEach(Visit&& visit) const {
    for (std::size_t chunk = 0; chunk < inUse_; ++chunk) {
      for (std::size_t i = 0; i < sizes_[chunk]; ++i) visit(chunks_[chunk][i]);
    }
  }

 private:
  static constexpr std::size_t kFirst = 64;
  static constexpr std::size_t kLargest =
      std::max<std::size_t>(1, (std::size_t{2} << 20) / sizeof(T));

  void NextChunk() {
    capacity_ = inUse_ == 0 ? kFirst : std::min(capacity_ * 2, kLargest);
    if (inUse_ == chunks_.size()) {
      chunks_.push_back(UninitializedArray<T[]>(capacity_));
      sizes_.push_back(0);
    }
    sizes_[inUse_++] = 0;
    used_ = 0;
  }

  std::vector<std::unique_ptr<T[]>> chunks_;  // chunk i holds min(kFirst << i, kLargest)
  std::vector<std::size_t> sizes_;
  std::size_t inUse_ = 0;     // chunks holding this list's elements, from the first
  std::size_t used_ = 0;      // in the last chunk in use
  std::size_t capacity_ = 0;  // of the last chunk in use
  std::size_t size_ = 0;
};

}  // namespace tekora
