#include "export/extract_text.h"

#include <gtest/gtest.h>

#include <string>

namespace tekora {
namespace {

struct MarkupCase {
  const char* name;
  std::string content;
  std::string caption;
};

void PrintTo(const MarkupCase& c, std::ostream* out) { *out << c.name; }

class ExtractTextTest : public ::testing::TestWithParam<MarkupCase> {};

TEST_P(ExtractTextTest, GivesTheCaptionOfTheFirstMatchingSizeTag) {
  CaptionMatcher matcher;
  EXPECT_EQ(std::string(matcher.ExtractText(GetParam().content)), GetParam().caption);
}

using namespace std::string_literals;

// The editor's own markup around a caption, as JianYing 3.x writes it.
const std::string kFont =
    R"(<font id="" path="D:/Program Files/JianyingPro/Font/zh-hans.ttf"><color=(1.000000, 1.000000, 1.000000, 1.000000)>)";

INSTANTIATE_TEST_SUITE_P(
    Markup, ExtractTextTest,
    ::testing::Values(
        MarkupCase{"EditorMarkup", kFont + "<size=5.000000>[这个是在1966年]</size></color></font>",
                   "这个是在1966年"},
        MarkupCase{"PlainWords", "just words", ""},
        MarkupCase{"EmptyContent", "", ""},
        MarkupCase{"SizeTagWithoutBrackets", "<size=5.0>这个是在1966年</size>", ""},
        MarkupCase{"EmptyBrackets", "<size=5>[]</size>", ""},
        MarkupCase{"EmptyAttribute", "<size=>[x]</size>", "x"},
        MarkupCase{"BracketInsideCaption", "<size=5>[a]b]c]</size>", "a]b]c"},
        MarkupCase{"ShortestCaptionWins", "<size=5>[a]</size>b]</size>", "a"},
        MarkupCase{"FirstOfTwoTags", "<size=5>[one]</size><size=6>[two]</size>", "one"},
        MarkupCase{"LineFeedInCaptionSkipsToNextTag", "<size=5>[a\nb]</size><size=6>[two]</size>", "two"},
        MarkupCase{"VerticalTab", "<size=5>[a\vb]</size>", ""},
        MarkupCase{"FormFeed", "<size=5>[a\fb]</size>", ""},
        MarkupCase{"CarriageReturn", "<size=5>[a\rb]</size>", ""},
        MarkupCase{"CrLf", "<size=5>[a\r\nb]</size>", ""},
        MarkupCase{"NextLine", "<size=5>[a\u0085b]</size>", ""},
        MarkupCase{"LineSeparator", "<size=5>[a\u2028b]</size>", ""},
        MarkupCase{"ParagraphSeparator", "<size=5>[a\u2029b]</size><size=6>[ok]</size>", "ok"},
        MarkupCase{"LineBreaksInAttribute", "<size=\r\n5\u2028>[yes]</size>", "yes"},
        MarkupCase{"GreaterThanEndsAttribute", "<size=5>x>[no]</size>", ""},
        MarkupCase{"GreaterThanEndsAttributeThenLaterTag", "<size=5>x>[no]</size><size=1>[yes]</size>", "yes"},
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
  EXPECT_EQ(caption.data(), content.data() + 9);
}

// A lazy group over a very long caption must neither overflow the JIT stack nor fail.
TEST(ExtractText, HugeCaption) {
  const std::string words(8 * 1024 * 1024, 'w');
  CaptionMatcher matcher;
  EXPECT_EQ(matcher.ExtractText("<size=5>[" + words + "]</size>").size(), words.size());
  EXPECT_EQ(matcher.ExtractText("<size=5>[" + words + "</size>"), "");
}

}  // namespace
}  // namespace tekora
