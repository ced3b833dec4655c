/*
 * Checks what DraftJson tells its visitor about a draft and which DraftShape it returns. The local
 * Parse helper runs a new reader over a padded copy of the JSON, and Parsed records the callbacks
 * as plain strings, so a test compares whole vectors instead of single calls. Two parameterised
 * suites hold the tables, one for the shape of a document and one for the segments of its tracks.
 * The remaining tests cover contents, ids, the draft's name, repaired strings and reuse of one
 * reader. Small builders wrap fragments into complete drafts, so a case spells out just the part
 * it is about.
 */
#include "export/draft/draft_json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tekora {
namespace {

using namespace std::string_literals;

// What the reader told, as the tests compare it; a segment as "material@start+duration/track".
struct Parsed : DraftVisitor {
  // No callback sets this: the Parse helper stores the reader's return value here. A test that
  // calls the reader directly has to compare that return value instead.
  DraftShape shape = DraftShape::NotJson;
  std::vector<std::string> contents;
  std::vector<std::string> ids;
  std::vector<std::string> segments;
  // Sum over all calls of SegmentsLeftOut since the last Restart, so the reader may report per
  // track or in one go.
  std::size_t leftOut = 0;
  int restarts = 0;

  // Drops all that was told so far, because the reader then tells the draft again from its
  // beginning; keeping the old entries could list a material twice. The count of restarts
  // survives, so a test can see that a second pass took place.
  void Restart() override {
    const int before = restarts;
    contents.clear();
    ids.clear();
    segments.clear();
    leftOut = 0;
    restarts = before + 1;
  }
  // Content and id are pushed together, so entry i of both vectors belongs to the same element of
  // materials.texts. Both are copied into strings of their own, since the buffer and reader inside
  // Parse are gone when a test looks at them.
  void Text(const TextMaterial& text) override {
    contents.emplace_back(text.content);
    ids.emplace_back(text.id);
  }
  void Segment(const TextSegment& segment) override {
    // A material "a" that starts at 10, lasts 5 and lies on track 0 becomes "a@10+5/0".
    segments.push_back(std::string(segment.materialId) + "@" + std::to_string(segment.start) + "+" +
                       std::to_string(segment.duration) + "/" + std::to_string(segment.track));
  }
  void SegmentsLeftOut(std::size_t count) override { leftOut += count; }
};

Parsed Parse(const std::string& json) {
  // simdjson may read some bytes past the end of its input, so the buffer carries kJsonPadding
  // extra NUL bytes. The length handed over below is that of the JSON alone; counting the padding
  // would make the NULs part of the document.
  std::string text = json + std::string(kJsonPadding, '\0');
  DraftJson reader;
  Parsed parsed;
  parsed.shape = reader.Parse(text.data(), json.size(), parsed);
  return parsed;
}

// The elements come as one comma-separated string, and an empty one gives an empty array. The
// wrapper itself is three levels deep (object, object, array), which the nesting cases below have
// to count in.
std::string Texts(const std::string& elements) {
  return R"({"materials":{"texts":[)" + elements + "]}}";
}

// `inner` inside `levels` pairs of `open` and `close`.
std::string Nested(int levels, const std::string& open, const std::string& inner,
                   const std::string& close) {
  std::string text;
  // Two levels of "[" and "]" around "1" give "[[1]]". An `inner` that is itself a container adds
  // one more level to the depth.
  for (int i = 0; i < levels; ++i) text += open;
  text += inner;
  for (int i = 0; i < levels; ++i) text += close;
  return text;
}

struct ShapeCase {
  // Also serves as the suffix of the test's name, so it must be unique within the table and made
  // of letters and digits.
  const char* name;
  std::string json;
  DraftShape shape;
};

// GoogleTest finds this by argument-dependent lookup and uses it when it prints a parameter.
// Without it, messages would show the raw case, which for DeepNesting holds 200000 brackets.
void PrintTo(const ShapeCase& c, std::ostream* out) { *out << c.name; }

class DraftShapeTest : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(DraftShapeTest, ClassifiesTheDocument) {
  EXPECT_EQ(Parse(GetParam().json).shape, GetParam().shape);
}

// White space after the document is accepted behind an object but not behind an array or a number.
// In the nesting cases the innermost "[]" or "{}" is a level too: 1023 wrapped objects around "{}"
// make 1024, and Texts adds three, so 1020 + 1 + 3 = 1024 still passes while 1021 gives 1025 and
// fails. NulOutsideString needs the s suffix, or the literal would end at its NUL. The last case
// inserts a member right behind the opening brace, so the bad surrogate stands outside the texts.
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
        ShapeCase{"True", "true", DraftShape::NotObject},
        // Found by the draft_reader fuzzer: a lone word with a control character after it.
        ShapeCase{"ControlCharacterAfterFalse", "false\x05", DraftShape::NotJson},
        ShapeCase{"ControlCharacterAfterNull", "null\x1f", DraftShape::NotJson},
        ShapeCase{"LetterAfterTrue", "truex", DraftShape::NotJson},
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
        ShapeCase{"FirstMaterialsDecides", R"({"materials":1,"materials":{"texts":[]}})",
                  DraftShape::NoTexts},
        ShapeCase{"FirstTextsDecides", R"({"materials":{"texts":null,"texts":[]}})",
                  DraftShape::NoTexts},
        ShapeCase{"EscapedNameStillMatches", R"({"m\u0061terials":{"texts":[]}})",
                  DraftShape::Texts},
        ShapeCase{"InvalidEscape", R"({"a":"\x"})", DraftShape::NotJson},
        ShapeCase{"RawControlCharacterInString", "{\"a\":\"\x01\"}", DraftShape::NotJson},
        ShapeCase{"InvalidLiteral", R"({"a":tru})", DraftShape::NotJson},
        ShapeCase{"LeadingZero", R"({"a":01})", DraftShape::NotJson},
        ShapeCase{"NulOutsideString", "{\"a\":1\0}"s, DraftShape::NotJson},
        ShapeCase{"DeepNesting", std::string(100000, '[') + std::string(100000, ']'),
                  DraftShape::NotJson},
        ShapeCase{"NestingOfFiveHundred", std::string(500, '[') + std::string(500, ']'),
                  DraftShape::NotObject},
        // 1024 levels are the limit, whatever the innermost container holds.
        ShapeCase{"ArraysOf1024Levels", std::string(1024, '[') + std::string(1024, ']'),
                  DraftShape::NotObject},
        ShapeCase{"ArraysOf1025Levels", std::string(1025, '[') + std::string(1025, ']'),
                  DraftShape::NotJson},
        ShapeCase{"ArraysOf1025LevelsHoldingAValue",
                  std::string(1025, '[') + "1" + std::string(1025, ']'), DraftShape::NotJson},
        ShapeCase{"ObjectsOf1024Levels", Nested(1023, R"({"a":)", "{}", "}"), DraftShape::NoTexts},
        ShapeCase{"ObjectsOf1025Levels", Nested(1024, R"({"a":)", "{}", "}"), DraftShape::NotJson},
        ShapeCase{"TextsOf1025Levels", Texts(Nested(1021, "[", "[]", "]")), DraftShape::NotJson},
        ShapeCase{"TextsOf1024Levels", Texts(Nested(1020, "[", "[]", "]")), DraftShape::Texts},
        // A value that is read as it stands must still be consumed, or simdjson's skip takes it
        // and a colon after it for a key, and loses count of the brackets.
        ShapeCase{"KeyInsideAnArray", R"({"materials":{"texts":[]},"a":["y":"x"]]})",
                  DraftShape::NotJson},
        ShapeCase{"KeyWithoutValueInsideAnArray", R"({"a":["y":}]})", DraftShape::NotJson},
        ShapeCase{"KeyInsideTexts",
                  R"({"materials":{"texts":[{"content":"a"},"x":{"content":"b"}]]}})",
                  DraftShape::NotJson},
        ShapeCase{"KeyInsideSegments",
                  R"({"materials":{"texts":[]},"tracks":[{"type":"text","segments":["x":{}]]}]})",
                  DraftShape::NotJson},
        ShapeCase{"KeyAfterANumberInAnArray", R"({"a":[1:[]]})", DraftShape::NotJson},
        ShapeCase{"BracketKindsMustMatch", R"({"a":["x"}]})", DraftShape::NotJson},
        ShapeCase{"UnpairedSurrogateElsewhere",
                  Texts(R"({"content":"a"})").insert(1, R"("x":"\uDC00",)"), DraftShape::Texts}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(DraftJson, OneContentPerElementInArrayOrder) {
  const Parsed parsed = Parse(Texts(R"({"content":"a"},{"content":"b"},{"content":"c"})"));
  ASSERT_EQ(parsed.shape, DraftShape::Texts);
  EXPECT_EQ(parsed.contents, (std::vector<std::string>{"a", "b", "c"}));
}

// An array without elements still counts as having texts, unlike a missing array or a member of
// another type, which give NoTexts.
TEST(DraftJson, EmptyTextsArray) {
  const Parsed parsed = Parse(Texts(""));
  EXPECT_EQ(parsed.shape, DraftShape::Texts);
  EXPECT_TRUE(parsed.contents.empty());
}

// Only a string can carry a size tag; every other kind of content, and elements that are not
// text materials at all, still count as one (empty) line each.
TEST(DraftJson, ContentThatCannotHoldMarkupIsEmpty) {
  const Parsed parsed =
      Parse(Texts(R"({"content":12.50},{"content":true},{"content":false},{"content":null},)"
                  R"({"content":{"a":"<size=1>[x]</size>"}},{"content":["<size=1>[x]</size>"]},)"
                  R"({"other":"x"},"<size=1>[x]</size>",7,null,[])"));
  ASSERT_EQ(parsed.shape, DraftShape::Texts);
  // Eleven elements go in: four scalar contents, two containers that hold markup deeper down, one
  // object without content and four elements that are not objects. Dropping any of them would
  // shift the lines of the materials after it.
  EXPECT_EQ(parsed.contents, std::vector<std::string>(11, ""));
}

TEST(DraftJson, EscapesAreResolved) {
  const Parsed parsed =
      Parse(Texts(R"({"content":"<size=1>[\"\\\/\b\f\n\r\t\u4e2d\ud83d\ude00]</size>"})"));
  ASSERT_EQ(parsed.shape, DraftShape::Texts);
  EXPECT_EQ(parsed.contents.at(0), "<size=1>[\"\\/\b\f\n\r\t中😀]</size>");
}

TEST(DraftJson, NulEscapeStaysInTheString) {
  const Parsed parsed = Parse(Texts(R"({"content":"a\u0000b"})"));
  ASSERT_EQ(parsed.contents.size(), 1u);
  // The s suffix keeps all three characters of the expected value; as a plain literal it would end
  // at the NUL and compare as "a".
  EXPECT_EQ(parsed.contents[0], "a\0b"s);
}

TEST(DraftJson, FirstOfDuplicatedContentCounts) {
  const Parsed parsed =
      Parse(Texts(R"({"content":"first","content":"second"},{"content":1,"content":"x"})"));
  // The second element shows that the first member decides even when it is unusable: the number
  // gives an empty content, and the string after it is not taken as a fallback.
  EXPECT_EQ(parsed.contents, (std::vector<std::string>{"first", ""}));
}

// An unpaired surrogate escape reads as U+FFFD; the rest of the draft is unaffected.
TEST(DraftJson, UnpairedSurrogatesBecomeReplacementCharacters) {
  const Parsed parsed = Parse(
      Texts(R"({"content":"a\ud800b"},{"content":"\udc00"},{"content":"\ud800\ud800\udc00"},)"
            R"({"content":"\\ud800"},{"content":"\ud83d\ude00"},{"content":"\ud800\u0041"})"));
  ASSERT_EQ(parsed.shape, DraftShape::Texts);
  EXPECT_EQ(parsed.contents, (std::vector<std::string>{"a\uFFFDb", "\uFFFD", "\uFFFD\U00010000",
                                                       "\\ud800", "😀", "\uFFFDA"}));
}

TEST(DraftJson, RepairDoesNotRescueOtherStringErrors) {
  // The surrogate alone would be repaired, but \q is no JSON escape, so the whole draft is
  // refused.
  EXPECT_EQ(Parse(Texts(R"({"content":"\ud800\q"})")).shape, DraftShape::NotJson);
}

TEST(DraftJson, ParserCanBeReused) {
  DraftJson reader;
  std::string first = Texts(R"({"content":"one"})") + std::string(kJsonPadding, '\0');
  std::string second = "[]" + std::string(kJsonPadding, '\0');
  Parsed one, two;
  // The buffers are padded by hand here, as the Parse helper would make a new reader for each
  // document. The padding is taken off the length again.
  ASSERT_EQ(reader.Parse(first.data(), first.size() - kJsonPadding, one), DraftShape::Texts);
  EXPECT_EQ(reader.Parse(second.data(), 2, two), DraftShape::NotObject);
  // The first visitor must keep its result after the second parse, and the second must receive
  // nothing left over from the first.
  EXPECT_EQ(one.contents, std::vector<std::string>{"one"});
  EXPECT_TRUE(two.contents.empty());
}

TEST(DraftJson, ARepairedDraftIsToldAgainFromTheStart) {
  const Parsed parsed = Parse(Texts(R"({"content":"a"},{"content":"\ud800"})"));
  // The bad surrogate sits in the second material, so "a" belongs to the part that is told again.
  // It must be listed once, which depends on Restart clearing the vectors.
  EXPECT_EQ(parsed.restarts, 1);
  EXPECT_EQ(parsed.contents, (std::vector<std::string>{"a", "\uFFFD"}));
}

TEST(DraftJson, TextMaterialIdsAreRead) {
  const Parsed parsed =
      Parse(Texts(R"({"id":"A","content":"a"},{"content":"b","id":"B"},)"
                  R"({"id":7,"content":"c"},{"content":"d","id":"D","id":"E"},"x")"));
  // The order of id and content within a material does not matter. A numeric id and an element
  // that is not an object give an empty id, and of "D" and "E" the first wins. An empty entry
  // keeps ids and contents in step.
  EXPECT_EQ(parsed.ids, (std::vector<std::string>{"A", "B", "", "D", ""}));
  EXPECT_EQ(parsed.contents, (std::vector<std::string>{"a", "b", "c", "d", ""}));
}

// The draft's own name: only the top level's, a string, the first of repeated ones, decoded and
// kept apart from the strings read after it; a reused reader forgets the draft before's.
TEST(DraftJson, NameIsTheTopLevelString) {
  const struct {
    std::string json;
    std::string name;
  } cases[] = {
      {R"({"name":"旅行 vlog","materials":{"texts":[]}})", "旅行 vlog"},
      {R"({"materials":{"texts":[{"content":"\u6587"}]},"name":"\u4e2d\"x"})", "中\"x"},
      {R"({"name":"\u4e2d","materials":{"texts":[{"content":"\u6587"}]}})", "中"},
      {R"({"name":"first","name":"second"})", "first"},
      {R"({"name":5,"materials":{"name":"inner","texts":[]}})", ""},
      {R"({"materials":{"texts":[{"name":"material","content":"a"}]}})", ""},
      {R"({"name":"broken",)", ""},
  };
  // One reader serves all the cases, so their order matters: the case with the number 5 as its
  // name follows the one named "first", and would report that name if the reader did not forget
  // it.
  DraftJson reader;
  for (const auto& [json, name] : cases) {
    std::string text = json + std::string(kJsonPadding, '\0');
    Parsed parsed;
    // The returned shape is ignored, since the cases differ in it: some have no texts and the last
    // is not JSON at all. That last one must report no name, although its name member is complete
    // before the text breaks off.
    reader.Parse(text.data(), json.size(), parsed);
    EXPECT_EQ(reader.Name(), name) << json;
  }
}

// The empty texts array makes the shape Texts whatever the tracks hold, so the timeline tests can
// assert the shape first and then look at the segments alone.
std::string Tracks(const std::string& tracks) {
  return R"({"materials":{"texts":[]},"tracks":[)" + tracks + "]}";
}

struct TimelineCase {
  const char* name;
  std::string tracks;
  // In the notation that Parsed::Segment builds, in the order the reader tells them.
  std::vector<std::string> segments;
  // Most cases leave nothing out and omit this value.
  std::size_t leftOut = 0;
};

void PrintTo(const TimelineCase& c, std::ostream* out) { *out << c.name; }

class TimelineReading : public ::testing::TestWithParam<TimelineCase> {};

TEST_P(TimelineReading, KeepsTheSegmentsOfTextTracks) {
  const Parsed parsed = Parse(Tracks(GetParam().tracks));
  ASSERT_EQ(parsed.shape, DraftShape::Texts);
  EXPECT_EQ(parsed.segments, GetParam().segments);
  EXPECT_EQ(parsed.leftOut, GetParam().leftOut);
}

const std::string kSegmentA = R"({"material_id":"a","target_timerange":{"start":10,"duration":5}})";
// Both the members of the segment and those of its range stand in the opposite order to kSegmentA,
// so reading must not depend on it. It is expected as "b@0+7" plus its track.
const std::string kSegmentB = R"({"target_timerange":{"duration":7,"start":0},"material_id":"b"})";

INSTANTIATE_TEST_SUITE_P(
    Tracks, TimelineReading,
    ::testing::Values(
        TimelineCase{"TypeAfterSegments",
                     R"({"segments":[)" + kSegmentA + R"(],"type":"text"})",
                     {"a@10+5/0"}},
        TimelineCase{"TypeBeforeSegments",
                     R"({"type":"text","segments":[)" + kSegmentA + "," + kSegmentB + "]}",
                     {"a@10+5/0", "b@0+7/0"}},
        TimelineCase{"OtherTracksDropped",
                     R"({"type":"video","segments":[)" + kSegmentA + R"(]},{"segments":[)" +
                         kSegmentB + R"(],"type":"text"},{"segments":[)" + kSegmentA + "]}",
                     {"b@0+7/1"}},
        TimelineCase{"FirstTypeCounts",
                     R"({"type":"text","type":"video","segments":[)" + kSegmentA + "]}",
                     {"a@10+5/0"}},
        TimelineCase{
            "TypeIsCaseSensitive", R"({"type":"Text","segments":[)" + kSegmentA + "]}", {}},
        TimelineCase{"TrackThatIsNotAnObject",
                     R"("text",[],{"type":"text","segments":[)" + kSegmentA + "]}",
                     {"a@10+5/2"}},
        TimelineCase{"SegmentsNotAnArray", R"({"type":"text","segments":{"a":1}})", {}},
        TimelineCase{"SegmentThatIsNotAnObjectIsLeftOut",
                     R"({"type":"text","segments":[1,)" + kSegmentA + "]}",
                     {"a@10+5/0"},
                     1},
        TimelineCase{"LeftOutOnlyCountsOnTextTracks",
                     R"({"type":"video","segments":[1,{}]},{"type":"text","segments":[{}]})",
                     {},
                     1},
        TimelineCase{
            "UnusableRanges",
            R"({"type":"text","segments":[)"
            R"({"material_id":"m1"},)"
            R"({"material_id":"m2","target_timerange":{"start":1}},)"
            R"({"material_id":"m3","target_timerange":{"start":-1,"duration":1}},)"
            R"({"material_id":"m4","target_timerange":{"start":1.5,"duration":1}},)"
            R"({"material_id":"m5","target_timerange":{"start":"1","duration":1}},)"
            R"({"material_id":"m6","target_timerange":[1,2]},)"
            R"({"material_id":"m7","target_timerange":{"start":9007199254740993,"duration":0}},)"
            R"({"material_id":"m8","target_timerange":{"start":9007199254740992,"duration":1}},)"
            R"({"material_id":"m9","target_timerange":{"start":1e400,"duration":1}},)"
            R"({"material_id":"m10",)"
            R"("target_timerange":{"start":99999999999999999999,"duration":1}})"
            "]}",
            {},
            10},
        TimelineCase{
            "WholeNumbersInAnyNotation",
            R"({"type":"text","segments":[)"
            R"({"material_id":"e","target_timerange":{"start":2.1e6,"duration":1000.0}},)"
            R"({"material_id":"z","target_timerange":{"start":-0,"duration":0}},)"
            R"({"material_id":"max","target_timerange":{"start":9007199254740991,"duration":1}})"
            "]}",
            {"e@2100000+1000/0", "z@0+0/0", "max@9007199254740991+1/0"}},
        TimelineCase{"FirstOfDuplicatedMembersCounts",
                     R"({"type":"text","segments":[{"material_id":"x","material_id":"y",)"
                     R"("target_timerange":{"start":1,"start":2,"duration":3},)"
                     R"("target_timerange":{"start":5,"duration":5}}]})",
                     {"x@1+3/0"}},
        TimelineCase{"MaterialIdNotAString",
                     R"({"type":"text","segments":[{"material_id":5,)"
                     R"("target_timerange":{"start":1,"duration":1}}]})",
                     {},
                     1}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(DraftJson, TracksAreReadWhereverTheyStandAndEvenWithoutTexts) {
  const std::string segment = R"({"type":"text","segments":[)" + kSegmentA + "]}";
  // The tracks stand before the materials here, so reading them cannot wait for the texts to be
  // found.
  EXPECT_EQ(Parse(R"({"tracks":[)" + segment + R"(],"materials":{"texts":[]}})").segments,
            std::vector<std::string>{"a@10+5/0"});
  // Segments are told even when the shape ends up as NoTexts, so a caller has to check the shape
  // before it relies on them.
  const Parsed withoutTexts = Parse(R"({"tracks":[)" + segment + "]}");
  EXPECT_EQ(withoutTexts.shape, DraftShape::NoTexts);
  EXPECT_EQ(withoutTexts.segments, std::vector<std::string>{"a@10+5/0"});
  // The first tracks member decides; the empty one after it must neither replace nor clear what
  // was read.
  EXPECT_TRUE(Parse(R"({"tracks":[)" + segment + R"(],"tracks":[]})").segments.size() == 1);
  EXPECT_EQ(Parse(R"({"tracks":{"0":)" + segment + "}}").segments, std::vector<std::string>{});
}

TEST(DraftJson, BrokenTimelineIsStillBrokenJson) {
  // A range that is merely unusable costs one segment, but 01 is not a JSON number, so here the
  // whole draft is refused. The same goes for the invalid escape in the material id below.
  EXPECT_EQ(
      Parse(Tracks(R"({"type":"text","segments":[{"target_timerange":{"start":01}}]})")).shape,
      DraftShape::NotJson);
  EXPECT_EQ(Parse(Tracks(R"({"type":"text","segments":[{"material_id":"a\q"}]})")).shape,
            DraftShape::NotJson);
}

TEST(Utf8Check, RefusesMalformedSequences) {
  EXPECT_TRUE(IsValidUtf8("plain 中文 😀"));
  // With the s suffix the check sees the NUL and the text after it; a plain literal would end at
  // the NUL.
  EXPECT_TRUE(IsValidUtf8("nul \0 inside"s));
  // In order: a byte that UTF-8 never uses, an overlong form, an encoded surrogate, a three-byte
  // sequence cut short, a continuation byte without a lead, and a value above U+10FFFF.
  for (const char* bad :
       {"\xFF", "\xC0\xAF", "\xED\xA0\x80", "\xE4\xB8", "\x80", "\xF4\x90\x80\x80"}) {
    // PrintToString escapes the bytes, so a failure message stays readable although the input is
    // not valid text.
    EXPECT_FALSE(IsValidUtf8(bad)) << ::testing::PrintToString(std::string(bad));
  }
}

}  // namespace
}  // namespace tekora
