// Real drafts saved by the editors, and the public JSON parsing test suite, when the outside
// test data is present (it is not part of the repository).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "export/base/platform.h"
#include "export/captions/export_run.h"
#include "tests/test_files.h"

namespace tekora {
namespace {

namespace fs = std::filesystem;

const std::string kEncodingUtf8 = "检测到的文件编码是：" + testing::KnownUtf8Name();
const std::string kNotJson = "无法解析JSON文件。";
const std::string kNotObject = "JSON数据格式不正确。";
const std::string kParsing = "开始解析文件...";

struct RunLog {
  ExportResult result;
  std::vector<std::string> log;
  std::size_t outputFiles = 0;
};

RunLog Export(const fs::path& draft) {
  testing::TempFolder output;
  RunLog run;
  run.result = ReadSubtitlesFromFile(testing::Utf8(draft), testing::Utf8(output.Path()),
                                     [&](std::string_view line) { run.log.emplace_back(line); });
  run.outputFiles = output.Files().size();
  return run;
}

std::vector<fs::path> FilesIn(const fs::path& folder, std::string_view prefix) {
  std::vector<fs::path> files;
  if (folder.empty()) return files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (testing::Utf8(entry.path().filename()).starts_with(prefix)) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The number of text materials in each real draft, counted when the data was collected. None of
// them uses the bracketed caption form, so every line of their output is empty.
const std::map<std::string, std::size_t> kTextsPerDraft = {
    {"jianying-3.3-windows-markup.json", 138},      {"jianying-3.4-windows-markup.json", 1386},
    {"jianying-5.9-windows-json-content.json", 21}, {"capcut-7.9-windows-json-content.json", 2},
    {"jianying-mac-plain-content.json", 318},
};

TEST(RealDrafts, EveryTextMaterialGivesOneLine) {
  const fs::path folder = testing::SharedTestData("drafts");
  if (folder.empty()) GTEST_SKIP() << "no outside drafts here";
  for (const auto& [name, texts] : kTextsPerDraft) {
    testing::TempFolder output;
    std::vector<std::string> log;
    const ExportResult result =
        ReadSubtitlesFromFile(testing::Utf8(folder / name), testing::Utf8(output.Path()),
                              [&](std::string_view line) { log.emplace_back(line); });
    ASSERT_EQ(result.outcome, ExportOutcome::Exported) << name << ": " << result.errorLine;
    EXPECT_EQ(log, (std::vector<std::string>{kEncodingUtf8, kParsing, "解读文件成功！",
                                             "输出文件在" + result.outputFile}))
        << name;
    std::string expected;
    for (std::size_t i = 0; i < texts; ++i) expected += "\r\n";
    EXPECT_EQ(testing::ReadBytes(testing::PathOf(result.outputFile)), expected) << name;
  }
}

bool Refused(const RunLog& run) {
  if (run.result.outcome == ExportOutcome::Failed) {
    return run.result.errorLine.starts_with("EEncodingError: ") && run.outputFiles == 0;
  }
  return run.log.size() == 2 && run.log[1] == kNotJson && run.outputFiles == 0;
}

bool Accepted(const RunLog& run) {
  return run.log.size() >= 2 && (run.log[1] == kNotObject || run.log[1] == kParsing);
}

// Only an object may be followed by white space; any other top-level value followed by it is
// refused as it stands and so is checked inside a draft instead.
bool NonObjectFollowedByWhiteSpace(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  return first != std::string::npos && text[first] != '{' &&
         std::string(" \t\r\n").find(text.back()) != std::string::npos;
}

TEST(JsonConformance, AcceptsEveryValidDocument) {
  const auto cases = FilesIn(testing::SharedTestData("json-conformance"), "y_");
  if (cases.empty()) GTEST_SKIP() << "no conformance cases here";
  for (const fs::path& file : cases) {
    const std::string text = testing::ReadBytes(file);
    const RunLog asItStands = Export(file);
    if (NonObjectFollowedByWhiteSpace(text)) {
      EXPECT_TRUE(Refused(asItStands)) << testing::Utf8(file.filename());
    } else {
      EXPECT_TRUE(Accepted(asItStands)) << testing::Utf8(file.filename());
      EXPECT_EQ(asItStands.log[0], kEncodingUtf8);
    }
    testing::TempFolder drafts;
    const fs::path wrapped = drafts / "draft_content.json";
    testing::WriteBytes(wrapped, R"({"materials":{"texts":[)" + text + "]}}");
    const RunLog inDraft = Export(wrapped);
    EXPECT_EQ(inDraft.result.outcome, ExportOutcome::Exported) << testing::Utf8(file.filename());
  }
}

TEST(JsonConformance, RefusesEveryInvalidDocument) {
  const auto cases = FilesIn(testing::SharedTestData("json-conformance"), "n_");
  if (cases.empty()) GTEST_SKIP() << "no conformance cases here";
  for (const fs::path& file : cases) {
    const RunLog run = Export(file);
    EXPECT_TRUE(Refused(run)) << testing::Utf8(file.filename()) << " "
                              << ::testing::PrintToString(run.log);
  }
}

// Left to the reader: any outcome will do, as long as it is one of the run's outcomes.
TEST(JsonConformance, ImplementationDefinedDocumentsEndCleanly) {
  const auto cases = FilesIn(testing::SharedTestData("json-conformance"), "i_");
  if (cases.empty()) GTEST_SKIP() << "no conformance cases here";
  for (const fs::path& file : cases) {
    const RunLog run = Export(file);
    EXPECT_TRUE(Accepted(run) || Refused(run)) << testing::Utf8(file.filename());
  }
}

}  // namespace
}  // namespace tekora
