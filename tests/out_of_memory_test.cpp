// The export when memory runs out: every allocation failure, the JSON reader's too, is an
// unexpected error (EOutOfMemory), never a refusal of a valid draft. This program replaces the
// global allocation functions so that a test can refuse every block above a size.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>
#include <string>

#include "export/draft/caption_rules.h"
#include "export/draft/draft_json.h"
#include "export/captions/export_run.h"
#include "tests/test_files.h"

namespace {

std::atomic<std::size_t> largestAllowed{std::numeric_limits<std::size_t>::max()};

void* Allocate(std::size_t size) noexcept {
  return size > largestAllowed.load() ? nullptr : std::malloc(size == 0 ? 1 : size);
}

void* AllocateOrThrow(std::size_t size) {
  if (void* block = Allocate(size)) return block;
  throw std::bad_alloc();
}

// Blocks above `limit` bytes are refused while the object lives.
class MemoryLimit {
 public:
  explicit MemoryLimit(std::size_t limit) { largestAllowed = limit; }
  ~MemoryLimit() { largestAllowed = std::numeric_limits<std::size_t>::max(); }
  MemoryLimit(const MemoryLimit&) = delete;
  MemoryLimit& operator=(const MemoryLimit&) = delete;
};

}  // namespace

void* operator new(std::size_t size) { return AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }

namespace tekora {
namespace {

constexpr std::size_t kMiB = 1 << 20;

// A valid draft whose reading takes memory: a dense array of `elements` numbers.
std::string DenseDraft(std::size_t elements) {
  std::string draft = R"({"materials":{"texts":[{"content":"<size=1>[x]</size>"}]},"a":[0)";
  for (std::size_t i = 1; i < elements; ++i) draft += ",0";
  return draft + "]}";
}

class NullVisitor : public DraftVisitor {
 public:
  void Restart() override {}
  void Text(const TextMaterial&) override {}
  void Segment(const TextSegment&) override {}
  void SegmentsLeftOut(std::size_t) override {}
};

TEST(OutOfMemory, TheReaderSaysSoInsteadOfRefusingTheDraft) {
  std::string draft = DenseDraft(kMiB / 2);
  const std::size_t length = draft.size();
  draft.append(kJsonPadding, '\0');
  NullVisitor visitor;
  DraftJson reader;
  {
    MemoryLimit limit(2 * kMiB);  // simdjson's index of a 1 MiB draft takes 4 MiB
    EXPECT_THROW(reader.Parse(draft.data(), length, visitor), std::bad_alloc);
  }
  EXPECT_EQ(reader.Parse(draft.data(), length, visitor), DraftShape::Texts);
}

TEST(OutOfMemory, ARunEndsWithEOutOfMemory) {
  testing::TempFolder folder;
  testing::WriteBytes(folder / "draft_content.json", DenseDraft(kMiB / 2));
  for (const ExportOptions& options :
       {ExportOptions{CaptionRule::Classic}, ExportOptions{CaptionRule::Auto, OutputFormat::Srt}}) {
    ExportTarget target;
    target.file = testing::Utf8(folder / "captions.out");
    ExportResult result;
    {
      MemoryLimit limit(2 * kMiB);
      result = RunExport(testing::Utf8(folder / "draft_content.json"), options, target,
                         [](std::string_view) {});
    }
    EXPECT_EQ(result.outcome, ExportOutcome::Failed);
    EXPECT_EQ(result.errorLine, "EOutOfMemory: Out of memory");
  }
}

TEST(OutOfMemory, AJsonContentIsNotTakenForPlainText) {
  std::string content = R"({"text":"caption","styles":[0)";
  for (int i = 0; i < 50000; ++i) content += ",1";
  content += "]}";
  CaptionReader reader(CaptionRule::Auto);
  {
    MemoryLimit limit(200 * 1000);
    EXPECT_THROW(reader.Read(content), std::bad_alloc);
  }
  EXPECT_TRUE(reader.Read(content).text == "caption");
}

}  // namespace
}  // namespace tekora
