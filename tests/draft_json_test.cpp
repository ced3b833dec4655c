#include "export/draft_json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tekora {
namespace {

using namespace std::string_literals;

struct Parsed {
  DraftShape shape;
  std::vector<std::string> contents;
};

Parsed Parse(const std::string& json) {
  std::string text = json + std::string(kJsonPadding, '\0');
  DraftJson reader;
  const DraftShape shape = reader.Parse(text.data(), json.size());
  std::vector<std::string> contents(reader.Contents().begin(), reader.Contents().end());
  return {shape, contents};
}

std::string Texts(const std::string& elements) {
  return R"({"materials":{"texts":[)" + elements + "]}}";
}

struct ShapeCase {
  const char* name;
  std::string json;
  DraftShape shape;
};

void PrintTo(const ShapeCase& c, std::ostream* out) { *out << c.name; }

class DraftShapeTest : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(DraftShapeTest, ClassifiesTheDocument) { EXPECT_EQ(Parse(GetParam().json).shape, GetParam().shape); }

INSTANTIATE_TEST_SUITE_P(
    Shapes, DraftShapeTest,
    ::testing::Values(
        ShapeCase{"Empty", "", DraftShape::NotJson},
        ShapeCase{"OnlyWhiteSpace", " \r\n\t", DraftShape::NotJson},
        ShapeCase{"AlmostJson", R"({"materials": {"texts": [}})", DraftShape::NotJson},
        ShapeCase{"TrailingComma", R"({"a":1,})", DraftShape::NotJson},
        ShapeCase{"SingleQuotes", "{'a':1}", DraftShape::NotJson},
        ShapeCase{"TextAfterObject", "{} x", DraftShape::NotJson},
        ShapeCase{"SecondObject", "{}{}", DraftShape::NotJson},
        ShapeCase{"WhiteSpaceAroundObject", " \t\r\n{}\r\n\r\n ", DraftShape::NoTexts},
        ShapeCase{"Array", "[1,2]", DraftShape::NotObject},
        ShapeCase{"String", R"("text")", DraftShape::NotObject},
        ShapeCase{"Number", "12", DraftShape::NotObject},
        ShapeCase{"Null", "null", DraftShape::NotObject},
        ShapeCase{"WhiteSpaceAfterArray", "[1]\n", DraftShape::NotJson},
        ShapeCase{"WhiteSpaceAfterNumber", "12 ", DraftShape::NotJson},
        ShapeCase{"LeadingWhiteSpaceBeforeArray", "\n [1]", DraftShape::NotObject},
        ShapeCase{"ByteOrderMarkIsNotSkippedHere", "\xEF\xBB\xBF{}", DraftShape::NotJson},
        ShapeCase{"NoMaterials", R"({"texts":[]})", DraftShape::NoTexts},
        ShapeCase{"MaterialsNotObject", R"({"materials":[]})", DraftShape::NoTexts},
        ShapeCase{"NoTexts", R"({"materials":{"videos":[]}})", DraftShape::NoTexts},
        ShapeCase{"TextsNotArray", R"({"materials":{"texts":{}}})", DraftShape::NoTexts},
        ShapeCase{"NamesAreCaseSensitive", R"({"Materials":{"texts":[]}})", DraftShape::NoTexts},
        ShapeCase{"TextsCaseSensitive", R"({"materials":{"Texts":[]}})", DraftShape::NoTexts},
        ShapeCase{"FirstMaterialsDecides", R"({"materials":1,"materials":{"texts":[]}})", DraftShape::NoTexts},
        ShapeCase{"FirstTextsDecides", R"({"materials":{"texts":null,"texts":[]}})", DraftShape::NoTexts},
        ShapeCase{"EscapedNameStillMatches", R"({"m\u0061terials":{"texts":[]}})", DraftShape::Texts},
        ShapeCase{"InvalidEscape", R"({"a":"\x"})", DraftShape::NotJson},
        ShapeCase{"RawControlCharacterInString", "{\"a\":\"\x01\"}", DraftShape::NotJson},
        ShapeCase{"InvalidLiteral", R"({"a":tru})", DraftShape::NotJson},
        ShapeCase{"LeadingZero", R"({"a":01})", DraftShape::NotJson},
        ShapeCase{"NulOutsideString", "{\"a\":1\0}"s, DraftShape::NotJson},
        ShapeCase{"DeepNesting", std::string(100000, '[') + std::string(100000, ']'), DraftShape::NotJson},
        ShapeCase{"NestingOfFiveHundred", std::string(500, '[') + std::string(500, ']'), DraftShape::NotObject},
        ShapeCase{"UnpairedSurrogateElsewhere", Texts(R"({"content":"a"})").insert(1, R"("x":"\uDC00",)"),
                  DraftShape::Texts}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(DraftJson, OneContentPerElementInArrayOrder) {
  const Parsed parsed = Parse(Texts(R"({"content":"a"},{"content":"b"},{"content":"c"})"));
  ASSERT_EQ(parsed.shape, DraftShape::Texts);
  EXPECT_EQ(parsed.contents, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(DraftJson, EmptyTextsArray) {
  const Parsed parsed = Parse(Texts(""));
  EXPECT_EQ(parsed.shape, DraftShape::Texts);
  EXPECT_TRUE(parsed.contents.empty());
}

// Only a string can carry a size tag; every other kind of content, and elements that are not
// text materials at all, still count as one (empty) line each.
TEST(DraftJson, ContentThatCannotHoldMarkupIsEmpty) {
  const Parsed parsed = Parse(Texts(
      R"({"content":12.50},{"content":true},{"content":false},{"content":null},)"
      R"({"content":{"a":"<size=1>[x]</size>"}},{"content":["<size=1>[x]</size>"]},)"
      R"({"other":"x"},"<size=1>[x]</size>",7,null,[])"));
  ASSERT_EQ(parsed.shape, DraftShape::Texts);
  EXPECT_EQ(parsed.contents, std::vector<std::string>(11, ""));
}

TEST(DraftJson, EscapesAreResolved) {
  const Parsed parsed = Parse(Texts(R"({"content":"<size=1>[\"\\\/\b\f\n\r\t\u4e2d\ud83d\ude00]</size>"})"));
  ASSERT_EQ(parsed.shape, DraftShape::Texts);
  EXPECT_EQ(parsed.contents.at(0), "<size=1>[\"\\/\b\f\n\r\t中😀]</size>");
}

TEST(DraftJson, NulEscapeStaysInTheString) {
  const Parsed parsed = Parse(Texts(R"({"content":"a\u0000b"})"));
  ASSERT_EQ(parsed.contents.size(), 1u);
  EXPECT_EQ(parsed.contents[0], "a\0b"s);
}

TEST(DraftJson, FirstOfDuplicatedContentCounts) {
  const Parsed parsed = Parse(Texts(R"({"content":"first","content":"second"},{"content":1,"content":"x"})"));
  EXPECT_EQ(parsed.contents, (std::vector<std::string>{"first", ""}));
}

// An unpaired surrogate escape reads as U+FFFD; the rest of the draft is unaffected.
TEST(DraftJson, UnpairedSurrogatesBecomeReplacementCharacters) {
  const Parsed parsed = Parse(Texts(
      R"({"content":"a\ud800b"},{"content":"\udc00"},{"content":"\ud800\ud800\udc00"},)"
      R"({"content":"\\ud800"},{"content":"\ud83d\ude00"},{"content":"\ud800\u0041"})"));
  ASSERT_EQ(parsed.shape, DraftShape::Texts);
  EXPECT_EQ(parsed.contents, (std::vector<std::string>{"a\uFFFDb", "\uFFFD", "\uFFFD\U00010000",
                                                       "\\ud800", "😀", "\uFFFDA"}));
}

TEST(DraftJson, RepairDoesNotRescueOtherStringErrors) {
  EXPECT_EQ(Parse(Texts(R"({"content":"\ud800\q"})")).shape, DraftShape::NotJson);
}

TEST(DraftJson, ParserCanBeReused) {
  DraftJson reader;
  std::string first = Texts(R"({"content":"one"})") + std::string(kJsonPadding, '\0');
  std::string second = "[]" + std::string(kJsonPadding, '\0');
  ASSERT_EQ(reader.Parse(first.data(), first.size() - kJsonPadding), DraftShape::Texts);
  EXPECT_EQ(reader.Parse(second.data(), 2), DraftShape::NotObject);
  EXPECT_TRUE(reader.Contents().empty());
}

TEST(Utf8Check, RefusesMalformedSequences) {
  EXPECT_TRUE(IsValidUtf8("plain 中文 😀"));
  EXPECT_TRUE(IsValidUtf8("nul \0 inside"s));
  for (const char* bad : {"\xFF", "\xC0\xAF", "\xED\xA0\x80", "\xE4\xB8", "\x80", "\xF4\x90\x80\x80"}) {
    EXPECT_FALSE(IsValidUtf8(bad)) << ::testing::PrintToString(std::string(bad));
  }
}

}  // namespace
}  // namespace tekora
