// What only Windows can do to a run: share modes, links, and UTF-16 paths at the system's edge.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/platform.h"
#include "export/subtitle_export.h"
#include "export/wide_text.h"
#include "tests/test_files.h"

namespace tekora {
namespace {

struct Handle {
  HANDLE handle;
  ~Handle() {
    if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
  }
};

Handle Open(const std::filesystem::path& path, DWORD access, DWORD share, DWORD disposition) {
  return {::CreateFileW(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr)};
}

struct RunLog {
  ExportResult result;
  std::vector<std::string> log;
};

RunLog Export(const std::filesystem::path& draft, const std::filesystem::path& output) {
  RunLog run;
  run.result = ReadSubtitlesFromFile(testing::Utf8(draft), testing::Utf8(output),
                                     [&](std::string_view line) { run.log.emplace_back(line); });
  return run;
}

const std::string kDraft = R"({"materials":{"texts":[{"content":"<size=5>[字幕]</size>"}]}})";

TEST(WindowsDraft, HeldOpenForWritingCannotBeOpened) {
  testing::TempFolder folder;
  const auto draft = folder / "draft_content.json";
  testing::WriteBytes(draft, kDraft);
  const Handle writer = Open(draft, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
  ASSERT_NE(writer.handle, INVALID_HANDLE_VALUE);
  const RunLog run = Export(draft, folder.Path());
  EXPECT_EQ(run.result.outcome, ExportOutcome::Refused);
  EXPECT_EQ(run.log, std::vector<std::string>{"无法打开文件。"});
}

TEST(WindowsDraft, HeldOpenForReadingByOthersIsExported) {
  testing::TempFolder folder;
  const auto draft = folder / "draft_content.json";
  testing::WriteBytes(draft, kDraft);
  const Handle reader = Open(draft, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  ASSERT_NE(reader.handle, INVALID_HANDLE_VALUE);
  const RunLog run = Export(draft, folder.Path());
  EXPECT_EQ(run.result.outcome, ExportOutcome::Exported);
}

TEST(WindowsDraft, OutputFileOpenElsewhereIsACreateError) {
  testing::TempFolder folder;
  const auto draft = folder / "draft_content.json";
  testing::WriteBytes(draft, kDraft);
  const std::string expectedName = OutputFileName(testing::Utf8(folder.Path()), platform::LocalNow());
  const Handle holder = Open(testing::PathOf(expectedName), GENERIC_WRITE, 0, CREATE_ALWAYS);
  ASSERT_NE(holder.handle, INVALID_HANDLE_VALUE);
  const RunLog run = Export(draft, folder.Path());
  if (run.result.outputFile != expectedName) GTEST_SKIP() << "the minute changed";
  EXPECT_EQ(run.result.outcome, ExportOutcome::Failed);
  EXPECT_TRUE(run.result.errorLine.starts_with("EFCreateError: Cannot create file \"" + expectedName + "\". "))
      << run.result.errorLine;
}

TEST(WindowsDraft, SeparatorIsBackslashAndTheEncodingNameComesFromTheSystem) {
  EXPECT_EQ(platform::PathSeparator(), '\\');
  CPINFOEXW info{};
  const std::string systemName = ::GetCPInfoExW(CP_UTF8, 0, &info) ? Utf8FromWide(info.CodePageName) : "";
  EXPECT_EQ(platform::Utf8EncodingName(), systemName);
  EXPECT_NE(systemName.find("65001"), std::string::npos) << systemName;
}

TEST(WindowsDraft, LinksAreFollowed) {
  testing::TempFolder folder;
  const auto draft = folder / "draft_content.json";
  testing::WriteBytes(draft, kDraft);
  const auto link = folder / "link.json";
  const auto dangling = folder / "dangling.json";
  // Without the right to make links the calls fail; Wine 8 reports success and makes nothing.
  if (!::CreateSymbolicLinkW(link.c_str(), draft.c_str(), 0) ||
      !::CreateSymbolicLinkW(dangling.c_str(), (folder / "gone.json").c_str(), 0) ||
      ::GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES) {
    GTEST_SKIP() << "no symbolic links here";
  }
  EXPECT_TRUE(platform::IsExistingFile(testing::Utf8(link)));
  EXPECT_FALSE(platform::IsExistingFile(testing::Utf8(dangling)));
  EXPECT_FALSE(platform::IsExistingFile(testing::Utf8(folder.Path())));
}

TEST(WideText, RoundTripsAndReplacesWhatCannotBeConverted) {
  EXPECT_EQ(Utf8FromWide(WideFromUtf8("剪映 😀 draft")), "剪映 😀 draft");
  EXPECT_EQ(WideFromUtf8("\xFF"), L"\uFFFD");
  EXPECT_EQ(Utf8FromWide(std::wstring(1, static_cast<wchar_t>(0xD800))), "\xEF\xBF\xBD");
}

TEST(WidePath, LongPathsGetThePrefixThatLiftsTheLimit) {
  const std::string component(100, 'a');
  const std::string longTail = component + "\\" + component + "\\" + component + "\\draft.json";
  EXPECT_EQ(WidePath("C:\\short\\draft.json"), L"C:\\short\\draft.json");
  EXPECT_EQ(WidePath("C:\\" + longTail), WideFromUtf8("\\\\?\\C:\\" + longTail));
  std::string slashed = "C:/" + longTail;
  for (char& c : slashed) c = c == '\\' ? '/' : c;
  EXPECT_EQ(WidePath(slashed), WideFromUtf8("\\\\?\\C:\\" + longTail));
  EXPECT_EQ(WidePath("\\\\server\\share\\" + longTail),
            WideFromUtf8("\\\\?\\UNC\\server\\share\\" + longTail));
  EXPECT_EQ(WidePath("\\\\?\\C:\\" + longTail), WideFromUtf8("\\\\?\\C:\\" + longTail));
}

}  // namespace
}  // namespace tekora
