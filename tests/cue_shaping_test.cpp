#include "export/captions/cue_shaping.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tekora {
namespace {

// `text` must outlast the cue: the tests' are literals.
Cue At(std::uint64_t start, std::uint64_t end, std::uint32_t track, std::string_view text) {
  Cue cue;
  cue.start = start;
  cue.end = end;
  cue.track = track;
  cue.text = text;
  return cue;
}

// "start-end track text", one per cue.
std::vector<std::string> Shown(const std::vector<Cue>& cues) {
  std::vector<std::string> shown;
  for (const Cue& cue : cues) {
    shown.push_back(std::to_string(cue.start) + "-" + std::to_string(cue.end) + " " +
                    std::to_string(cue.track) + " " + std::string(cue.text));
  }
  return shown;
}

struct PairCase {
  const char* name;
  std::vector<Cue> cues;  // by start
  std::vector<std::string> expected;
};

TEST(PairTracks, StacksOverlappingCuesOfDifferentTracksOneToOne) {
  const PairCase cases[] = {
      {"same times, later track listed first in the timeline",
       {At(0, 100, 2, "uz"), At(0, 100, 1, "ar")},
       {"0-100 1 ar\nuz"}},
      {"overlap of exactly half the shorter pairs, with the first track's times",
       {At(0, 100, 1, "a"), At(50, 250, 2, "b")},
       {"0-100 1 a\nb"}},
      {"overlap under half the shorter stays apart",
       {At(0, 100, 1, "a"), At(51, 250, 2, "b")},
       {"0-100 1 a", "51-250 2 b"}},
      {"cues of one track never pair",
       {At(0, 100, 1, "a"), At(0, 100, 1, "b")},
       {"0-100 1 a", "0-100 1 b"}},
      {"three tracks stack in track order",
       {At(10, 90, 3, "c"), At(0, 100, 1, "a"), At(5, 95, 2, "b")},
       {"0-100 1 a\nb\nc"}},
      {"one-to-one: the second cue of track 2 stays unpaired",
       {At(0, 100, 1, "a"), At(0, 100, 2, "b1"), At(10, 100, 2, "b2")},
       {"0-100 1 a\nb1", "10-100 2 b2"}},
      {"unpaired cues keep their place in timeline order",
       {At(0, 100, 1, "a"), At(0, 100, 2, "b"), At(200, 300, 2, "alone"), At(400, 500, 1, "c"),
        At(410, 490, 2, "d")},
       {"0-100 1 a\nb", "200-300 2 alone", "400-500 1 c\nd"}},
      {"the earlier track's span moves the paired cue in timeline order",
       {At(0, 100, 2, "late"), At(20, 120, 1, "early"), At(50, 60, 3, "x")},
       {"20-120 1 early\nlate\nx"}},
      {"a pair moves after a cue of its later track that it passed over",
       {At(0, 100, 2, "a"), At(20, 30, 2, "c"), At(50, 100, 1, "b")},
       {"20-30 2 c", "50-100 1 b\na"}},
      {"touching cues do not overlap",
       {At(0, 100, 1, "a"), At(100, 200, 2, "b")},
       {"0-100 1 a", "100-200 2 b"}},
  };
  for (const PairCase& test : cases) {
    CueTexts texts;
    EXPECT_EQ(Shown(PairTracks(test.cues, texts)), test.expected) << test.name;
  }
}

struct WrapCase {
  const char* name;
  std::string text;
  std::size_t maxChars;
  std::string expected;
};

TEST(WrapLines, BreaksAtSpacesOrBetweenCjkCharactersNeverInsideAWord) {
  const WrapCase cases[] = {
      {"a line that fits stays as it is", "  two  spaces ", 14, "  two  spaces "},
      {"Latin at spaces", "the quick brown fox jumps", 10, "the quick\nbrown fox\njumps"},
      {"a word longer than a line alone is cut", "a extraordinarily b", 8,
       "a\nextraord\ninarily\nb"},
      {"CJK between any two characters", "庆历四年春滕子京谪守巴陵郡", 5,
       "庆历四年春\n滕子京谪守\n巴陵郡"},
      {"closing punctuation stays with the character before", "越明年政通人和，百废具兴", 6,
       "越明年政通人\n和，百废具兴"},
      {"opening punctuation stays with the character after", "他说「你好」再见", 3,
       "他说\n「你\n好」再\n见"},
      {"Latin words inside CJK stay whole", "我们用CapCut剪辑视频", 8, "我们用\nCapCut剪辑\n视频"},
      {"each line of a caption on its own", "short\nthe second line is long", 10,
       "short\nthe second\nline is\nlong"},
      {"combining marks count as nothing and never start a line", "بِسْمِ ٱللَّهِ ٱلرَّحْمَـٰنِ", 7,
       "بِسْمِ\nٱللَّهِ\nٱلرَّحْمَـٰنِ"},
      {"a word cut keeps its marks with their letters", "ٱلرَّحْمَـٰنِ", 6, "ٱلرَّحْمَـٰ\nنِ"},
      {"ideographic space is a space", "第一句话\u3000第二句话", 4, "第一句话\n第二句话"},
  };
  for (const WrapCase& test : cases) {
    EXPECT_EQ(WrapLines(test.text, test.maxChars), test.expected) << test.name;
  }
}

TEST(SplitByLines, SharesTheTimeInProportionToCharacters) {
  const Cue cue = At(1000, 2000, 1, "aaaaaa\nbb\ncc\nd");  // 6, 2, 2, 1 characters: 11
  EXPECT_EQ(Shown(SplitByLines(cue, 2)),
            (std::vector<std::string>{"1000-1727 1 aaaaaa\nbb", "1727-2000 1 cc\nd"}));
  EXPECT_EQ(Shown(SplitByLines(cue, 3)),
            (std::vector<std::string>{"1000-1909 1 aaaaaa\nbb\ncc", "1909-2000 1 d"}));
  EXPECT_EQ(Shown(SplitByLines(cue, 4)), Shown({cue}));
}

struct GapCase {
  const char* name;
  double fps;
  std::uint32_t frames;
  std::vector<Cue> cues;
  std::vector<std::string> expected;
};

TEST(TrimGaps, EndsEachCueFramesBeforeTheNextOfItsTrack) {
  const GapCase cases[] = {
      {"25 fps: 2 frames are 80 ms",
       25,
       2,
       {At(0, 1'000'000, 1, "a"), At(1'000'000, 2'000'000, 1, "b")},
       {"0-920000 1 a", "1000000-2000000 1 b"}},
      {"30 fps: an overlap is trimmed",
       30,
       1,
       {At(0, 1'500'000, 1, "a"), At(1'000'000, 2'000'000, 1, "b")},
       {"0-966667 1 a", "1000000-2000000 1 b"}},
      {"60 fps: a gap wide enough is left alone",
       60,
       3,
       {At(0, 900'000, 1, "a"), At(1'000'000, 2'000'000, 1, "b")},
       {"0-900000 1 a", "1000000-2000000 1 b"}},
      {"other tracks do not count",
       30,
       2,
       {At(0, 1'000'000, 1, "a"), At(500'000, 2'000'000, 2, "b")},
       {"0-1000000 1 a", "500000-2000000 2 b"}},
      {"never below one frame",
       25,
       10,
       {At(0, 1'000'000, 1, "a"), At(100'000, 2'000'000, 1, "b")},
       {"0-40000 1 a", "100000-2000000 1 b"}},
      {"a cue already under a frame keeps its length",
       25,
       10,
       {At(0, 10'000, 1, "a"), At(20'000, 2'000'000, 1, "b")},
       {"0-10000 1 a", "20000-2000000 1 b"}},
  };
  for (const GapCase& test : cases) {
    std::vector<Cue> cues = test.cues;
    TrimGaps(cues, test.frames, test.fps);
    EXPECT_EQ(Shown(cues), test.expected) << test.name;
  }
}

struct OffsetCase {
  const char* text;
  std::optional<TimeOffset> expected;
};

TEST(ParseTimeOffset, ReadsTimecodeSecondsAndMilliseconds) {
  const OffsetCase cases[] = {
      {"01:00:00:00", TimeOffset{false, 3'600'000'000, 0}},
      {"00:00:01:12", TimeOffset{false, 1'000'000, 12}},
      {"-00:01:00:05", TimeOffset{true, 60'000'000, 5}},
      {"3600s", TimeOffset{false, 3'600'000'000, 0}},
      {"1.25s", TimeOffset{false, 1'250'000, 0}},
      {"-500ms", TimeOffset{true, 500'000, 0}},
      {"+0.5ms", TimeOffset{false, 500, 0}},
      {"1:00:00:00", TimeOffset{false, 3'600'000'000, 0}},  // hours take any number of digits
      {"00:1:00:00", std::nullopt},                         // minutes and seconds two
      {"00:60:00:00", std::nullopt},
      {"00:00:00", std::nullopt},
      {"5", std::nullopt},
      {"5 s", std::nullopt},
      {"1.s", std::nullopt},
      {"ms", std::nullopt},
      {"--5s", std::nullopt},
      {"3000000:00:00:00", std::nullopt},  // beyond any time a draft places
      {"999999999999s", std::nullopt},
      {"00:00:00:10000001", std::nullopt},
  };
  for (const OffsetCase& test : cases) {
    EXPECT_EQ(ParseTimeOffset(test.text), test.expected) << test.text;
  }
}

TEST(ApplyOffset, ShiftsByTimeAndFramesAndRefusesTimesBelowZero) {
  std::vector<Cue> cues = {At(1'000'000, 2'000'000, 1, "a")};
  ASSERT_TRUE(ApplyOffset(cues, *ParseTimeOffset("01:00:00:15"), 25));
  EXPECT_EQ(Shown(cues), std::vector<std::string>{"3601600000-3602600000 1 a"});
  ASSERT_TRUE(ApplyOffset(cues, *ParseTimeOffset("-3601.6s"), 25));
  EXPECT_EQ(Shown(cues), std::vector<std::string>{"0-1000000 1 a"});
  EXPECT_FALSE(ApplyOffset(cues, *ParseTimeOffset("-1ms"), 25));
  EXPECT_EQ(Shown(cues), std::vector<std::string>{"0-1000000 1 a"}) << "left as it was";
}

TEST(SnapToFrames, RoundsToTheNearestFrameKeepingOneFrameAtLeast) {
  std::vector<Cue> cues = {At(1'010'000, 1'015'000, 1, "short"), At(33'333, 66'000, 1, "b")};
  SnapToFrames(cues, 25);
  EXPECT_EQ(Shown(cues), (std::vector<std::string>{"1000000-1040000 1 short", "40000-80000 1 b"}));
  cues = {At(1'000'000, 1'050'000, 1, "c")};
  SnapToFrames(cues, 29.97);
  EXPECT_EQ(Shown(cues), std::vector<std::string>{"1001001-1034368 1 c"});
}

TEST(ShapeCues, AppliesPairSelectShapeGapOffsetSnapInThatOrder) {
  const std::vector<TextTrack> tracks = {{1, 2}, {2, 1}};
  const std::vector<Cue> cues = {At(0, 1'000'000, 1, "one two three"), At(0, 1'000'000, 2, "一二"),
                                 At(1'000'000, 2'000'000, 1, "four")};
  CueShaping shaping;
  shaping.pairTracks = true;
  shaping.tracks = {1};
  shaping.maxChars = 7;
  shaping.maxLines = 2;
  shaping.minGapFrames = 1;
  shaping.offset = ParseTimeOffset("10ms");
  shaping.snap = true;
  const ShapedCues shaped = ShapeCues(cues, shaping, tracks, 25);
  ASSERT_FALSE(shaped.refusal);
  // Paired first (so track 2's line rides along with track 1), wrapped into three lines and
  // split by characters (12 of 14: 857 142 µs), each part trimmed a frame before the next,
  // shifted by 10 ms and put on frames.
  EXPECT_EQ(Shown(shaped.cues),
            (std::vector<std::string>{"0-840000 1 one two\nthree", "880000-960000 1 一二",
                                      "1000000-2000000 1 four"}));
}

TEST(ShapeCues, RefusesATrackTheDraftDoesNotHaveAndTimesBelowZero) {
  const std::vector<TextTrack> tracks = {{1, 1}, {2, 0}};
  const std::vector<Cue> cues = {At(250'000, 1'000'000, 1, "a")};
  CueShaping shaping;
  shaping.tracks = {2, 3};
  ShapedCues shaped = ShapeCues(cues, shaping, tracks, 30);
  ASSERT_TRUE(shaped.refusal);
  EXPECT_EQ(shaped.refusal->In(Language::English),
            "--tracks names text track 3, but the draft has 2 text track(s)");
  shaping.tracks = {2};
  shaped = ShapeCues(cues, shaping, tracks, 30);
  EXPECT_FALSE(shaped.refusal);
  EXPECT_TRUE(shaped.cues.empty());
  shaping.tracks.clear();
  shaping.offset = ParseTimeOffset("-00:00:00:08");  // 266 667 µs at 30 fps
  shaped = ShapeCues(cues, shaping, tracks, 30);
  ASSERT_TRUE(shaped.refusal);
  EXPECT_EQ(shaped.refusal->message, Message::kOffsetBeforeZero);
  shaping.offset = ParseTimeOffset("-00:00:00:07");
  EXPECT_FALSE(ShapeCues(cues, shaping, tracks, 30).refusal);
}

}  // namespace
}  // namespace tekora
