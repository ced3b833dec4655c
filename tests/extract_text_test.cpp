/*
 * Pins down which part of a text counts as a caption, using two tables of cases and two single
 * tests. The first table pairs short markup with the exact caption expected. The second builds
 * contents of ten million characters or more and compares just the length of the result. Each
 * table case runs as its own test with its own matcher, and an empty result is how a content
 * without a match shows up.
 */
#include "export/draft/extract_text.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace tekora {
namespace {

// The texts are std::string, so a case can carry a NUL: "a\0b"s keeps all three characters, where
// a plain literal would be cut at the NUL.
struct MarkupCase {
  // Becomes the last part of the test's name, so it must be unique in its table and made of
  // letters, digits or underscores.
  const char* name;
  std::string content;
  // Empty both when no tag matches and when the brackets hold nothing, so the table does not tell
  // these two outcomes apart.
  std::string caption;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MarkupCase.
void PrintTo(const MarkupCase& c, std::ostream* out) { *out << c.name; }

class ExtractTextTest : public ::testing::TestWithParam<MarkupCase> {};

TEST_P(ExtractTextTest, GivesTheCaptionOfTheFirstMatchingSizeTag) {
  CaptionMatcher matcher;
  EXPECT_EQ(std::string(matcher.ExtractText(GetParam().content)), GetParam().caption);
}

using namespace std::string_literals;

// The editor's own markup around a caption, as JianYing 3.x writes it.
const std::string kFont = R"(<font id="" path="D:/Program Files/JianyingPro/Font/zh-hans.ttf">)"
                          R"(<color=(1.000000, 1.000000, 1.000000, 1.000000)>)";

// Only "]</size>" closes a caption, so "[a]b]c]</size>" gives "a]b]c", and the earliest close
// wins. A line break inside the caption fails that tag and the search moves on to the next, while
// inside the attribute it is accepted. The attribute ends at the first ">", and "[" must follow at
// once: in "<size=5>x>[no]" an "x" follows, so the tag fails.
INSTANTIATE_TEST_SUITE_P(
    Markup, ExtractTextTest,
    ::testing::Values(
        MarkupCase{"EditorMarkup", kFont + "<size=5.000000>[这个是在1966年]</size></color></font>",
                   "这个是在1966年"},
        MarkupCase{"PlainWords", "just words", ""}, MarkupCase{"EmptyContent", "", ""},
        MarkupCase{"SizeTagWithoutBrackets", "<size=5.0>这个是在1966年</size>", ""},
        MarkupCase{"EmptyBrackets", "<size=5>[]</size>", ""},
        MarkupCase{"EmptyAttribute", "<size=>[x]</size>", "x"},
        MarkupCase{"BracketInsideCaption", "<size=5>[a]b]c]</size>", "a]b]c"},
        MarkupCase{"ShortestCaptionWins", "<size=5>[a]</size>b]</size>", "a"},
        MarkupCase{"FirstOfTwoTags", "<size=5>[one]</size><size=6>[two]</size>", "one"},
        MarkupCase{"LineFeedInCaptionSkipsToNextTag", "<size=5>[a\nb]</size><size=6>[two]</size>",
                   "two"},
        MarkupCase{"VerticalTab", "<size=5>[a\vb]</size>", ""},
        MarkupCase{"FormFeed", "<size=5>[a\fb]</size>", ""},
        MarkupCase{"CarriageReturn", "<size=5>[a\rb]</size>", ""},
        MarkupCase{"CrLf", "<size=5>[a\r\nb]</size>", ""},
        MarkupCase{"NextLine", "<size=5>[a\u0085b]</size>", ""},
        MarkupCase{"LineSeparator", "<size=5>[a\u2028b]</size>", ""},
        MarkupCase{"ParagraphSeparator", "<size=5>[a\u2029b]</size><size=6>[ok]</size>", "ok"},
        MarkupCase{"LineBreaksInAttribute", "<size=\r\n5\u2028>[yes]</size>", "yes"},
        MarkupCase{"GreaterThanEndsAttribute", "<size=5>x>[no]</size>", ""},
        MarkupCase{"GreaterThanEndsAttributeThenLaterTag",
                   "<size=5>x>[no]</size><size=1>[yes]</size>", "yes"},
        MarkupCase{"UpperCaseTag", "<SIZE=5>[no]</SIZE>", ""},
        MarkupCase{"MixedCaseClosingTag", "<size=5>[no]</Size>", ""},
        MarkupCase{"BlankBeforeBracket", "<size=5> [no]</size>", ""},
        MarkupCase{"BlankAfterBracket", "<size=5>[no] </size>", ""},
        MarkupCase{"OutsideBasicPlane", "<size=5>[😀𠀀]</size>", "😀𠀀"},
        MarkupCase{"NulInsideCaption", "<size=5>[a\0b]</size>"s, "a\0b"s},
        MarkupCase{"TextAroundTagIgnored", "before]</size><size=5>[mid]</size>after<size", "mid"},
        MarkupCase{"JsonTextContentHasNoTag", R"({"text":"hello","styles":[{"size":5}]})", ""}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(ExtractText, OneOffCallMatchesTheMatcher) {
  EXPECT_EQ(ExtractText("<size=5>[一]</size>"), "一");
}

TEST(ExtractText, ResultIsAViewIntoTheContent) {
  const std::string content = "<size=5>[abc]</size>";
  CaptionMatcher matcher;
  const std::string_view caption = matcher.ExtractText(content);
  // "<size=5>" takes indexes 0 to 7 and "[" index 8, so the caption starts at 9. Comparing
  // pointers would expose a copy that equal text would hide.
  EXPECT_EQ(caption.data(), content.data() + 9);
}

// A `content` of ten million characters or more, as a draft can hold, is searched to the end by
// the rule: no engine limit (steps, JIT stack, depth, heap) cuts it short. The content is
// `before`, then `unit` repeated to ten million characters, then `after`.
struct LongContentCase {
  const char* name;
  std::string_view before;
  std::string_view unit;
  std::string_view after;
  // Takes the real length of the repeated part, which can exceed ten million. The lambdas in the
  // table capture nothing, so they convert to this pointer.
  std::size_t (*captionSize)(std::size_t repeated);
};

void PrintTo(const LongContentCase& c, std::ostream* out) { *out << c.name; }

class LongContentTest : public ::testing::TestWithParam<LongContentCase> {};

TEST_P(LongContentTest, IsSearchedToTheEnd) {
  const LongContentCase& c = GetParam();
  // Whole units are appended, so a 9-character unit stops at 10,000,008. An empty unit would loop
  // forever.
  std::string repeated;
  while (repeated.size() < 10 * 1000 * 1000) repeated += c.unit;
  const std::string content = std::string(c.before) + repeated + std::string(c.after);
  CaptionMatcher matcher;
  // Comparing lengths keeps a failure message to two numbers instead of millions of characters.
  EXPECT_EQ(matcher.ExtractText(content).size(), c.captionSize(repeated.size()));
}

// In CaptionOfBrackets the last "]" belongs to the closing "]</size>", hence one less than the
// run. In CaptionAfterManyUnclosedTags the first "<size=>[" takes 8 characters, so 10,000,008
// gives 10,000,000. In ManyUnclosedTags no "</size" is followed by ">", so none of the 666,667
// tags ever closes.
INSTANTIATE_TEST_SUITE_P(
    TenMillionCharacters, LongContentTest,
    ::testing::Values(
        LongContentCase{"Caption", "<size=5>[", "w", "]</size>",
                        [](std::size_t repeated) { return repeated; }},
        LongContentCase{"CaptionOfBrackets", "<size=5>[", "]", "</size>",
                        [](std::size_t repeated) { return repeated - 1; }},
        LongContentCase{"UnclosedCaption", "<size=5>[", "w", "</size>",
                        [](std::size_t) { return std::size_t{0}; }},
        LongContentCase{"CaptionAfterLongFailedTag", "<size=5>[", "w",
                        "\n]</size><size=6>[ok]</size>",
                        [](std::size_t) { return std::size_t{2}; }},
        LongContentCase{"LongAttribute", "<size=", "w", ">[ok]</size>",
                        [](std::size_t) { return std::size_t{2}; }},
        LongContentCase{"ManyUnclosedTags", "", "<size=>[]</size", "",
                        [](std::size_t) { return std::size_t{0}; }},
        // The first tag's caption runs over every later tag to the one "]</size>" at the end.
        LongContentCase{"CaptionAfterManyUnclosedTags", "", "<size=>[x", "]</size>",
                        [](std::size_t repeated) { return repeated - 8; }}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace tekora
