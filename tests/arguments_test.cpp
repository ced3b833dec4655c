/*
 * Checks how a command line becomes an Arguments value, and how its Options() hands the choices on
 * to the export run. Tables of command lines go through ParseArguments, which returns either an
 * action with its values or UsageError with a problem text; the wording is compared in English and
 * Chinese, and also with option names supplied by a front end. Other tests compare the help text
 * with the tables of formats, conversions and exit statuses, and try the date parser on its own.
 */
#include "export/options/arguments.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tekora::options {
namespace {

using Action = Arguments::Action;

// One command line and what must come of it. `draft` is the first draft only, and is empty when
// there is none.
struct ArgumentsCase {
  std::vector<std::string> args;
  Action action;
  std::string draft;
  std::optional<std::string> outputDir;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ArgumentsCase. A failure then shows the command line instead of the struct's raw bytes.
void PrintTo(const ArgumentsCase& c, std::ostream* out) {
  *out << ::testing::PrintToString(c.args);
}

class ParseArgumentsTest : public ::testing::TestWithParam<ArgumentsCase> {};

// The last check ties the two results together: a problem text is present exactly when the action
// is UsageError, so a caller may test either one.
TEST_P(ParseArgumentsTest, Parses) {
  const Arguments parsed = ParseArguments(GetParam().args);
  EXPECT_EQ(parsed.action, GetParam().action) << parsed.problem;
  // front() of an empty vector is undefined, hence the test first. This also means that an empty
  // draft argument and no draft look alike here; the action tells them apart.
  EXPECT_EQ(parsed.drafts.empty() ? "" : parsed.drafts.front(), GetParam().draft);
  EXPECT_EQ(parsed.outputDir, GetParam().outputDir);
  EXPECT_EQ(parsed.problem.empty(), GetParam().action != Action::UsageError);
}

// A repeated --output-dir takes its last value, and an empty one is refused in both spellings.
// After "--" even --help is a draft, and a lone "-" is a draft too. Help wins over a draft named
// before it. On a usage error the drafts and the output folder already read are not handed out:
// "--output-dir out" without a draft must leave outputDir unset.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, ParseArgumentsTest,
    ::testing::Values(
        ArgumentsCase{{"d.json"}, Action::Export, "d.json", std::nullopt},
        ArgumentsCase{{"--output-dir", "out", "d.json"}, Action::Export, "d.json", "out"},
        ArgumentsCase{{"d.json", "--output-dir", "out"}, Action::Export, "d.json", "out"},
        ArgumentsCase{{"--output-dir=输出", "草稿.json"}, Action::Export, "草稿.json", "输出"},
        ArgumentsCase{{"--output-dir", "", "d.json"}, Action::UsageError, "", std::nullopt},
        ArgumentsCase{{"--output-dir=", "d.json"}, Action::UsageError, "", std::nullopt},
        ArgumentsCase{{"--output-dir", "a", "--output-dir", "b", "d"}, Action::Export, "d", "b"},
        ArgumentsCase{{""}, Action::Export, "", std::nullopt},
        ArgumentsCase{{"--", "--help"}, Action::Export, "--help", std::nullopt},
        ArgumentsCase{{"-"}, Action::Export, "-", std::nullopt},
        ArgumentsCase{{"--help"}, Action::ShowHelp, "", std::nullopt},
        ArgumentsCase{{"d.json", "-h"}, Action::ShowHelp, "", std::nullopt},
        ArgumentsCase{{"--version"}, Action::ShowVersion, "", std::nullopt},
        ArgumentsCase{{}, Action::UsageError, "", std::nullopt},
        ArgumentsCase{{"--output-dir", "out"}, Action::UsageError, "", std::nullopt},
        ArgumentsCase{{"d.json", "--output-dir"}, Action::UsageError, "", std::nullopt},
        ArgumentsCase{{"a.json", "b.json"}, Action::Export, "a.json", std::nullopt},
        ArgumentsCase{{"--verbose", "d.json"}, Action::UsageError, "", std::nullopt},
        ArgumentsCase{{"-o", "out", "d.json"}, Action::Export, "d.json", "out"},
        ArgumentsCase{{"-x", "out", "d.json"}, Action::UsageError, "", std::nullopt}));

// Values match in any mixture of capitals, whether they follow a space or an equals sign.
TEST(ParseArguments, FormatsAndRulesInAnyCaseShortNamesAndNearMisses) {
  EXPECT_EQ(ParseArguments({"-f", "SRT", "d.json"}).format, OutputFormat::Srt);
  EXPECT_EQ(ParseArguments({"--format=Vtt", "d.json"}).format, OutputFormat::Vtt);
  EXPECT_EQ(ParseArguments({"--captions", "CLASSIC", "d.json"}).captions, CaptionRule::Classic);
  // The suggestion covers a shortened name and swapped letters. The problem repeats the argument
  // as typed, value included, while the suggestion is the bare name: --max-char=3 leads to
  // --max-chars. Where nothing is near, as with --verbose, no suggestion is made.
  const struct {
    std::vector<std::string> args;
    std::string problem;
  } misses[] = {
      {{"--output", "x", "d.json"}, "unknown option: --output (did you mean --output-dir?)"},
      {{"--fromat", "srt", "d.json"}, "unknown option: --fromat (did you mean --format?)"},
      {{"--max-char=3", "d.json"}, "unknown option: --max-char=3 (did you mean --max-chars?)"},
      {{"--verbose", "d.json"}, "unknown option: --verbose"},
  };
  for (const auto& miss : misses) {
    EXPECT_EQ(ParseArguments(miss.args).problem, miss.problem);
  }
  // The suggestion is part of the translated sentence, so the whole text is compared and not just
  // its start.
  EXPECT_EQ(ParseArguments({"--fromat", "srt", "d.json"}, Language::Chinese).problem,
            "未知选项：--fromat（是不是要用 --format？）");
}

// The expected lines are built from the same tables that the program uses, so a format or status
// added there without its line in the help fails here.
TEST(UsageText, NamesEveryOptionEveryFormatAndTheExitStatuses) {
  for (const Language language : {Language::English, Language::Chinese}) {
    const std::string usage = UsageText(language);
    // The names in one column, two spaces or more after the longest.
    std::size_t longest = 0;
    for (const FormatRow& row : Formats()) longest = std::max(longest, row.name.size());
    for (const FormatRow& row : Formats()) {
      // The padding brings each help text to the same column: were the longest name 4 letters, a
      // name of 3 would get 4 + 2 - 3 = 3 spaces. The longest is found first, as the subtraction
      // is unsigned and must not go below zero.
      EXPECT_NE(usage.find("  " + std::string(row.name) +
                           std::string(longest + 2 - row.name.size(), ' ') +
                           std::string(row.help.In(language))),
                std::string::npos)
          << row.name;
    }
  }
  const std::string usage = UsageText();
  for (const char* word :
       {"--output-dir",   "--help",      "--version",   "--format",      "--captions",
        "--stdout",       "--list",      "--all",       "--drafts-dir",  "--since",
        "--force",        "DRAFT",       "Exit status", "--pair-tracks", "--tracks",
        "--split-tracks", "--max-chars", "--max-lines", "--min-gap",     "--offset",
        "--snap",         "--bom",       "--only",      "--words",       "--karaoke",
        "--csv-raw",      "--convert"}) {
    EXPECT_NE(usage.find(word), std::string::npos) << word;
  }
  // Each exit status once, and the Chinese help's headings in Chinese.
  for (const ExitStatusMeaning& row : kExitStatuses) {
    // The line break and the spaces on both sides keep a digit elsewhere in the help from counting
    // as a status.
    EXPECT_NE(usage.find("\n  " + std::to_string(row.status) + "  "), std::string::npos);
  }
  const std::string chinese = UsageText(Language::Chinese);
  // The search compares bytes, so the colons matter: two of these headings end in an ASCII colon
  // and two in a full-width one.
  for (const char* heading : {"用法", "参数:", "选项:", "例子：", "退出码："}) {
    EXPECT_NE(chinese.find(heading), std::string::npos) << heading;
  }
  // A heading that was left untranslated would still stand in the Chinese help, so its absence is
  // checked as well.
  for (const char* english : {"Usage", "Options", "Positionals", "Examples", "Exit status"}) {
    EXPECT_EQ(chinese.find(english), std::string::npos) << english;
  }
}

// One line carries many options at once, to show that none disturbs another. Two of them depend on
// company: --max-lines needs --max-chars, and --csv-raw needs --format csv.
TEST(ParseArguments, SubtitleOptionsBecomeTheRunsShaping) {
  const Arguments parsed =
      ParseArguments({"--pair-tracks", "--tracks", "3,1", "--split-tracks", "--max-chars", "42",
                      "--max-lines", "2", "--min-gap", "0", "--offset", "-500ms", "--snap", "--bom",
                      "--csv-raw", "--format", "csv", "d.json"});
  ASSERT_EQ(parsed.action, Arguments::Action::Export) << parsed.problem;
  const ExportOptions options = parsed.Options();
  EXPECT_TRUE(options.shaping.pairTracks);
  // The tracks keep the order in which they were typed; 3,1 is not sorted to 1,3.
  EXPECT_EQ(options.shaping.tracks, (std::vector<std::uint32_t>{3, 1}));
  EXPECT_TRUE(options.shaping.splitTracks);
  EXPECT_EQ(options.shaping.maxChars, 42u);
  EXPECT_EQ(options.shaping.maxLines, 2u);
  EXPECT_EQ(options.shaping.minGapFrames, 0u);
  // The sign is kept apart from the size, and the size is in microseconds: -500ms is the flag and
  // 500 × 1000 = 500'000.
  EXPECT_EQ(options.shaping.offset, (TimeOffset{true, 500'000, 0}));
  EXPECT_TRUE(options.shaping.snap);
  EXPECT_TRUE(options.byteOrderMark);
  EXPECT_TRUE(options.writer.rawCells);
  EXPECT_EQ(options.format, OutputFormat::Csv);
  // With no shaping option Any() must be false; a default that counted as shaping would show up
  // here.
  EXPECT_FALSE(ParseArguments({"d.json"}).Options().shaping.Any());
}

// Options that go together, and those that do not.
struct CombinationCase {
  std::vector<std::string> args;
  bool valid;
};

// As above, a failed case is named by its command line.
void PrintTo(const CombinationCase& c, std::ostream* out) {
  *out << ::testing::PrintToString(c.args);
}

class OptionCombinations : public ::testing::TestWithParam<CombinationCase> {};

// Only whether the line is accepted is compared here; the wording of some refusals is checked in
// the tests below. An unexpected problem is printed with the failure.
TEST_P(OptionCombinations, AreCheckedBeforeAnyRun) {
  const Arguments parsed = ParseArguments(GetParam().args);
  EXPECT_EQ(parsed.action != Action::UsageError, GetParam().valid) << parsed.problem;
}

// --list and --all find the projects themselves, so neither takes a draft, and --since and
// --drafts-dir are refused beside a named draft. --stdout has room for one draft and no output
// folder. --words is refused with the default format txt, which shows no times, and --karaoke is
// for ass, vtt and lrc. "--csv-raw --format CSV" is accepted with the format coming second, so the
// rules must be applied once the whole line has been read.
INSTANTIATE_TEST_SUITE_P(
    Options, OptionCombinations,
    ::testing::Values(
        CombinationCase{{"--list"}, true},
        CombinationCase{{"--list", "--drafts-dir", "a", "--drafts-dir", "b"}, true},
        CombinationCase{{"--all", "--format", "srt", "--since", "2026-12-01", "--force"}, true},
        CombinationCase{{"--all", "--since", "2026-12-01 18:30", "--output-dir", "out"}, true},
        CombinationCase{{"a", "b", "c", "--force"}, true},
        CombinationCase{{"--stdout", "--format", "vtt", "a"}, true},
        CombinationCase{{"--list", "a"}, false}, CombinationCase{{"--all", "a"}, false},
        CombinationCase{{"--all", "--list"}, false}, CombinationCase{{"--all", "--stdout"}, false},
        CombinationCase{{"--list", "--stdout"}, false},
        CombinationCase{{"--list", "--output-dir", "x"}, false},
        CombinationCase{{"--since", "2026-12-01", "a"}, false},
        CombinationCase{{"--drafts-dir", "d", "a"}, false},
        CombinationCase{{"--list", "--drafts-dir="}, false},
        CombinationCase{{"--stdout", "a", "b"}, false},
        CombinationCase{{"--stdout", "--output-dir", "o", "a"}, false},
        CombinationCase{{"--all", "--since", "yesterday"}, false},
        CombinationCase{{"--all", "--since", "2026-02-30x"}, false},
        CombinationCase{{"--only", "captions", "a"}, true},
        CombinationCase{{"--only", "text", "--format", "srt", "a"}, true},
        CombinationCase{{"--only", "subtitles", "a"}, false},
        CombinationCase{{"--only", "captions", "--captions", "classic", "a"}, false},
        CombinationCase{{"--words", "--format", "srt", "a"}, true},
        CombinationCase{{"--words", "--format", "json", "a"}, true},
        CombinationCase{{"--words", "a"}, false},
        CombinationCase{{"--karaoke", "--format", "ass", "a"}, true},
        CombinationCase{{"--karaoke", "--format", "vtt", "a"}, true},
        CombinationCase{{"--karaoke", "--format", "lrc", "a"}, true},
        CombinationCase{{"--csv-raw", "--format", "csv", "a"}, true},
        CombinationCase{{"--all", "--csv-raw", "--format", "CSV"}, true},
        CombinationCase{{"--csv-raw", "a"}, false},
        CombinationCase{{"--csv-raw", "--format", "json", "a"}, false},
        CombinationCase{{"--karaoke", "--format", "srt", "a"}, false},
        CombinationCase{{"--karaoke", "--format", "json", "a"}, false},
        CombinationCase{{"--karaoke", "--words", "--format", "ass", "a"}, false},
        CombinationCase{{"--karaoke", "--format", "txt", "--captions", "classic", "a"}, false}));

// Without options both values have their neutral setting, All and None. A repeated --only replaces
// the earlier one: "text" and then "captions" gives Captions, not both.
TEST(ParseArguments, KindsAndWordTimingsBecomeTheRunsOptions) {
  const struct {
    std::vector<std::string> args;
    TextKinds only;
    WordTimings words;
  } cases[] = {
      {{"d"}, TextKinds::All, WordTimings::None},
      {{"--only", "captions", "d"}, TextKinds::Captions, WordTimings::None},
      {{"--only", "text", "--only", "captions", "d"}, TextKinds::Captions, WordTimings::None},
      {{"--only", "text", "--words", "--format", "srt", "d"},
       TextKinds::Text,
       WordTimings::PerWord},
      {{"--karaoke", "--format", "ass", "d"}, TextKinds::All, WordTimings::Karaoke},
  };
  for (const auto& c : cases) {
    const Arguments parsed = ParseArguments(c.args);
    // A refused line ends the test here, since its options would mean nothing.
    ASSERT_EQ(parsed.action, Action::Export) << parsed.problem;
    EXPECT_EQ(parsed.Options().only, c.only) << ::testing::PrintToString(c.args);
    EXPECT_EQ(parsed.Options().shaping.words, c.words) << ::testing::PrintToString(c.args);
  }
  // All is what a run gets without --only; it is not a name the option accepts, so asking for it
  // is an error that lists the two that are.
  EXPECT_EQ(ParseArguments({"--only", "all", "d"}).problem,
            "--only: 'all' is not one of captions, text");
  EXPECT_EQ(ParseArguments({"--karaoke", "--format", "csv", "d"}).problem,
            "--karaoke applies to --format ass, vtt and lrc, not to csv");
  // No --format was given, so the problem names the default, txt, for the user to see what
  // clashed.
  EXPECT_EQ(ParseArguments({"--words", "d"}).problem,
            "--words needs a format with times; --format txt shows none");
  EXPECT_EQ(ParseArguments({"--words", "--karaoke", "--format", "ass", "d"}).problem,
            "--words and --karaoke cannot be used together");
}

// The name is matched in any case and in both spellings, and a later --convert replaces an earlier
// one: t2s followed by tw2sp leaves TW2SP.
TEST(ParseArguments, ConvertTakesOneOfOpenCCsConfigurations) {
  const struct {
    std::vector<std::string> args;
    ScriptConversion convert;
  } cases[] = {
      {{"d"}, ScriptConversion::None},
      {{"--convert", "s2twp", "d"}, ScriptConversion::S2TWP},
      {{"--convert=HK2S", "--format", "json", "d"}, ScriptConversion::HK2S},
      {{"--convert", "t2s", "--convert", "tw2sp", "--all"}, ScriptConversion::TW2SP},
  };
  for (const auto& c : cases) {
    const Arguments parsed = ParseArguments(c.args);
    // Any action but a usage error will do here; the last case runs with --all and has no draft.
    ASSERT_NE(parsed.action, Action::UsageError) << parsed.problem;
    EXPECT_EQ(parsed.Options().convert, c.convert) << ::testing::PrintToString(c.args);
  }
  // The list in the message is complete and in alphabetical order, so a new configuration changes
  // this text too.
  EXPECT_EQ(ParseArguments({"--convert", "s2jp", "d"}).problem,
            "--convert: 's2jp' is not one of hk2s, s2hk, s2t, s2tw, s2twp, t2s, tw2s, tw2sp");
  // Classic output is a file written as it stands, so there is no text to convert; the pair is
  // refused rather than the conversion silently dropped.
  EXPECT_EQ(ParseArguments({"--convert", "s2t", "--captions", "classic", "d"}).problem,
            "--convert does not apply to --captions classic, which writes the window's file as it "
            "is");
  // The help has a line for each configuration, in both languages.
  for (const Language language : {Language::English, Language::Chinese}) {
    const std::string usage = UsageText(language);
    for (const ConversionRow& row : ScriptConversions()) {
      // Names are padded to 7 characters: "t2s" gets 4 spaces and "s2twp" gets 2. The difference
      // is unsigned, so a name longer than 7 would wrap to a huge count; widen the column before
      // adding one.
      EXPECT_NE(usage.find(std::string(row.name) + std::string(7 - row.name.size(), ' ') +
                           Say(language, row.help)),
                std::string::npos)
          << row.name;
    }
  }
}

// --all makes this a run over many projects, so IsSingleRun() is false, while one named draft
// makes it true. The time after the date must survive into `since`, hence the check of the hour.
TEST(ParseArguments, TakesTheNamedValues) {
  const Arguments parsed = ParseArguments({"--all", "--format", "lrc", "--captions", "classic",
                                           "--since", "2026-12-01 18:30", "--drafts-dir", "x"});
  ASSERT_EQ(parsed.action, Action::Export) << parsed.problem;
  EXPECT_EQ(parsed.format, OutputFormat::Lrc);
  EXPECT_EQ(parsed.Options().captions, CaptionRule::Classic);
  ASSERT_TRUE(parsed.since.has_value());
  EXPECT_EQ(parsed.since->hour, 18);
  EXPECT_EQ(parsed.draftsDirs, std::vector<std::string>{"x"});
  EXPECT_FALSE(parsed.IsSingleRun());
  // Choosing a format does not change the captions rule: it stays Auto until --captions says
  // otherwise.
  EXPECT_EQ(ParseArguments({"--format", "srt", "d"}).Options().captions, CaptionRule::Auto);
  EXPECT_EQ(ParseArguments({"d"}).Options().captions, CaptionRule::Auto);
  EXPECT_EQ(ParseArguments({"--captions", "classic", "d"}).Options().captions,
            CaptionRule::Classic);
  EXPECT_TRUE(ParseArguments({"d"}).IsSingleRun());
}

// A front end that shows its own names for the options (the web page's settings) has its
// values' problems worded with them; the command line's flags stay for the rest.
TEST(ParseArguments, ProblemsNameTheOptionsAsTheFrontEndShowsThem) {
  // --min-gap is left out on purpose of the cases below: an option without a shown name must keep
  // its flag.
  const OptionNames shown = {{"--max-chars", "每行最多字数"},
                             {"--max-lines", "每条最多行数"},
                             {"--offset", "Time offset"}};
  // `problem` is the start of the expected text. In the third case both names are replaced, the
  // option at fault and the one it needs, so the lookup has to cover each option a message
  // mentions.
  const struct {
    std::vector<std::string> args;
    Language language;
    std::string problem;
  } cases[] = {
      {{"--max-chars", "0", "d"}, Language::Chinese, "每行最多字数：“0”不是从 1 起的整数"},
      {{"--offset", "abc", "d"}, Language::English, "Time offset: 'abc' is not a time"},
      {{"--max-lines", "2", "d"}, Language::Chinese, "每条最多行数 只能和 每行最多字数 一起用"},
      {{"--min-gap", "x", "d"}, Language::English, "--min-gap: 'x' is not a whole number"},
  };
  for (const auto& [args, language, problem] : cases) {
    const Arguments parsed = ParseArguments(args, language, shown);
    EXPECT_EQ(parsed.action, Action::UsageError);
    // Only the beginning is compared, as a message may go on to say what is accepted; the whole of
    // it is printed on failure.
    EXPECT_EQ(parsed.problem.substr(0, problem.size()), problem) << parsed.problem;
    // Without shown names the same mistake must begin with the flag itself. This takes the first
    // argument as that flag, so a new case must put its faulty option first.
    EXPECT_EQ(ParseArguments(args, language).problem.rfind(args.front(), 0), 0u);
  }
}

// A date needs four digits for the year and two each for month and day, joined by hyphens. A time
// may follow after a space or a T; 24:00 is past the last hour, and a stray character such as the
// x in 18:3x refuses the whole text instead of ending it early.
TEST(ParseLocalTime, DatesAndMinutes) {
  const std::pair<std::string, bool> cases[] = {
      {"2026-12-01", true},  {"2026-12-01 18:30", true}, {"2026-12-01T00:00", true},
      {"2026-13-01", false}, {"2026-12-32", false},      {"2026-12-01 24:00", false},
      {"2026-1-1", false},   {"26-12-01", false},        {"2026/12/01", false},
      {"", false},           {"2026-12-01 18:3x", false}};
  for (const auto& [text, valid] : cases) {
    EXPECT_EQ(ParseLocalTime(text).has_value(), valid) << text;
  }
}

}  // namespace
}  // namespace tekora::options
