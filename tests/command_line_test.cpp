/*
 * Runs ParseArguments over a table of command lines and checks the action, the draft, the output
 * folder and whether a problem is reported. Each table row reaches the test through GetParam, and
 * the same four checks serve rows that succeed and rows that fail. A separate test searches the
 * usage text for the words it has to mention.
 */
#include "cli/command_line.h"

#include <gtest/gtest.h>

namespace tekora::cli {
namespace {

using Action = Arguments::Action;

struct ArgumentsCase {
  std::vector<std::string> args;
  Action action;
  std::string draft;
  std::optional<std::string> outputDir;
};

// GoogleTest finds this by argument-dependent lookup, so a failing row is printed as its arguments
// instead of raw bytes.
void PrintTo(const ArgumentsCase& c, std::ostream* out) { *out << ::testing::PrintToString(c.args); }

class ParseArgumentsTest : public ::testing::TestWithParam<ArgumentsCase> {};

TEST_P(ParseArgumentsTest, Parses) {
  const Arguments parsed = ParseArguments(GetParam().args);
  EXPECT_EQ(parsed.action, GetParam().action) << parsed.problem;
  // No draft and a draft named by an empty argument both compare as "" here.
  EXPECT_EQ(parsed.drafts.empty() ? "" : parsed.drafts.front(), GetParam().draft);
  EXPECT_EQ(parsed.outputDir, GetParam().outputDir);
  // A problem text must be there for a usage error and for no other action.
  EXPECT_EQ(parsed.problem.empty(), GetParam().action != Action::UsageError);
}

// A repeated --output-dir keeps its last value (a, then b, gives b), and after -- even --help is a
// draft.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, ParseArgumentsTest,
    ::testing::Values(
        ArgumentsCase{{"d.json"}, Action::Export, "d.json", std::nullopt},
        ArgumentsCase{{"--output-dir", "out", "d.json"}, Action::Export, "d.json", "out"},
        ArgumentsCase{{"d.json", "--output-dir", "out"}, Action::Export, "d.json", "out"},
        ArgumentsCase{{"--output-dir=输出", "草稿.json"}, Action::Export, "草稿.json", "输出"},
        ArgumentsCase{{"--output-dir", "", "d.json"}, Action::Export, "d.json", ""},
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
        ArgumentsCase{{"a.json", "b.json"}, Action::UsageError, "", std::nullopt},
        ArgumentsCase{{"--verbose", "d.json"}, Action::UsageError, "", std::nullopt},
        ArgumentsCase{{"-o", "out", "d.json"}, Action::UsageError, "", std::nullopt}));

TEST(UsageText, NamesEveryOptionAndTheExitStatuses) {
  const std::string usage = UsageText();
  for (const char* word : {"--output-dir", "--help", "--version", "DRAFT", "Exit status"}) {
    EXPECT_NE(usage.find(word), std::string::npos) << word;
  }
}

}  // namespace
}  // namespace tekora::cli
