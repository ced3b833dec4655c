// Large allocations on transparent huge pages.
//
// An export holds a few buffers the size of the draft: the draft itself and the JSON reader's
// index of it. Fresh memory is costly to fault in 4 KiB at a time (on virtual machines a fault
// can cost several microseconds), far more than parsing the bytes that fill it. So this
// program's operator new maps blocks of half a MiB or more itself, 2 MiB aligned, and asks the
// kernel for huge pages there. Smaller blocks come from malloc as usual; a system without
// transparent huge pages simply ignores the advice.
//
// Every replaceable form of operator new and delete is replaced, so whichever pair the code
// uses, the block goes back to where it came from. A block is known to be ours by the registry
// of mapped blocks alone: nothing outside a block is ever read to tell.
#include <sys/mman.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <utility>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TEKORA_ASAN 1
#endif
#elif defined(__SANITIZE_ADDRESS__)
#define TEKORA_ASAN 1
#endif
#ifdef TEKORA_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kWorthIt = std::size_t{512} << 10;

std::uintptr_t RoundUp(std::uintptr_t value, std::size_t to) {
  return (value + to - 1) & ~(to - 1);
}

// The mapped blocks by address. An export has only a handful alive at once; when the registry
// is full, further large blocks simply come from malloc.
class HugeBlockRegistry {
 public:
  struct Block {
    std::uintptr_t start = 0;
    std::size_t size = 0;    // asked for
    std::size_t mapped = 0;  // whole huge pages
  };

  bool Add(const Block& block) {
    const std::lock_guard lock(mutex_);
    for (Block& slot : slots_) {
      if (slot.start == 0) {
        slot = block;
        return true;
      }
    }
    return false;
  }

  // The block that starts at `start`, taken out of the registry; an empty block if none does.
  Block Take(std::uintptr_t start) {
    const std::lock_guard lock(mutex_);
    for (Block& slot : slots_) {
      if (slot.start == start) return std::exchange(slot, Block{});
    }
    return {};
  }

 private:
  std::mutex mutex_;
  std::array<Block, 64> slots_{};
};

// Constant-initialized, so it works for allocations made before main and after exit.
constinit HugeBlockRegistry registry;

// An AddressSanitizer build reports reads and writes past the size asked for, as it does for
// malloc's blocks.
void HideSlack([[maybe_unused]] const HugeBlockRegistry::Block& block) {
#ifdef TEKORA_ASAN
  ASAN_POISON_MEMORY_REGION(reinterpret_cast<void*>(block.start + block.size),
                            block.mapped - block.size);
#endif
}

void ShowSlack([[maybe_unused]] const HugeBlockRegistry::Block& block) {
#ifdef TEKORA_ASAN
  ASAN_UNPOISON_MEMORY_REGION(reinterpret_cast<void*>(block.start + block.size),
                              block.mapped - block.size);
#endif
}

void* MapHugeBlock(std::size_t size) {
  if (size > SIZE_MAX - 2 * kHugePage) return nullptr;
  const std::size_t mapped = RoundUp(size, kHugePage);
  // Map one huge page too many, then give back the slack on either side of the aligned block.
  const std::size_t reserved = mapped + kHugePage;
  void* raw = ::mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto rawStart = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t start = RoundUp(rawStart, kHugePage);
  const std::uintptr_t end = start + mapped;
  if (start > rawStart) ::munmap(raw, start - rawStart);
  if (rawStart + reserved > end) ::munmap(reinterpret_cast<void*>(end), rawStart + reserved - end);

  const HugeBlockRegistry::Block block{start, size, mapped};
  if (!registry.Add(block)) {
    ::munmap(reinterpret_cast<void*>(start), mapped);
    return nullptr;
  }
  ::madvise(reinterpret_cast<void*>(start), mapped, MADV_HUGEPAGE);
  HideSlack(block);
  return reinterpret_cast<void*>(start);
}

void* AllocateFromMalloc(std::size_t size, std::size_t alignment) {
  if (size == 0) size = 1;
  if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
  void* block = nullptr;
  return ::posix_memalign(&block, alignment, size) == 0 ? block : nullptr;
}

// Our blocks start on a huge page, which serves every alignment up to one.
void* TryAllocate(std::size_t size, std::size_t alignment) {
  if (size >= kWorthIt && alignment <= kHugePage) {
    if (void* block = MapHugeBlock(size)) return block;
  }
  return AllocateFromMalloc(size, alignment);
}

void* Allocate(std::size_t size, std::size_t alignment) {
  for (;;) {
    if (void* block = TryAllocate(size, alignment)) return block;
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

void* AllocateOrNull(std::size_t size, std::size_t alignment) noexcept {
  try {
    return Allocate(size, alignment);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void Release(void* pointer) noexcept {
  if (pointer == nullptr) return;
  const auto address = reinterpret_cast<std::uintptr_t>(pointer);
  // Only a huge-page boundary can start one of ours; anything else skips the registry.
  if (address % kHugePage == 0) {
    if (const HugeBlockRegistry::Block block = registry.Take(address); block.start != 0) {
      ShowSlack(block);
      ::munmap(pointer, block.mapped);
      return;
    }
  }
  std::free(pointer);
}

std::size_t Alignment(std::align_val_t alignment) { return static_cast<std::size_t>(alignment); }

constexpr std::size_t kPlain = alignof(std::max_align_t);

}  // namespace

void* operator new(std::size_t size) { return Allocate(size, kPlain); }
void* operator new[](std::size_t size) { return Allocate(size, kPlain); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return AllocateOrNull(size, kPlain);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return AllocateOrNull(size, kPlain);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  return Allocate(size, Alignment(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return Allocate(size, Alignment(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return AllocateOrNull(size, Alignment(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return AllocateOrNull(size, Alignment(alignment));
}

void operator delete(void* block) noexcept { Release(block); }
void operator delete[](void* block) noexcept { Release(block); }
void operator delete(void* block, std::size_t) noexcept { Release(block); }
void operator delete[](void* block, std::size_t) noexcept { Release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { Release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Release(block); }
void operator delete(void* block, std::align_val_t) noexcept { Release(block); }
void operator delete[](void* block, std::align_val_t) noexcept { Release(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { Release(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { Release(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  Release(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  Release(block);
}
