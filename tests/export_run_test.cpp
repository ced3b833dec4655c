/*
 * Runs whole exports on real files and compares the outcome, the log lines and the exact bytes
 * written. The ExportRun fixture writes a draft into one temporary folder and exports into
 * another, through ReadSubtitlesFromFile for the classic run or RunExport when a test picks
 * options and a target. The two kinds of run differ in how they fail: the classic one reports
 * through fixed Chinese log lines and an error line, while one that follows the timeline returns a
 * refusal in two languages and makes no file. Parameterised suites cover refused drafts, drafts
 * without texts and the output formats, and OutputFileName is also tested by itself.
 */
#include "export/captions/export_run.h"

#include "export/batch/batch.h"

#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "export/base/platform.h"
#include "tests/test_files.h"

namespace tekora {
namespace {

// The window's export: the bracketed captions of the text materials.
const ExportOptions kClassic{CaptionRule::Classic, OutputFormat::Txt};

using namespace std::string_literals;
using testing::TempFolder;

const std::string kUtf8Name = testing::KnownUtf8Name();
// Must stay below kUtf8Name: strings at namespace scope are initialised in the order they are
// defined within a file, and this one is built from the other.
const std::string kEncodingUtf8 = "检测到的文件编码是：" + kUtf8Name;

// The lines are kept apart from the result, because they arrive through a callback while the
// export is still running.
struct RunLog {
  ExportResult result;
  std::vector<std::string> log;
};

RunLog Export(const std::string& draft, const std::string& outputFolder) {
  RunLog run;
  // The callback appends to run.log during the call, and the result is stored once it returns.
  // Each line comes as a view and is copied into a string of its own.
  run.result = ReadSubtitlesFromFile(draft, outputFolder,
                                     [&](std::string_view line) { run.log.emplace_back(line); });
  return run;
}

// A draft written into its own folder and exported into another.
class ExportRun : public ::testing::Test {
 protected:
  // Each call writes to the same draft path and exports into the same folder. A test that calls it
  // twice therefore gets one output file or two, depending on whether the minute changed in
  // between.
  RunLog ExportDraft(std::string_view bytes) {
    const auto draft = drafts_ / "draft_content.json";
    testing::WriteBytes(draft, bytes);
    return Export(testing::Utf8(draft), testing::Utf8(output_.Path()));
  }
  std::vector<std::filesystem::path> OutputFiles() const { return output_.Files(); }
  std::string OnlyOutput() const {
    const auto files = OutputFiles();
    // EXPECT and not ASSERT, because the fatal form cannot be used in a function that returns a
    // value. The test goes on after a failure, so the line below must not call front() on an empty
    // list.
    EXPECT_EQ(files.size(), 1u);
    return files.empty() ? "<no file>" : testing::ReadBytes(files.front());
  }

  TempFolder drafts_;
  // Apart from drafts_, so that OutputFiles lists what the export made and not the draft itself.
  TempFolder output_;
};

std::string Texts(const std::string& elements) {
  return R"({"materials":{"texts":[)" + elements + "]}}";
}

std::string Caption(const std::string& words) {
  return R"({"content":"<font id=\"\"><size=5.000000>[)" + words + R"(]</size></font>"})";
}

// The log of a run that exported: the window's own lines for the classic run, and for any other
// the same in the run's language.
std::vector<std::string> SuccessLog(const std::string& outputFile,
                                    const ExportOptions& options = kClassic) {
  // The language counts only for a run that follows the timeline. The classic run gets the Chinese
  // lines below whatever its options say.
  if (options.FollowsTimeline() && options.language == Language::English) {
    return {"Encoding: " + kUtf8Name, "Reading the draft...", "Read the draft.",
            "Written to " + outputFile};
  }
  return {kEncodingUtf8, "开始解析文件...", "解读文件成功！", "输出文件在" + outputFile};
}

TEST_F(ExportRun, WritesOneCrLfLinePerTextMaterial) {
  const RunLog run = ExportDraft(
      Texts(Caption("第一句") + "," + R"({"content":"no tag"})" + "," + Caption("third 😀")));
  EXPECT_EQ(run.result.outcome, ExportOutcome::Exported);
  EXPECT_EQ(run.log, SuccessLog(run.result.outputFile));
  // The material without a size tag still takes a line, an empty one, so line n of the output
  // belongs to material n.
  EXPECT_EQ(OnlyOutput(), "第一句\r\n\r\nthird 😀\r\n");
  EXPECT_EQ(testing::Utf8(OutputFiles().front()), run.result.outputFile);
}

TEST_F(ExportRun, OutputFileIsNamedByTheMinuteOfTheRun) {
  const RunLog run = ExportDraft(Texts(""));
  const std::string expectedStart = testing::Utf8(output_.Path()) + testing::kPathSeparator;
  // Fatal on purpose: substr below throws if the path is shorter than the expected start.
  ASSERT_TRUE(run.result.outputFile.starts_with(expectedStart));
  const std::string name = run.result.outputFile.substr(expectedStart.size());
  // Date and time are joined without a separator, so the 14th at 09:05 reads "140905". The pattern
  // checks the form and not the value, because the clock is not under the test's control.
  EXPECT_TRUE(std::regex_match(name, std::regex(R"(20\d\d-[01]\d-[0-3]\d[0-2]\d[0-5]\djy\.txt)")))
      << name;
}

TEST(OutputFileName, PadsEveryFieldAndJoinsWithoutLookingAtTheFolder) {
  const char sep = testing::kPathSeparator;
  // The fields are year, month, day, hour and minute. The s suffix matters as well: adding a char
  // to a plain literal would move a pointer instead of joining text.
  EXPECT_EQ(OutputFileName("out", {2024, 12, 14, 9, 5}), "out"s + sep + "2024-12-140905jy.txt");
  // A separator at the end of the folder is not noticed, so two appear in the path. The year 987
  // is padded to four digits.
  EXPECT_EQ(OutputFileName("out"s + sep, {987, 1, 2, 3, 4}),
            "out"s + sep + sep + "0987-01-020304jy.txt");
  // An empty folder still gets its separator, so the name begins with one.
  EXPECT_EQ(OutputFileName("", {2025, 10, 31, 23, 59}), sep + "2025-10-312359jy.txt"s);
}

TEST_F(ExportRun, EmptyTextsGivesAnEmptyFileAndSuccess) {
  const RunLog run = ExportDraft(Texts(""));
  // An empty texts array is a success with an empty file. When the array is missing the outcome is
  // NoTexts and the success lines are not logged.
  EXPECT_EQ(run.result.outcome, ExportOutcome::Exported);
  EXPECT_EQ(run.log, SuccessLog(run.result.outputFile));
  EXPECT_EQ(OnlyOutput(), "");
}

TEST_F(ExportRun, ByteOrderMarkChangesNothing) {
  const std::string draft = Texts(Caption("字幕"));
  const RunLog withMark = ExportDraft("\xEF\xBB\xBF" + draft);
  // Read before the second export, which replaces this file if it runs within the same minute.
  const std::string markedOutput = OnlyOutput();
  const RunLog without = ExportDraft(draft);
  EXPECT_EQ(withMark.log, without.log);
  EXPECT_EQ(markedOutput, OnlyOutput());
  EXPECT_EQ(markedOutput, "字幕\r\n");
}

// Drafts that stop before the output file is made: the log lines are all there is.
struct RefusalCase {
  const char* name;
  std::string draft;
  // All the lines in order, so an extra line would fail the test just as a missing one would.
  std::vector<std::string> log;
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

// ExportRun already derives from ::testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class RefusedDraft : public ExportRun, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusedDraft, LogsTheRefusalAndWritesNothing) {
  const RunLog run = ExportDraft(GetParam().draft);
  EXPECT_EQ(run.result.outcome, ExportOutcome::Refused);
  EXPECT_EQ(run.log, GetParam().log);
  EXPECT_TRUE(OutputFiles().empty());
}

// The encoding line comes first even for an empty file. UTF-16 is recognised by its byte order
// mark; without one the same text is reported as UTF-8 and then fails as JSON. These literals
// contain NULs and need the s suffix to keep their full length. The array is valid JSON but no
// object, so it gets a refusal line of its own.
INSTANTIATE_TEST_SUITE_P(
    Drafts, RefusedDraft,
    ::testing::Values(
        RefusalCase{"EmptyFile", "", {kEncodingUtf8, "无法解析JSON文件。"}},
        RefusalCase{"MarkOnly", "\xEF\xBB\xBF", {kEncodingUtf8, "无法解析JSON文件。"}},
        RefusalCase{"Utf16LittleEndian",
                    "\xFF\xFE{\0}\0"s,
                    {"检测到的文件编码是：1200  (Unicode)", "无法解析JSON文件。"}},
        RefusalCase{"Utf16BigEndian",
                    "\xFE\xFF\0{\0}"s,
                    {"检测到的文件编码是：1201  (Unicode - Big-Endian)", "无法解析JSON文件。"}},
        RefusalCase{"Utf16WithoutMark", "{\0}\0"s, {kEncodingUtf8, "无法解析JSON文件。"}},
        RefusalCase{"Array", "[{\"materials\":{}}]", {kEncodingUtf8, "JSON数据格式不正确。"}},
        RefusalCase{"TextAfterObject", Texts("") + "\r\n}", {kEncodingUtf8, "无法解析JSON文件。"}},
        RefusalCase{
            "EncryptedDraft", "bG9uZyBiYXNlNjQgdGV4dA==", {kEncodingUtf8, "无法解析JSON文件。"}}),
    [](const auto& param) { return std::string(param.param.name); });

// Objects without materials.texts: the file is made, stays empty, and no success is claimed.
class DraftWithoutTexts : public ExportRun, public ::testing::WithParamInterface<const char*> {};

TEST_P(DraftWithoutTexts, EndsAfterStartingWithAnEmptyFile) {
  const RunLog run = ExportDraft(GetParam());
  EXPECT_EQ(run.result.outcome, ExportOutcome::NoTexts);
  // The log stops after the start line. The output file has been made by then, so it remains, with
  // nothing in it.
  EXPECT_EQ(run.log, (std::vector<std::string>{kEncodingUtf8, "开始解析文件..."}));
  EXPECT_EQ(OnlyOutput(), "");
}

// The values differ in where the path to the texts breaks: no materials, materials or texts of the
// wrong type, a name in the wrong case, or a first materials member that hides a usable second
// one. The last shows that white space after the object does no harm.
INSTANTIATE_TEST_SUITE_P(Drafts, DraftWithoutTexts,
                         ::testing::Values("{}", R"({"materials":5})", R"({"materials":{}})",
                                           R"({"materials":{"texts":"x"}})",
                                           R"({"MATERIALS":{"texts":[]}})",
                                           R"({"materials":1,"materials":{"texts":[]}})",
                                           "{}\r\n\r\n"));

TEST_F(ExportRun, MissingDraftIsRefusedBeforeAnythingElse) {
  // An empty path, a file that is not there and a folder are all treated alike.
  for (const std::string& draft :
       {""s, testing::Utf8(drafts_ / "absent.json"), testing::Utf8(drafts_.Path())}) {
    const RunLog run = Export(draft, testing::Utf8(output_.Path()));
    EXPECT_EQ(run.result.outcome, ExportOutcome::Refused) << draft;
    // The encoding line is missing, so this check comes before the draft's bytes are looked at.
    EXPECT_EQ(run.log, std::vector<std::string>{"文件不存在，请先选择字幕文件"}) << draft;
  }
  EXPECT_TRUE(OutputFiles().empty());
}

TEST_F(ExportRun, InvalidUtf8IsAnUnexpectedEncodingError) {
  // The bad bytes stand in a caption, in another string, behind a byte order mark and in text that
  // is no JSON at all. The last one shows that the encoding is checked before the JSON is parsed,
  // as it would otherwise be a plain refusal.
  for (const std::string& draft : {Texts(Caption("a\xFF")), "{\"a\":\"\xC0\xAF\"}"s,
                                   "\xEF\xBB\xBF[\xED\xA0\x80]"s, "\x80 not json"s}) {
    const RunLog run = ExportDraft(draft);
    EXPECT_EQ(run.result.outcome, ExportOutcome::Failed);
    // The run fails between naming the encoding and the start of parsing. The reason is in
    // errorLine and not in the log.
    EXPECT_EQ(run.log, std::vector<std::string>{kEncodingUtf8});
    EXPECT_TRUE(run.result.errorLine.starts_with("EEncodingError: ")) << run.result.errorLine;
    EXPECT_NE(run.result.errorLine.find("draft_content.json"), std::string::npos)
        << run.result.errorLine;
  }
  EXPECT_TRUE(OutputFiles().empty());
}

TEST_F(ExportRun, MissingOutputFolderIsAnUnexpectedCreateError) {
  const auto draft = drafts_ / "draft_content.json";
  testing::WriteBytes(draft, Texts(Caption("x")));
  // This folder is never created, and the export must not create it either.
  const std::string folder = testing::Utf8(output_ / "gone");
  const RunLog run = Export(testing::Utf8(draft), folder);
  EXPECT_EQ(run.result.outcome, ExportOutcome::Failed);
  EXPECT_EQ(run.log, (std::vector<std::string>{kEncodingUtf8, "开始解析文件..."}));
  // Only the start is compared, because the file name that follows contains the minute of the run.
  EXPECT_TRUE(run.result.errorLine.starts_with("EFCreateError: Cannot create file \"" + folder))
      << run.result.errorLine;
}

TEST_F(ExportRun, OutputFolderEndingInSeparatorGivesADoubledSeparator) {
  const auto draft = drafts_ / "draft_content.json";
  testing::WriteBytes(draft, Texts(Caption("x")));
  const std::string folder = testing::Utf8(output_.Path()) + testing::kPathSeparator;
  const RunLog run = Export(testing::Utf8(draft), folder);
  EXPECT_EQ(run.result.outcome, ExportOutcome::Exported);
  // The folder already ends in a separator and a second one must follow, in the reported path and
  // in the log line alike.
  EXPECT_TRUE(run.result.outputFile.starts_with(folder + testing::kPathSeparator));
  EXPECT_EQ(run.log.back(), "输出文件在" + run.result.outputFile);
  EXPECT_EQ(OnlyOutput(), "x\r\n");
}

TEST_F(ExportRun, SecondRunInTheSameMinuteReplacesTheFile) {
  const RunLog first = ExportDraft(Texts(Caption("one") + "," + Caption("two")));
  const RunLog second = ExportDraft(Texts(Caption("three")));
  // The file name is only as fine as a minute. If the clock moved on between the two exports there
  // are two files and nothing to compare, so the test is skipped instead of failing now and then.
  if (first.result.outputFile != second.result.outputFile) GTEST_SKIP() << "the minute changed";
  // The second output is shorter than the first, so leftover bytes would show if the file were
  // overwritten without being emptied.
  EXPECT_EQ(OnlyOutput(), "three\r\n");
}

TEST_F(ExportRun, NulsAndLoneSurrogatesAreWrittenAsReplacementCharacters) {
  // The raw strings put JSON escapes into the draft, not the characters themselves. The reader
  // keeps an escaped NUL in the content, so its replacement happens on the way to the output.
  const RunLog run = ExportDraft(Texts(Caption(R"(a\u0000b)") + "," + Caption(R"(\ud800)")));
  EXPECT_EQ(run.result.outcome, ExportOutcome::Exported);
  // The literal is split before the b because a hex escape takes all the hex digits that follow,
  // and \xBDb would be read as one number too large for a char. EF BF BD is U+FFFD in UTF-8.
  EXPECT_EQ(OnlyOutput(),
            "a\xEF\xBF\xBD"
            "b\r\n\xEF\xBF\xBD\r\n"s);
}

TEST_F(ExportRun, NonAsciiFolderNames) {
  // The fixture's own folders are not used here, so the output is read through the reported path.
  // That also checks that the path survives the conversion to UTF-8 and back.
  TempFolder base;
  const auto drafts = base / "剪映 草稿 😀";
  const auto output = base / "输出 folder";
  std::filesystem::create_directories(drafts);
  std::filesystem::create_directories(output);
  testing::WriteBytes(drafts / "draft_content.json", Texts(Caption("你好")));
  const RunLog run = Export(testing::Utf8(drafts / "draft_content.json"), testing::Utf8(output));
  EXPECT_EQ(run.result.outcome, ExportOutcome::Exported);
  EXPECT_EQ(run.log, SuccessLog(run.result.outputFile));
  EXPECT_EQ(testing::ReadBytes(testing::PathOf(run.result.outputFile)), "你好\r\n");
}

TEST_F(ExportRun, TheDraftIsOnlyRead) {
  // The lone surrogate takes the reader through its repair, which must change a copy in memory and
  // never the draft on disk.
  const std::string draft = Texts(Caption(R"(\ud800)"));
  ExportDraft(draft);
  EXPECT_EQ(testing::ReadBytes(drafts_ / "draft_content.json"), draft);
}

// A draft of the editor's newer shape: JSON-text contents placed by a text track.
std::string TimedDraft() {
  // The times are microseconds: 2500000 is 2.5 seconds. The segment listed first starts later than
  // the second, so output in time order differs from list order. Material t3 is on no track and
  // must not appear in a timed export, and the segment "gone" names no material and is the one
  // left out.
  return R"({"materials":{"texts":[)"
         R"({"id":"t1","content":"{\"text\":\"second\",\"styles\":[]}"},)"
         R"({"id":"t2","content":"<size=5.0>first</size>"},)"
         R"({"id":"t3","content":"on no track"}]},)"
         R"("tracks":[{"type":"video","segments":[]},{"type":"text","segments":[)"
         R"({"material_id":"t1","target_timerange":{"start":2500000,"duration":1000000}},)"
         R"({"material_id":"t2","target_timerange":{"start":0,"duration":2000000}},)"
         R"({"material_id":"gone","target_timerange":{"start":0,"duration":1}}]}]})";
}

class StringSink : public ByteSink {
 public:
  // Appends, as the output may arrive in several pieces.
  void Write(std::string_view bytes) override { bytes_.append(bytes); }
  std::string bytes_;
};

struct OptionsCase {
  const char* name;
  ExportOptions options;
  // The exact bytes expected for TimedDraft, line ends included.
  std::string output;
};

void PrintTo(const OptionsCase& c, std::ostream* out) { *out << c.name; }

class ExportWithOptions : public ExportRun, public ::testing::WithParamInterface<OptionsCase> {};

TEST_P(ExportWithOptions, WritesTheFormatIntoTheNamedFile) {
  const auto draft = drafts_ / "draft_content.json";
  testing::WriteBytes(draft, TimedDraft());
  // The extension matches none of the formats, so the name of the file cannot be what selects the
  // format.
  const std::string file = testing::Utf8(output_ / "captions.out");
  RunLog run;
  // A null sink means that the output goes to the named file. The stream test below does the
  // reverse, with an empty name and a sink.
  run.result = RunExport(testing::Utf8(draft), GetParam().options, ExportTarget{file, nullptr},
                         [&](std::string_view line) { run.log.emplace_back(line); });
  EXPECT_EQ(run.result.outcome, ExportOutcome::Exported);
  EXPECT_EQ(run.log, SuccessLog(file, GetParam().options));
  EXPECT_EQ(OnlyOutput(), GetParam().output);
  // The one segment is "gone". The classic run does not look at the tracks and so has none to
  // leave out.
  EXPECT_EQ(run.result.segmentsLeftOut, GetParam().options.FollowsTimeline() ? 1u : 0u);
}

// None of the three contents in TimedDraft has bracketed text in a size tag, so the classic run
// writes three empty lines. On the timeline the same rule yields no captions, and the run still
// succeeds with an empty file. With the Auto rule the caption starting at 0 comes before the one
// at 2.5 seconds, and SRT numbers them from 1.
INSTANTIATE_TEST_SUITE_P(
    Formats, ExportWithOptions,
    ::testing::Values(
        // The classic export ignores the timeline: one (empty) line per text material.
        OptionsCase{"Classic", kClassic, "\r\n\r\n\r\n"},
        OptionsCase{"AutoTxtFollowsTheTimeline",
                    {CaptionRule::Auto, OutputFormat::Txt},
                    "first\r\nsecond\r\n"},
        OptionsCase{"Srt",
                    {CaptionRule::Auto, OutputFormat::Srt},
                    "1\r\n00:00:00,000 --> 00:00:02,000\r\nfirst\r\n\r\n"
                    "2\r\n00:00:02,500 --> 00:00:03,500\r\nsecond\r\n\r\n"},
        OptionsCase{
            "ClassicRuleOnTheTimelineFindsNothing", {CaptionRule::Classic, OutputFormat::Srt}, ""}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(ExportRun, StreamTargetGetsTheCaptionsAndNoFileIsMade) {
  const auto draft = drafts_ / "draft_content.json";
  testing::WriteBytes(draft, TimedDraft());
  StringSink sink;
  RunLog run;
  run.result = RunExport(testing::Utf8(draft), {CaptionRule::Auto, OutputFormat::Lrc},
                         ExportTarget{"", &sink},
                         [&](std::string_view line) { run.log.emplace_back(line); });
  EXPECT_EQ(run.result.outcome, ExportOutcome::Exported);
  // English without being asked for, so that is the default language of ExportOptions. There is no
  // line about a written file, as none was made.
  EXPECT_EQ(run.log, (std::vector<std::string>{"Encoding: " + kUtf8Name, "Reading the draft...",
                                               "Read the draft."}));
  // LRC lines carry just the start, in hundredths of a second: 2500000 microseconds become 02.50.
  EXPECT_EQ(sink.bytes_, "[00:00.00]first\r\n[00:02.50]second\r\n");
  EXPECT_EQ(run.result.captions, 2u);
  EXPECT_TRUE(OutputFiles().empty());
}

TEST_F(ExportRun, RunsThatFollowTheTimelineRefuseWhatIsNotADraftSayingWhyAndMakeNoFile) {
  const auto draft = drafts_ / "draft_content.json";
  const std::string path = testing::Utf8(draft);
  const struct {
    std::string bytes;  // none: no file at all
    ExportOutcome outcome;
    std::string english;  // the refusal, naming the draft
    std::string chinese;
  } cases[] = {
      {"", ExportOutcome::Refused, "\"" + path + "\" is not JSON", "“" + path + "”不是 JSON"},
      {"{", ExportOutcome::Refused, "\"" + path + "\" is not JSON", "“" + path + "”不是 JSON"},
      {"{\"a\":\"\xC3\"}", ExportOutcome::Refused, "\"" + path + "\" is not UTF-8 text",
       "“" + path + "”不是 UTF-8 文本"},
      {"\xFF\xFE{\0}\0", ExportOutcome::Refused, "\"" + path + "\" is not UTF-8 text",
       "“" + path + "”不是 UTF-8 文本"},
      {"[]", ExportOutcome::Refused, "\"" + path + "\" is JSON but not an editor's draft",
       "“" + path + "”是 JSON，但不是剪映的草稿"},
      {R"({"name":"tekora","version":"1.0.0","dependencies":{}})", ExportOutcome::NoTexts,
       "\"" + path + "\" is JSON but not an editor's draft",
       "“" + path + "”是 JSON，但不是剪映的草稿"},
      // Text segments, but no materials for them to show.
      {R"({"tracks":[{"type":"text","segments":[{"material_id":"a",)"
       R"("target_timerange":{"start":0,"duration":1000000}}]}]})",
       ExportOutcome::NoTexts, "\"" + path + "\" is JSON but not an editor's draft",
       "“" + path + "”是 JSON，但不是剪映的草稿"},
      {"QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo=", ExportOutcome::Refused,
       "\"" + path + "\" is encrypted", "“" + path + "”已加密"},
  };
  for (const auto& c : cases) {
    testing::WriteBytes(draft, c.bytes);
    // Both formats must behave alike: following the timeline makes the difference, and plain text
    // does so too under the Auto rule.
    for (const OutputFormat format : {OutputFormat::Srt, OutputFormat::Txt}) {
      ExportOptions options{CaptionRule::Auto, format};
      const ExportResult result =
          RunExport(path, options, ExportTarget{testing::Utf8(output_ / "captions.srt"), nullptr},
                    [](std::string_view) {});
      EXPECT_EQ(result.outcome, c.outcome) << c.bytes;
      ASSERT_TRUE(result.refusal.has_value()) << c.bytes;
      // rfind with position 0 looks only at the start of the text, so this asks whether the
      // refusal begins with the expected words. More may follow them.
      EXPECT_EQ(result.refusal->In(Language::English).rfind(c.english, 0), 0u)
          << result.refusal->In(Language::English);
      EXPECT_EQ(result.refusal->In(Language::Chinese).rfind(c.chinese, 0), 0u)
          << result.refusal->In(Language::Chinese);
      // Even invalid UTF-8 is a refusal here, while the classic run turns it into an error line
      // and the outcome Failed.
      EXPECT_TRUE(result.errorLine.empty());
      EXPECT_TRUE(OutputFiles().empty()) << c.bytes;
      // KindOf separates the encrypted draft from the rest, although its outcome is Refused like
      // that of others. A draft with the outcome NoTexts counts as Refused here too.
      EXPECT_EQ(KindOf(result), c.bytes.starts_with("QUJD") ? ProjectOutcome::Kind::Encrypted
                                                            : ProjectOutcome::Kind::Refused);
    }
  }
  // The loop leaves its last draft behind, so it has to go before the path can stand for a missing
  // file.
  std::filesystem::remove(draft);
  const ExportResult missing = RunExport(
      path, {CaptionRule::Auto, OutputFormat::Srt},
      ExportTarget{testing::Utf8(output_ / "captions.srt"), nullptr}, [](std::string_view) {});
  ASSERT_TRUE(missing.refusal.has_value());
  // Compared in full, unlike the refusals above, so nothing may follow these words.
  EXPECT_EQ(missing.refusal->In(Language::English), "\"" + path + "\" does not exist");
}

TEST_F(ExportRun, TheClassicRunKeepsTheWindowsRefusalsErrorLineAndEmptyFile) {
  const auto draft = drafts_ / "draft_content.json";
  const struct {
    std::string bytes;
    ExportOutcome outcome;
    // The last line logged shows how far the run came before it stopped.
    std::string lastLine;
  } cases[] = {
      {"[]", ExportOutcome::Refused, "JSON数据格式不正确。"},
      {"{", ExportOutcome::Refused, "无法解析JSON文件。"},
      {"{\"a\":\"\xC3\"}", ExportOutcome::Failed, "检测到的文件编码是：" + kUtf8Name},
      {R"({"tracks":[]})", ExportOutcome::NoTexts, "开始解析文件..."},
  };
  for (const auto& c : cases) {
    testing::WriteBytes(draft, c.bytes);
    const RunLog run = Export(testing::Utf8(draft), testing::Utf8(output_.Path()));
    EXPECT_EQ(run.result.outcome, c.outcome) << c.bytes;
    EXPECT_EQ(run.log.back(), c.lastLine) << c.bytes;
    // The classic run explains itself through the log alone, so a caller must not expect a refusal
    // to be set, even when the outcome is Refused.
    EXPECT_FALSE(run.result.refusal.has_value());
    // An equality of two conditions: the encoding error must be there when the run failed and
    // absent otherwise.
    EXPECT_EQ(run.result.errorLine.starts_with("EEncodingError: "),
              c.outcome == ExportOutcome::Failed);
  }
  EXPECT_EQ(OnlyOutput(), "");  // only the draft without texts made its (empty) file
}

TEST_F(ExportRun, EncryptedDraftsAreToldApart) {
  const auto draft = drafts_ / "draft_content.json";
  // The two marked true are long unbroken runs of Base64 characters, the first of them behind a
  // byte order mark and white space. The others are too short, or contain braces, quotes or spaces
  // that Base64 does not have.
  const std::pair<std::string, bool> cases[] = {
      {"\xEF\xBB\xBF\r\n  U2FsdGVkX1+kKzM0YWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWE=", true},
      {"QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo=", true},
      {"short", false},
      {"{\"materials\": nope}", false},
      {"not json, with spaces and more than sixteen bytes", false},
  };
  for (const auto& [bytes, encrypted] : cases) {
    testing::WriteBytes(draft, bytes);
    const ExportResult result = Export(testing::Utf8(draft), testing::Utf8(output_.Path())).result;
    EXPECT_EQ(result.outcome, ExportOutcome::Refused) << bytes;
    // The outcome is the same for all five drafts, so this flag is all that tells an encrypted one
    // from a broken one.
    EXPECT_EQ(result.encrypted, encrypted) << bytes;
  }
}

TEST(OutputFileName, TakesTheFormatsExtension) {
  const char sep = testing::kPathSeparator;
  // The format selects nothing but the extension; date and time are built as in the calls without
  // a format, which end in .txt.
  EXPECT_EQ(OutputFileName("out", {2026, 12, 15, 9, 5}, OutputFormat::Srt),
            "out"s + sep + "2026-12-150905jy.srt");
  EXPECT_EQ(OutputFileName("out", {2026, 12, 15, 9, 5}, OutputFormat::Json),
            "out"s + sep + "2026-12-150905jy.json");
}

}  // namespace
}  // namespace tekora
