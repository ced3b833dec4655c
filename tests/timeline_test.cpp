/*
 * Feeds materials and segments to TimelineCollector by hand, without a parser, and compares the
 * captions and counts that come out. Collect passes the texts first, then the segments, then asks
 * for the captions once. Each caption becomes one string of times, track number and text, so a
 * single vector comparison checks order and content together. The last test calls CaptionLines
 * directly.
 */
#include "export/draft/timeline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tekora {
namespace {

// A segment as the reader tells it; an unplaced one is only counted.
struct Seg {
  TextSegment segment;
  bool placed = true;
};

// Tracks count from 0 here and from 1 in the cue, so the default track shows as 1.
Seg Placed(std::string_view material, std::uint64_t start, std::uint64_t duration,
           std::uint32_t track = 0) {
  return {{material, start, duration, track}};
}

Seg Unplaced() { return {{}, false}; }

struct Collected {
  std::vector<std::string> captions;  // "start-end track-number text"
  TimelineCount count;
};

Collected Collect(const std::vector<TextMaterial>& texts, const std::vector<Seg>& segments,
                  std::uint64_t timeUnit = 0) {
  TimelineCollector timeline(CaptionRule::Auto);
  for (const TextMaterial& text : texts) timeline.Text(text);
  for (const Seg& seg : segments) {
    if (seg.placed) {
      timeline.Segment(seg.segment);
    } else {
      timeline.SegmentsLeftOut(1);
    }
  }
  Collected collected;
  collected.count = timeline.ForEachCaption(
      [&](const Cue& c) {
        collected.captions.push_back(std::to_string(c.start) + "-" + std::to_string(c.end) + " " +
                                     std::to_string(c.track) + " " + std::string(c.text));
      },
      timeUnit);
  return collected;
}

// "blank" has only white space and "empty" has no content, which the counts keep apart. The second
// "a" must stay behind the first for the tests of repeated ids.
const std::vector<TextMaterial> kTexts = {{"a", "first"},
                                          {"b", "second"},
                                          {"c", "third"},
                                          {"blank", " \t\u3000"},
                                          {"empty", ""},
                                          {"lines", "one\r\n\r\n  \ntwo\rthree\n"},
                                          {"a", "a second material with id a"}};

// Three captions start at 100. The two on the first track come before the one on the third, and
// between them the segment given first wins, although it ends later (110 against 105).
TEST(Timeline, MergesTracksByStartKeepingTrackThenSegmentOrderForTies) {
  const Collected got =
      Collect(kTexts, {Placed("c", 500, 10, 0), Placed("a", 100, 10, 0), Placed("b", 100, 5, 0),
                       Placed("c", 100, 1, 2), Placed("a", 0, 1, 2), Placed("b", 50, 1, 3)});
  EXPECT_EQ(got.captions,
            (std::vector<std::string>{"0-1 2 first", "50-51 3 second", "100-110 1 first",
                                      "100-105 1 second", "100-101 2 third", "500-510 1 third"}));
  EXPECT_EQ(got.count.captions, 6u);
  EXPECT_EQ(got.count.leftOut, 0u);
}

TEST(Timeline, LeavesOutAndCountsSegmentsWithoutMaterialOrRange) {
  const Collected got = Collect(kTexts, {Placed("missing", 0, 1), Unplaced(), Placed("", 5, 1),
                                         Placed("b", 9, 1), Placed("empty", 10, 1)});
  EXPECT_EQ(got.captions, std::vector<std::string>{"9-10 1 second"});
  // A material with no content is not kept: a segment showing it has nothing to show.
  EXPECT_EQ(got.count.leftOut, 4u);
}

// A caption of white space alone goes into `blank`, not `leftOut`. The other text mixes all three
// line ends, and its empty line and its line of spaces disappear.
TEST(Timeline, LeavesOutBlankCaptionsAndBlankLines) {
  const Collected got = Collect(kTexts, {Placed("blank", 0, 1), Placed("lines", 2, 1)});
  EXPECT_EQ(got.captions, std::vector<std::string>{"2-3 1 one\ntwo\nthree"});
  EXPECT_EQ(got.count.blank, 1u);
  EXPECT_EQ(got.count.leftOut, 0u);
}

// A caption stays when start and end, each divided by the unit without remainder, differ. With
// 1000, 1999 to 2000 gives 1 and 2 and stays though it lasts 1, while 2000 to 2999 gives 2 and 2
// and goes though it lasts 999. A unit of 0 turns the check off, so even 5 to 5 stays.
TEST(Timeline, LeavesOutAndCountsCaptionsEndingInTheUnitTheyStartIn) {
  const std::vector<Seg> segments = {Placed("a", 5, 0), Placed("b", 1999, 1),
                                     Placed("c", 2000, 999), Placed("a", 10'000, 10'000)};
  const std::pair<std::uint64_t, std::vector<std::string>> cases[] = {
      {0, {"5-5 1 first", "1999-2000 1 second", "2000-2999 1 third", "10000-20000 1 first"}},
      {1, {"1999-2000 1 second", "2000-2999 1 third", "10000-20000 1 first"}},
      {1000, {"1999-2000 1 second", "10000-20000 1 first"}},
      {10'000, {"10000-20000 1 first"}},
  };
  for (const auto& [unit, captions] : cases) {
    const Collected got = Collect(kTexts, segments, unit);
    EXPECT_EQ(got.captions, captions) << unit;
    EXPECT_EQ(got.count.captions, captions.size()) << unit;
    EXPECT_EQ(got.count.leftOut, segments.size() - captions.size()) << unit;
  }
}

TEST(Timeline, TheFirstMaterialOfAnIdWithAContentCounts) {
  const Collected got = Collect({{"x", ""}, {"x", "second"}, {"x", "third"}}, {Placed("x", 0, 1)});
  EXPECT_EQ(got.captions, std::vector<std::string>{"0-1 1 second"});
}

TEST(Timeline, TheFirstMaterialOfAnIdCountsAmongMany) {
  std::vector<TextMaterial> many;
  std::vector<std::string> ids;
  // 7919 and 1000 share no factor, so this gives each id from 0 to 999 once, out of order: 0, 919,
  // 838. A lookup that relies on the order of arrival would fail.
  for (int i = 0; i < 1000; ++i) ids.push_back("id" + std::to_string(i * 7919 % 1000));
  for (const std::string& id : ids) many.push_back({id, id});
  many.push_back({"id5", "not the first"});
  const Collected got = Collect(many, {Placed("id5", 0, 1), Placed("id999", 1, 1)});
  EXPECT_EQ(got.captions, (std::vector<std::string>{"0-1 1 id5", "1-2 1 id999"}));
}

TEST(Timeline, TheFirstMaterialOfAnIdCounts) {
  EXPECT_EQ(Collect(kTexts, {Placed("a", 0, 1)}).captions, std::vector<std::string>{"0-1 1 first"});
}

// Counts are about segments: a text that no segment shows adds to none of them.
TEST(Timeline, TextsOnNoTrackAreLeftOut) {
  const Collected got = Collect(kTexts, {});
  EXPECT_TRUE(got.captions.empty());
  EXPECT_EQ(got.count.captions + got.count.leftOut + got.count.blank, 0u);
}

// Only \r\n, \r and \n end a line; U+2028 stays inside it. U+3000 and U+00A0 count as white space
// when a line is judged blank, but a line that is kept keeps its outer spaces.
TEST(CaptionLines, SplitsAtEveryLineEndAndDropsBlankLines) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},       {"a\r\nb", "a\nb"},   {"a\rb\nc", "a\nb\nc"},
      {"\n\na\n\n", "a"},       {" \n \u3000\n", ""}, {"  keep  ", "  keep  "},
      {"a\u2028b", "a\u2028b"}, {"\u00a0", ""},       {"\r\n", ""},
  };
  // Shared by the cases, so text left over from one would show in the next.
  std::string buffer;
  for (const auto& [text, lines] : cases) {
    EXPECT_EQ(std::string(CaptionLines(text, buffer)), lines) << ::testing::PrintToString(text);
  }
}

}  // namespace
}  // namespace tekora
