/*
 * Checks how CaptionReader turns raw caption content into text under its two rules, Classic and
 * Auto. A table of cases runs through one parameterized test, which reads the same content with
 * both rules and compares the two texts and the form Auto reports. Separate tests cover the form
 * Classic reports, one reader used for several reads in a row, and long runs of tags that pair
 * with nothing. A further kind of content usually needs just one more row in the table.
 */
#include "export/draft/caption_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace tekora {
namespace {

// Rows fill the fields by position, and content, classic and automatic are strings alike, so
// swapping two of them still compiles and shows up as a wrong expectation.
struct RuleCase {
  // Becomes the last part of the GoogleTest test name through the lambda at the end of the table,
  // so it has to be unique and hold letters, digits or underscores alone.
  const char* name;
  std::string content;
  std::string classic;  // the classic rule's caption
  std::string automatic;
  CaptionForm form;  // what the auto rule found
};

// GoogleTest finds this through argument-dependent lookup, so it belongs in the namespace of
// RuleCase. Without it, a failure would print the struct's bytes instead of the case name.
void PrintTo(const RuleCase& c, std::ostream* out) { *out << c.name; }

class CaptionRulesTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(CaptionRulesTest, EachRuleReadsTheContent) {
  CaptionReader classic(CaptionRule::Classic);
  CaptionReader automatic(CaptionRule::Auto);
  EXPECT_EQ(std::string(classic.Read(GetParam().content).text), GetParam().classic);
  const Caption caption = automatic.Read(GetParam().content);
  EXPECT_EQ(std::string(caption.text), GetParam().automatic);
  // Comparing the names rather than the enum values makes a failure say which form was found.
  EXPECT_EQ(FormName(caption.form), FormName(GetParam().form));
}

// The forms as the editors write them, and what each rule makes of them.
const std::string kFont = R"(<font id="" path="D:/JianyingPro/Font/zh-hans.ttf">)"
                          R"(<color=(1.000000, 1.000000, 1.000000, 1.000000)>)";

// The rows fix the order in which Auto decides: a JSON object with a string text wins, then
// bracketed markup, then other markup, then plain text. So {"text":"<size=1>[x]</size>"} keeps its
// markup under Auto, while Classic finds x inside it. Broken JSON falls through: {"text":
// "<size=2>inner</size> loses just its tags and becomes {"text": "inner. Without a size tag, tags
// go in matched pairs: <b>x</b> gives x, <b>bold stays as typed, and <b><i>x</b></i> loses the i
// pair alone.
INSTANTIATE_TEST_SUITE_P(
    Contents, CaptionRulesTest,
    ::testing::Values(
        RuleCase{"Bracketed", kFont + "<size=5.000000>[这个是在1966年]</size></color></font>",
                 "这个是在1966年", "这个是在1966年", CaptionForm::Bracketed},
        RuleCase{"MarkupWithoutBrackets",
                 kFont + "<size=5.000000>这个是在1966年</size></color></font>", "",
                 "这个是在1966年", CaptionForm::Markup},
        RuleCase{"JsonText", R"({"text": "庆历四年春", "styles": [{"size": 6, "range": [0, 5]}]})",
                 "", "庆历四年春", CaptionForm::Json},
        RuleCase{"JsonTextWithEscapes", R"(  {"text":"a\nb \"c\" \u4e2d"})", "", "a\nb \"c\" 中",
                 CaptionForm::Json},
        RuleCase{"JsonTextFirstMemberCounts", R"({"text":"one","text":"two"})", "", "one",
                 CaptionForm::Json},
        RuleCase{"JsonHoldingBracketedMarkup", R"({"text":"<size=1>[x]</size>"})", "x",
                 "<size=1>[x]</size>", CaptionForm::Json},
        RuleCase{"Plain", "大家好我是汪星海老师", "", "大家好我是汪星海老师", CaptionForm::Plain},
        RuleCase{"PlainKeepsLineBreaks", "line one\nline two", "", "line one\nline two",
                 CaptionForm::Plain},
        RuleCase{"Empty", "", "", "", CaptionForm::Plain},
        // JSON-like but not a JSON object with a string text: the next rule decides.
        RuleCase{"JsonCutShort", R"({"text": )", "", R"({"text": )", CaptionForm::Plain},
        RuleCase{"JsonTextNotAString", R"({"text": 5})", "", R"({"text": 5})", CaptionForm::Plain},
        RuleCase{"JsonWithoutText", R"({"words":"x"})", "", R"({"words":"x"})", CaptionForm::Plain},
        RuleCase{"JsonArray", R"([{"text":"x"}])", "", R"([{"text":"x"}])", CaptionForm::Plain},
        RuleCase{"JsonWithTrailingText", R"({"text":"x"} and more)", "", R"({"text":"x"} and more)",
                 CaptionForm::Plain},
        RuleCase{"BrokenJsonAroundMarkup", R"({"text": "<size=2>inner</size>)", "",
                 R"({"text": "inner)", CaptionForm::Markup},
        RuleCase{"NestedTagsGoToo", "<size=5><b>bold</b> and <i>italic</i></size>", "",
                 "bold and italic", CaptionForm::Markup},
        RuleCase{"LessThanThatStartsNoTag", "<size=5>1 < 2 <3 <></size>", "", "1 < 2 <3 <>",
                 CaptionForm::Markup},
        RuleCase{"UnclosedTagIsText", "<size=5>a</size><b", "", "a<b", CaptionForm::Markup},
        RuleCase{"MarkupKeepsLineBreaks", "<size=5>one\ntwo</size>", "", "one\ntwo",
                 CaptionForm::Markup},
        RuleCase{"EmptyBracketsAreAnEmptyCaption", "<size=5>[]</size>", "", "",
                 CaptionForm::Bracketed},
        RuleCase{"TheEditorsTagsWithoutSizeGoInPairs", "<b>x</b>", "", "x", CaptionForm::Markup},
        // CapCut 2.2 for macOS: the brackets stand inside further tags.
        RuleCase{"BracketsInsideFurtherTags",
                 R"(<outline color=(0.27451,0.61569,0.95294,1) width=0.08><size=15>)"
                 R"(<color=(0.75294,0.9451,0.96078,1)><font id="" path="/a/en.ttf">[CAA Project])"
                 R"(</font></color></size></outline>)",
                 "", "CAA Project", CaptionForm::Markup},
        RuleCase{"BracketedLinesInsideFurtherTags",
                 "<size=15><font id=\"\">[Stable coins\nCase study]</font></size>", "",
                 "Stable coins\nCase study", CaptionForm::Markup},
        // JianYing 5.9 drafts that keep every caption in font tags.
        RuleCase{"FontTagsWithoutSize", R"(<font id="" face="">好的，我们开始</font>)", "",
                 "好的，我们开始", CaptionForm::Markup},
        RuleCase{"BracketsAroundTheCaptionInFontTags", R"(<font id="" face="">[笑]</font>)", "",
                 "笑", CaptionForm::Markup},
        RuleCase{"BracketsOfTheWordsStay", R"(<font id="" face="">大家好[笑]</font>)", "",
                 "大家好[笑]", CaptionForm::Markup},
        RuleCase{"TwoBracketedPartsStay", "<size=5><b>[a] and [b]</b></size>", "", "[a] and [b]",
                 CaptionForm::Markup},
        RuleCase{"BracketsNotBetweenTagsStay", "<size=5>x</size>[note]", "", "x[note]",
                 CaptionForm::Markup},
        RuleCase{"QuotedGreaterThanInATag", R"(<font path="a>b">x</font>)", "", "x",
                 CaptionForm::Markup},
        RuleCase{"MisnestedPairsKeepTheOuterTags", "<b><i>x</b></i>", "", "<b>x</b>",
                 CaptionForm::Markup},
        RuleCase{"ALessThanTheUserTyped", "I <3 you", "", "I <3 you", CaptionForm::Plain},
        RuleCase{"AComparisonTheUserTyped", "a<b and c>d", "", "a<b and c>d", CaptionForm::Plain},
        RuleCase{"AnUnclosedTagIsText", "<b>bold", "", "<b>bold", CaptionForm::Plain},
        RuleCase{"OtherTagsThanTheEditorsAreText", "<tag>x</tag>", "", "<tag>x</tag>",
                 CaptionForm::Plain},
        RuleCase{"JsonTextKeepsItsMarkup", R"({"text":"<font id=\"\">x</font>"})", "",
                 R"(<font id="">x</font>)", CaptionForm::Json}),
    [](const auto& param) { return std::string(param.param.name); });

// The form is what separates "nothing found" from an empty caption: in the table, Classic gives an
// empty text both for plain content and for <size=5>[]</size>. Auto calls unmarked text Plain
// where Classic answers None.
TEST(CaptionRules, ClassicFindsNothingOutsideTheBracketedForm) {
  CaptionReader classic(CaptionRule::Classic);
  EXPECT_EQ(classic.Read("plain").form, CaptionForm::None);
  EXPECT_EQ(classic.Read("<size=1>[x]</size>").form, CaptionForm::Bracketed);
}

// Within each form a long caption comes before a shorter one, so text left over from the earlier
// read would show up behind "x" or "c". Each result is copied to a string before the next Read, so
// the test does not ask that an earlier caption outlive a later call.
TEST(CaptionRules, ReaderCanBeReusedAcrossForms) {
  CaptionReader reader(CaptionRule::Auto);
  EXPECT_EQ(std::string(reader.Read(R"({"text":"long json caption text"})").text),
            "long json caption text");
  EXPECT_EQ(std::string(reader.Read(R"({"text":"x"})").text), "x");
  EXPECT_EQ(std::string(reader.Read("<size=1>a<b>b</b></size>").text), "ab");
  EXPECT_EQ(std::string(reader.Read("<size=1>c</size>").text), "c");
}

// With 200000 starts of "<a" and no ">" at all, a search to the end of the input from each "<"
// would take about 200000 x 200000 = 4 x 10^10 steps. No time is measured here: a quadratic scan
// shows as a test that hardly finishes.
TEST(CaptionRules, ManyUnclosedTagsTakeLinearTime) {
  std::string unclosed;
  for (int i = 0; i < 200000; ++i) unclosed += "<a";
  CaptionReader reader(CaptionRule::Auto);
  // The size tag goes although nothing closes it, and the rest stays as text. The joined string
  // lives until the comparison is done, so the caption may point into it.
  EXPECT_EQ(reader.Read("<size=1>" + unclosed).text, unclosed);
  // Four ways to have no partner: openers never closed, with and without an attribute, closers
  // never opened, and a tag whose ">" never comes. Since no pair forms, the content has to come
  // back unchanged.
  for (const std::string_view tag : {"<b>", "<font id=\"\">", "</b>", "<font "}) {
    std::string many;
    for (int i = 0; i < 200000; ++i) many += tag;
    EXPECT_EQ(reader.Read(many).text, many) << tag;
  }
}

}  // namespace
}  // namespace tekora
