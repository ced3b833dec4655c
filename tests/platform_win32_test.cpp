// What only Windows can do to a run: share modes, links, and UTF-16 paths at the system's edge.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

#include "export/base/platform.h"
#include "export/captions/export_run.h"
#include "win/file_system.h"
#include "win/wide_text.h"
#include "tests/test_files.h"
#include "win/scoped_win.h"

namespace tekora {
namespace {

// The share mode holds only while the returned handle is open, so callers keep it in a local
// variable until the export has run. They assert on it first, since a failed open would leave
// nothing to conflict with.
win::UniqueHandle Open(const std::filesystem::path& path, DWORD access, DWORD share,
                       DWORD disposition) {
  return win::UniqueHandle(::CreateFileW(path.c_str(), access, share, nullptr, disposition,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
}

// The caption file's name for a run in this minute, from the C library's clock.
std::string NameForThisMinute(const std::filesystem::path& folder) {
  // Local time, to the minute: 31 January 2030 at 09:05 gives "2030-01-310905jy.txt", with nothing
  // between day and hour. Take the name just before the run, for it goes stale when the minute
  // turns.
  const std::time_t now = std::time(nullptr);
  char name[32];
  std::strftime(name, sizeof name, "%Y-%m-%d%H%Mjy.txt", std::localtime(&now));
  return testing::Utf8(folder) + "\\" + name;
}

// What a run returned, together with the lines it reported, in order.
struct RunLog {
  ExportResult result;
  std::vector<std::string> log;
};

RunLog Export(const std::filesystem::path& draft, const std::filesystem::path& output) {
  RunLog run;
  // The callback gets a view of each line, so the text is copied into the log to be compared after
  // the run.
  run.result = ReadSubtitlesFromFile(testing::Utf8(draft), testing::Utf8(output),
                                     [&](std::string_view line) { run.log.emplace_back(line); });
  return run;
}

// A draft with a single text material, enough for an export to succeed when nothing stands in its
// way.
const std::string kDraft = R"({"materials":{"texts":[{"content":"<size=5>[字幕]</size>"}]}})";

TEST(WindowsDraft, HeldOpenForWritingCannotBeOpened) {
  testing::TempFolder folder;
  const auto draft = folder / "draft_content.json";
  testing::WriteBytes(draft, kDraft);
  // This handle shares both reading and writing, so it does not itself keep a reader out. Windows
  // also checks the other direction: the export's own open has to admit the write access held
  // here, and the refusal comes from there.
  const win::UniqueHandle writer =
      Open(draft, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
  ASSERT_TRUE(writer);
  const RunLog run = Export(draft, folder.Path());
  EXPECT_EQ(run.result.outcome, ExportOutcome::Refused);
  EXPECT_EQ(run.log, std::vector<std::string>{"无法打开文件。"});
}

TEST(WindowsDraft, HeldOpenForReadingByOthersIsExported) {
  testing::TempFolder folder;
  const auto draft = folder / "draft_content.json";
  testing::WriteBytes(draft, kDraft);
  // The holder shares reading only. The export can succeed just because it asks for no write
  // access to the draft.
  const win::UniqueHandle reader = Open(draft, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  ASSERT_TRUE(reader);
  const RunLog run = Export(draft, folder.Path());
  EXPECT_EQ(run.result.outcome, ExportOutcome::Exported);
}

TEST(WindowsDraft, OutputFileOpenElsewhereIsACreateError) {
  testing::TempFolder folder;
  const auto draft = folder / "draft_content.json";
  testing::WriteBytes(draft, kDraft);
  const std::string expectedName = NameForThisMinute(folder.Path());
  // A share mode of 0 shuts out every further open, and CREATE_ALWAYS makes the file under the
  // name that the run is about to choose.
  const win::UniqueHandle holder =
      Open(testing::PathOf(expectedName), GENERIC_WRITE, 0, CREATE_ALWAYS);
  ASSERT_TRUE(holder);
  const RunLog run = Export(draft, folder.Path());
  // If the minute turned after the name was computed, the run wrote to a different file that
  // nobody holds, and the checks below would not apply.
  if (run.result.outputFile != expectedName) GTEST_SKIP() << "the minute changed";
  EXPECT_EQ(run.result.outcome, ExportOutcome::Failed);
  // Only the start is compared, because the system's own message follows it.
  EXPECT_TRUE(run.result.errorLine.starts_with("EFCreateError: Cannot create file \"" +
                                               expectedName + "\". "))
      << run.result.errorLine;
}

// The separator matters to the other tests here too: the expected output name is joined with a
// backslash and compared as text.
TEST(WindowsDraft, SeparatorIsBackslashAndTheEncodingNameIsTheSystems) {
  EXPECT_EQ(platform::PathSeparator(), '\\');
  EXPECT_EQ(platform::Utf8EncodingName(), testing::KnownUtf8Name());
}

TEST(WindowsDraft, LinksAreFollowed) {
  testing::TempFolder folder;
  const auto draft = folder / "draft_content.json";
  testing::WriteBytes(draft, kDraft);
  const auto link = folder / "link.json";
  // The target "gone.json" is never created, so this link exists as an entry in the folder but
  // leads nowhere.
  const auto dangling = folder / "dangling.json";
  // Without the right to make links the calls fail; Wine 8 reports success and makes nothing.
  if (!::CreateSymbolicLinkW(link.c_str(), draft.c_str(), 0) ||
      !::CreateSymbolicLinkW(dangling.c_str(), (folder / "gone.json").c_str(), 0) ||
      ::GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES) {
    GTEST_SKIP() << "no symbolic links here";
  }
  // The answer is about what the link leads to, not the link: true for a file at its end, false
  // when the target is gone. A folder is no file either.
  EXPECT_TRUE(platform::IsExistingFile(testing::Utf8(link)));
  EXPECT_FALSE(platform::IsExistingFile(testing::Utf8(dangling)));
  EXPECT_FALSE(platform::IsExistingFile(testing::Utf8(folder.Path())));
}

TEST(WindowsLocalTime, MomentsNoFileTimeHoldsAreRefusedNotWrapped) {
  // 2^64 / 10 µs wrapped around to 1970 when multiplied into 100 ns ticks.
  for (const std::int64_t microseconds :
       {std::int64_t{1'844'674'407'370'955'162}, std::int64_t{9'000'000'000'000'000'000},
        std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min(),
        std::int64_t{-11'644'473'600'000'001}}) {
    // Year 0 is the answer for a moment that cannot be expressed. The first value times ten is
    // 2^64 + 4, which would wrap to 4 ticks; the last lies one microsecond before 1601 begins in
    // UTC.
    EXPECT_EQ(platform::LocalTimeAt(microseconds).year, 0) << microseconds;
  }
  // 9999-12-31, and the FILETIME epoch 1601-01-01, in whatever zone this runs.
  EXPECT_EQ(platform::LocalTimeAt(253'402'214'400'000'000).year, 9999);
  // One day is added to the epoch so that zones west of Greenwich do not fall back into 1600.
  EXPECT_EQ(platform::LocalTimeAt(-11'644'473'600'000'000 + 86'400'000'000).year, 1601);
}

// The emoji needs a surrogate pair in UTF-16, so it tests more than one unit per character. A
// stray byte in one direction and half a pair in the other both turn into U+FFFD, whose UTF-8 form
// is EF BF BD.
TEST(WideText, RoundTripsAndReplacesWhatCannotBeConverted) {
  EXPECT_EQ(Utf8FromWide(WideFromUtf8("剪映 😀 draft")), "剪映 😀 draft");
  EXPECT_EQ(WideFromUtf8("\xFF"), L"\uFFFD");
  EXPECT_EQ(Utf8FromWide(std::wstring(1, static_cast<wchar_t>(0xD800))), "\xEF\xBF\xBD");
}

TEST(WidePath, LongPathsGetThePrefixThatLiftsTheLimit) {
  const std::string component(100, 'a');
  // The tail has 313 characters, beyond the classic limit of 260 for a whole path.
  const std::string longTail = component + "\\" + component + "\\" + component + "\\draft.json";
  EXPECT_EQ(WidePath("C:\\short\\draft.json"), L"C:\\short\\draft.json");
  EXPECT_EQ(WidePath("C:\\" + longTail), WideFromUtf8("\\\\?\\C:\\" + longTail));
  std::string slashed = "C:/" + longTail;
  // Forward slashes have to become backslashes along with the prefix, since Windows no longer
  // converts them in a prefixed path.
  for (char& c : slashed) c = c == '\\' ? '/' : c;
  EXPECT_EQ(WidePath(slashed), WideFromUtf8("\\\\?\\C:\\" + longTail));
  // A network path takes the UNC form of the prefix, which replaces its two leading backslashes.
  EXPECT_EQ(WidePath("\\\\server\\share\\" + longTail),
            WideFromUtf8("\\\\?\\UNC\\server\\share\\" + longTail));
  // A path that has the prefix already must not get a second one.
  EXPECT_EQ(WidePath("\\\\?\\C:\\" + longTail), WideFromUtf8("\\\\?\\C:\\" + longTail));
}

}  // namespace
}  // namespace tekora
