// tekora-export's allocator (cli/large_pages_linux.cpp), linked into this test binary alone as
// it replaces operator new and delete for the whole program.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/mman.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <new>
#include <sstream>
#include <string>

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
constexpr std::size_t kLarge = std::size_t{1} << 20;
constexpr std::size_t kSmall = 100;

std::uintptr_t Address(const void* pointer) { return reinterpret_cast<std::uintptr_t>(pointer); }

bool IsMapped(const void* pointer) {
  unsigned char resident = 0;
  void* page = reinterpret_cast<void*>(Address(pointer) & ~std::uintptr_t{4095});
  return ::mincore(page, 1, &resident) == 0 || errno != ENOMEM;
}

// Whether the kernel was asked for huge pages in the mapping that holds `pointer` ("hg").
bool HasHugePageAdvice(const void* pointer) {
  std::ifstream smaps("/proc/self/smaps");
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    std::uintptr_t start = 0, end = 0;
    char dash = 0;
    std::istringstream fields(line);
    if (fields >> std::hex >> start >> dash >> end && dash == '-') {
      inside = start <= Address(pointer) && Address(pointer) < end;
    } else if (inside && line.starts_with("VmFlags:")) {
      return line.find(" hg") != std::string::npos;
    }
  }
  return false;
}

struct Form {
  const char* name;
  void* (*allocate)(std::size_t size);
  void (*release)(void* block, std::size_t size);
};

void PrintTo(const Form& form, std::ostream* out) { *out << form.name; }

constexpr std::align_val_t kAligned{64};
constexpr std::nothrow_t nothrow{};

// Each form of new with each delete the language pairs with it.
const Form kForms[] = {
    {"New", [](std::size_t n) { return ::operator new(n); },
     [](void* p, std::size_t) { ::operator delete(p); }},
    {"NewSizedDelete", [](std::size_t n) { return ::operator new(n); },
     [](void* p, std::size_t n) { ::operator delete(p, n); }},
    {"Array", [](std::size_t n) { return ::operator new[](n); },
     [](void* p, std::size_t) { ::operator delete[](p); }},
    {"ArraySizedDelete", [](std::size_t n) { return ::operator new[](n); },
     [](void* p, std::size_t n) { ::operator delete[](p, n); }},
    {"Nothrow", [](std::size_t n) { return ::operator new(n, nothrow); },
     [](void* p, std::size_t) { ::operator delete(p, nothrow); }},
    {"NothrowPlainDelete", [](std::size_t n) { return ::operator new(n, nothrow); },
     [](void* p, std::size_t) { ::operator delete(p); }},
    {"NothrowArray", [](std::size_t n) { return ::operator new[](n, nothrow); },
     [](void* p, std::size_t) { ::operator delete[](p, nothrow); }},
    {"Aligned", [](std::size_t n) { return ::operator new(n, kAligned); },
     [](void* p, std::size_t) { ::operator delete(p, kAligned); }},
    {"AlignedSizedDelete", [](std::size_t n) { return ::operator new(n, kAligned); },
     [](void* p, std::size_t n) { ::operator delete(p, n, kAligned); }},
    {"AlignedArray", [](std::size_t n) { return ::operator new[](n, kAligned); },
     [](void* p, std::size_t n) { ::operator delete[](p, n, kAligned); }},
    {"AlignedNothrow", [](std::size_t n) { return ::operator new(n, kAligned, nothrow); },
     [](void* p, std::size_t) { ::operator delete(p, kAligned, nothrow); }},
    {"AlignedNothrowArray", [](std::size_t n) { return ::operator new[](n, kAligned, nothrow); },
     [](void* p, std::size_t) { ::operator delete[](p, kAligned, nothrow); }},
    {"PageAligned", [](std::size_t n) { return ::operator new (n, std::align_val_t{kHugePage}); },
     [](void* p, std::size_t) { ::operator delete (p, std::align_val_t{kHugePage}); }},
};

class AllocationForm : public ::testing::TestWithParam<Form> {};

TEST_P(AllocationForm, LargeBlockIsOnHugePagesAndUnmappedByItsDelete) {
  void* block = GetParam().allocate(kLarge);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(Address(block) % kHugePage, 0u);
  EXPECT_TRUE(HasHugePageAdvice(block));
  std::memset(block, 0x5A, kLarge);
  GetParam().release(block, kLarge);
  EXPECT_FALSE(IsMapped(block));
}

TEST_P(AllocationForm, SmallBlockComesFromMalloc) {
  void* block = GetParam().allocate(kSmall);
  ASSERT_NE(block, nullptr);
  std::memset(block, 0x5A, kSmall);
  EXPECT_GE(malloc_usable_size(block), kSmall);
  GetParam().release(block, kSmall);
}

INSTANTIATE_TEST_SUITE_P(EveryForm, AllocationForm, ::testing::ValuesIn(kForms),
                         [](const auto& form) { return std::string(form.param.name); });

TEST(LargePages, ManyLargeBlocksAtOnceAllWork) {
  std::array<char*, 100> blocks{};
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    blocks[i] = new char[kLarge];
    std::memset(blocks[i], static_cast<int>(i), kLarge);
  }
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    EXPECT_EQ(blocks[i][kLarge - 1], static_cast<char>(i));
    delete[] blocks[i];
  }
}

// A block 64 bytes past a huge-page boundary, right after bytes that look like the header the
// allocator once kept in front of its blocks: its delete frees it and unmaps nothing. glibc's
// heap is laid out with fillers so that operator new returns such a block.
TEST(LargePages, BytesBeforeAMallocBlockAreNeverTakenForAHeader) {
#ifdef TEKORA_ASAN
  GTEST_SKIP() << "AddressSanitizer's heap has its own layout, and reports such reads itself";
#else
  ASSERT_EQ(mallopt(M_MMAP_THRESHOLD, 32 << 20), 1);  // fillers from the heap, not from mmap
  constexpr std::size_t kChunk = 64;  // glibc's chunk for 48 bytes: header and rounding
  char* filler = nullptr;             // ends right before `target`, and holds the fake header
  std::uintptr_t goal = 0;
  void* target = nullptr;
  for (int attempt = 0; attempt < 64 && target == nullptr; ++attempt) {
    void* probe = ::operator new(48);
    if (filler != nullptr && Address(probe) == goal) {
      target = probe;
    } else {
      // The chunk after the probe's gets a filler that reaches to 64 bytes past a boundary.
      const std::uintptr_t next = Address(probe) + kChunk;
      goal = ((next + kHugePage - 1) & ~(kHugePage - 1)) + 64;
      if (goal - next < 256) goal += kHugePage;
      filler = static_cast<char*>(std::malloc(goal - next - 8));
      ASSERT_NE(filler, nullptr);
    }
  }
  ASSERT_NE(target, nullptr) << "the heap could not be laid out";
  char* const fakeHeader = filler + (goal - Address(filler)) - 64;
  const std::uintptr_t header[2] = {0x54656B6F72614850 ^ Address(fakeHeader), kHugePage};
  std::memcpy(fakeHeader, header, sizeof header);
  ::operator delete(target);
  EXPECT_TRUE(IsMapped(fakeHeader));
  EXPECT_EQ(std::memcmp(fakeHeader, header, sizeof header), 0);
#endif
}

TEST(LargePages, OverrunOfALargeBlockIsReportedUnderAddressSanitizer) {
#ifdef TEKORA_ASAN
  auto* block = static_cast<char*>(::operator new(kLarge + 1));
  EXPECT_FALSE(__asan_address_is_poisoned(block + kLarge));
  EXPECT_TRUE(__asan_address_is_poisoned(block + kLarge + 1));
  ::operator delete(block);
#else
  GTEST_SKIP() << "only an AddressSanitizer build reports overruns";
#endif
}

}  // namespace
