#include "export/timeline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tekora {
namespace {

TextSegment Placed(std::string_view material, std::uint64_t start, std::uint64_t duration,
                   std::uint32_t track = 0) {
  return {material, start, duration, true, track};
}

TextSegment Unplaced(std::string_view material) { return {material, 0, 0, false, 0}; }

struct Collected {
  std::vector<std::string> captions;  // "start-end track text"
  TimelineCount count;
};

Collected Collect(const std::vector<TextMaterial>& texts, const std::vector<TextSegment>& segments) {
  Collected collected;
  CaptionReader reader(CaptionRule::Auto);
  collected.count = ForEachTimedCaption(texts, segments, reader, [&](const TimedCaption& c) {
    collected.captions.push_back(std::to_string(c.start) + "-" + std::to_string(c.end) + " " +
                                 std::to_string(c.track) + " " + std::string(c.text));
  });
  return collected;
}

const std::vector<TextMaterial> kTexts = {
    {"a", "first"}, {"b", "second"}, {"c", "third"}, {"blank", " \t\u3000"}, {"empty", ""},
    {"lines", "one\r\n\r\n  \ntwo\rthree\n"}, {"a", "a second material with id a"}};

TEST(Timeline, MergesTracksByStartKeepingTrackThenSegmentOrderForTies) {
  const Collected got = Collect(kTexts, {Placed("c", 500, 10, 0), Placed("a", 100, 10, 0),
                                         Placed("b", 100, 5, 0), Placed("c", 100, 1, 2),
                                         Placed("a", 0, 1, 2), Placed("b", 50, 1, 3)});
  EXPECT_EQ(got.captions, (std::vector<std::string>{"0-1 2 first", "50-51 3 second",
                                                    "100-110 0 first", "100-105 0 second",
                                                    "100-101 2 third", "500-510 0 third"}));
  EXPECT_EQ(got.count.captions, 6u);
  EXPECT_EQ(got.count.leftOut, 0u);
}

TEST(Timeline, LeavesOutAndCountsSegmentsWithoutMaterialOrRange) {
  const Collected got = Collect(kTexts, {Placed("missing", 0, 1), Unplaced("a"), Placed("", 5, 1),
                                         Placed("b", 9, 1)});
  EXPECT_EQ(got.captions, std::vector<std::string>{"9-10 0 second"});
  EXPECT_EQ(got.count.leftOut, 3u);
}

TEST(Timeline, LeavesOutBlankCaptionsAndBlankLines) {
  const Collected got = Collect(kTexts, {Placed("blank", 0, 1), Placed("empty", 1, 1),
                                         Placed("lines", 2, 1)});
  EXPECT_EQ(got.captions, std::vector<std::string>{"2-3 0 one\ntwo\nthree"});
  EXPECT_EQ(got.count.blank, 2u);
  EXPECT_EQ(got.count.leftOut, 0u);
}

TEST(Timeline, TheFirstMaterialOfAnIdCounts) {
  EXPECT_EQ(Collect(kTexts, {Placed("a", 0, 1)}).captions, std::vector<std::string>{"0-1 0 first"});
}

TEST(Timeline, TextsOnNoTrackAreLeftOut) {
  const Collected got = Collect(kTexts, {});
  EXPECT_TRUE(got.captions.empty());
  EXPECT_EQ(got.count.captions + got.count.leftOut + got.count.blank, 0u);
}

TEST(CaptionLines, SplitsAtEveryLineEndAndDropsBlankLines) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},       {"a\r\nb", "a\nb"},      {"a\rb\nc", "a\nb\nc"},
      {"\n\na\n\n", "a"},       {" \n \u3000\n", ""},    {"  keep  ", "  keep  "},
      {"a\u2028b", "a\u2028b"}, {"\u00a0", ""},          {"\r\n", ""},
  };
  std::string buffer;
  for (const auto& [text, lines] : cases) {
    EXPECT_EQ(std::string(CaptionLines(text, buffer)), lines) << ::testing::PrintToString(text);
  }
}

}  // namespace
}  // namespace tekora
