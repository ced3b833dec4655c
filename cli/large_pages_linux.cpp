// Large allocations on transparent huge pages.
//
// An export holds a few buffers the size of the draft: the draft itself and the JSON reader's
// index of it. Fresh memory is costly to fault in 4 KiB at a time (on virtual machines a fault
// can cost several microseconds), far more than parsing the bytes that fill it. So this
// program's operator new maps blocks of half a MiB or more itself, 2 MiB aligned, and asks the
// kernel for huge pages there. Smaller blocks come from malloc as usual; a system without
// transparent huge pages simply ignores the advice.
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kWorthIt = std::size_t{512} << 10;
// Our blocks start one header past a huge-page boundary; no malloc block can carry the tag.
constexpr std::size_t kHeaderSize = 64;
constexpr std::uintptr_t kTag = 0x54656B6F72614850;  // mixed with the block's own address

struct Header {
  std::uintptr_t tag;
  std::size_t mapped;
};

std::uintptr_t RoundUp(std::uintptr_t value, std::size_t to) { return (value + to - 1) & ~(to - 1); }

void* MapHugeBlock(std::size_t size) {
  if (size > SIZE_MAX - kHeaderSize - 2 * kHugePage) return nullptr;
  const std::size_t mapped = RoundUp(size + kHeaderSize, kHugePage);
  void* raw = ::mmap(nullptr, mapped + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  // Map one huge page too many, then give back the slack on either side of the aligned block.
  const auto rawStart = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t start = RoundUp(rawStart, kHugePage);
  const std::uintptr_t end = start + mapped;
  if (start > rawStart) ::munmap(raw, start - rawStart);
  if (rawStart + mapped + kHugePage > end) ::munmap(reinterpret_cast<void*>(end), rawStart + mapped + kHugePage - end);
  ::madvise(reinterpret_cast<void*>(start), mapped, MADV_HUGEPAGE);

  auto* header = reinterpret_cast<Header*>(start);
  header->tag = kTag ^ start;
  header->mapped = mapped;
  return reinterpret_cast<void*>(start + kHeaderSize);
}

// Only a pointer one header past a huge-page boundary can be ours; its header then lies in the
// same 4 KiB page, so reading it is safe whoever allocated the block.
const Header* HugeBlockHeader(void* block) {
  const auto address = reinterpret_cast<std::uintptr_t>(block);
  if ((address & (kHugePage - 1)) != kHeaderSize) return nullptr;
  const auto* header = reinterpret_cast<const Header*>(address - kHeaderSize);
  return header->tag == (kTag ^ (address - kHeaderSize)) ? header : nullptr;
}

void* Allocate(std::size_t size) {
  if (size >= kWorthIt) {
    if (void* block = MapHugeBlock(size)) return block;
  }
  return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

void* operator new(std::size_t size) {
  for (;;) {
    if (void* block = Allocate(size)) return block;
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

void operator delete(void* block) noexcept {
  if (block == nullptr) return;
  if (const Header* header = HugeBlockHeader(block)) {
    ::munmap(const_cast<Header*>(header), header->mapped);
  } else {
    std::free(block);
  }
}

void operator delete(void* block, std::size_t) noexcept { operator delete(block); }
