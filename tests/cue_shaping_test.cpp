/*
 * Checks the steps that turn a draft's captions into finished cues: pairing overlapping cues of
 * different tracks, wrapping and splitting lines, trimming gaps, and moving and snapping times.
 * Cues are built with At, passed through one step and compared as strings from Shown; ShapeCues
 * and FinishCues then run the steps as a chain. A cue only views its text, so the CueTexts that
 * holds joined or wrapped text must outlive the cues made with it. Two tests use random input from
 * fixed seeds, so a failure repeats.
 */
#include "export/captions/cue_shaping.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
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

// The overlap must be at least half the shorter cue. For 0-100 and 50-250 it is 50, and twice 50
// reaches 100, so they pair; starting at 51 leaves 49 and they stay apart. The joined cue takes
// the time of its lowest track, not of the cue that came first: "late" at 0 on track 2 becomes
// 20-120, the span of "early" on track 1.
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
    // Holds the joined texts that the returned cues view, so it has to live until Shown has copied
    // them.
    CueTexts texts;
    EXPECT_EQ(Shown(PairTracks(test.cues, texts)), test.expected) << test.name;
  }
}

// Each track offers its next cue not yet paired: a cue of a track whose cues overlap each other
// is looked at only once the one before it on its track is paired or has had its turn.
TEST(PairTracks, TakesEachTracksNextCueOnlyWhenTheTrackOverlapsItself) {
  // In the third case x shares 40 with a, whose length is 100: too little. y lies wholly inside a,
  // but x is before it on track 2 and has not had its turn, so y is not offered. A cue of no
  // length does not block its track in this way.
  const PairCase cases[] = {
      {"one track all overlapping: its first cue pairs, the others stay",
       {At(0, 100, 1, "a"), At(1, 100, 1, "b"), At(2, 100, 1, "c"), At(3, 100, 2, "x")},
       {"0-100 1 a\nx", "1-100 1 b", "2-100 1 c"}},
      {"two tracks all overlapping pair in turn",
       {At(0, 100, 1, "a1"), At(1, 100, 2, "b1"), At(2, 100, 1, "a2"), At(3, 100, 2, "b2")},
       {"0-100 1 a1\nb1", "2-100 1 a2\nb2"}},
      {"a next cue that overlaps too little keeps a later one of its track from pairing",
       {At(0, 100, 1, "a"), At(60, 1000, 2, "x"), At(70, 90, 2, "y")},
       {"0-100 1 a", "60-1000 2 x", "70-90 2 y"}},
      {"a cue of no length is never offered, and the one after it is",
       {At(0, 100, 1, "a"), At(10, 10, 2, "empty"), At(20, 80, 2, "y")},
       {"0-100 1 a\ny", "10-10 2 empty"}},
      {"a longer cue starting by the middle pairs, one starting after it does not",
       {At(0, 100, 1, "a"), At(50, 400, 2, "x"), At(200, 300, 1, "b"), At(251, 900, 2, "y")},
       {"0-100 1 a\nx", "200-300 1 b", "251-900 2 y"}},
  };
  for (const PairCase& test : cases) {
    CueTexts texts;
    EXPECT_EQ(Shown(PairTracks(test.cues, texts)), test.expected) << test.name;
  }
}

// The rule as the README says it, one cue after another against every cue that starts during it.
std::vector<std::string> PairedPlainly(const std::vector<Cue>& cues) {
  const auto overlap = [](const Cue& a, const Cue& b) {
    const std::uint64_t from = std::max(a.start, b.start), to = std::min(a.end, b.end);
    // The test to > from comes first because the times are unsigned: for cues apart, to - from
    // would wrap to a huge number. It also rules out cues of no length.
    return to > from && 2 * (to - from) >= std::min(a.end - a.start, b.end - b.start);
  };
  std::vector<bool> taken(cues.size());
  std::vector<std::pair<std::uint64_t, std::string>> paired;
  for (std::size_t i = 0; i < cues.size(); ++i) {
    if (taken[i]) continue;
    std::vector<std::size_t> group = {i};
    // Cues come ordered by start, so the first one that starts at or after this cue's end ends the
    // search.
    for (std::size_t j = i + 1; j < cues.size() && cues[j].start < cues[i].end; ++j) {
      const bool trackIn = std::any_of(group.begin(), group.end(), [&](std::size_t k) {
        return cues[k].track == cues[j].track;
      });
      // Each candidate is measured against the leading cue only, not against the others in the
      // group, and a track gives at most one cue.
      if (taken[j] || trackIn || !overlap(cues[i], cues[j])) continue;
      group.push_back(j);
      taken[j] = true;
    }
    std::stable_sort(group.begin(), group.end(),
                     [&](std::size_t a, std::size_t b) { return cues[a].track < cues[b].track; });
    const Cue& first = cues[group.front()];
    std::string shown = std::to_string(first.start) + "-" + std::to_string(first.end) + " " +
                        std::to_string(first.track) + " ";
    for (std::size_t k = 0; k < group.size(); ++k) {
      if (k > 0) shown += '\n';
      shown += cues[group[k]].text;
    }
    paired.push_back({first.start, shown});
  }
  // A group can start later than the cue that led it, since its lowest track sets the time, so the
  // order by start has to be made again.
  std::stable_sort(paired.begin(), paired.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> shown;
  for (auto& [start, text] : paired) shown.push_back(std::move(text));
  return shown;
}

// Tracks whose cues follow each other, as the editor's do: the index finds what a look at every
// cue finds.
TEST(PairTracks, PairsAsTheRuleReadPlainlyOnTracksOfCuesOneAfterAnother) {
  // Static, because the cues only view these names. Both ways must agree here: a cue of some
  // length that starts within the leading one but overlaps too little has to run past its end, and
  // so the next cue of that track starts too late to be a candidate.
  static const std::string kNames[] = {"a", "b", "c", "d", "e"};
  std::mt19937 random(2026);
  for (int draft = 0; draft < 300; ++draft) {
    const int tracks = 1 + draft % 4;
    std::vector<Cue> cues;
    for (int track = 1; track <= tracks; ++track) {
      std::uint64_t at = random() % 50;
      const int count = static_cast<int>(random() % 30);
      for (int k = 0; k < count; ++k) {
        // Now and then a long cue, during which many cues of the other tracks start.
        const std::uint64_t length = random() % 5 == 0   ? 0
                                     : random() % 8 == 0 ? 500 + random() % 2000
                                                         : 1 + random() % 120;
        cues.push_back(At(at, at + length, static_cast<std::uint32_t>(track), kNames[k % 5]));
        // The gap is 0 to 39, so cues of one track may touch but never overlap.
        at += length + random() % 40;
      }
    }
    std::stable_sort(cues.begin(), cues.end(),
                     [](const Cue& a, const Cue& b) { return a.start < b.start; });
    CueTexts texts;
    ASSERT_EQ(Shown(PairTracks(cues, texts)), PairedPlainly(cues)) << "draft " << draft;
  }
}

struct WrapCase {
  const char* name;
  std::string text;
  std::size_t maxChars;
  std::string expected;
};

// "the quick" has 9 characters and "brown" would make 15, so the line ends there. At width 3, "他说"
// stops at 2 because 「 may not end a line, and "「你" stops at 2 because 好 has to keep 」 beside it.
// Spaces at a break are dropped, but a line that fits keeps all of its spaces.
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

// A part ends where its share of the characters ends, and the next begins at the same time. The
// first two lines have 8 of 11 characters, and 1000 x 8 / 11 = 727, so the cut is at 1727. Three
// lines have 10 of 11, which gives 1909.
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

// The latest end is the next cue's start minus the frames: at 25 fps a frame is 40 000 µs, so two
// before 1 000 000 give 920 000. Ten frames before a cue at 100 000 would end below zero, so the
// cue is held at one frame. That floor never lengthens a cue: one of 10 000 stays as it is.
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
      {"tracks numbered far apart: nothing is sized by the largest number",
       25,
       2,
       {At(0, 1'000'000, 4'000'000'000, "a"), At(500'000, 600'000, 1, "b"),
        At(1'000'000, 2'000'000, 4'000'000'000, "c")},
       {"0-920000 4000000000 a", "500000-600000 1 b", "1000000-2000000 4000000000 c"}},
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
  // The minus sign, the microseconds and the frames, which stay apart because their length depends
  // on a frame rate the parser is not given. Empty means the text is refused.
  std::optional<TimeOffset> expected;
};

// -00:01:00:05 becomes a minus sign, 60 000 000 µs and 5 frames, and +0.5ms becomes 500 µs. A
// number alone is refused since it has no unit, as is a point with no digit after it.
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

// The calls build on each other. One hour and 15 frames at 25 fps are 3 600 000 000 + 600 000 µs,
// which takes the start from 1 000 000 to 3 601 600 000; the second call brings it to exactly 0,
// which is still allowed.
TEST(ApplyOffset, ShiftsByTimeAndFramesAndRefusesTimesBelowZero) {
  std::vector<Cue> cues = {At(1'000'000, 2'000'000, 1, "a")};
  ASSERT_TRUE(ApplyOffset(cues, *ParseTimeOffset("01:00:00:15"), 25));
  EXPECT_EQ(Shown(cues), std::vector<std::string>{"3601600000-3602600000 1 a"});
  ASSERT_TRUE(ApplyOffset(cues, *ParseTimeOffset("-3601.6s"), 25));
  EXPECT_EQ(Shown(cues), std::vector<std::string>{"0-1000000 1 a"});
  EXPECT_FALSE(ApplyOffset(cues, *ParseTimeOffset("-1ms"), 25));
  EXPECT_EQ(Shown(cues), std::vector<std::string>{"0-1000000 1 a"}) << "left as it was";
}

// 1 010 000 and 1 015 000 are 25.25 and 25.375 frames at 25 fps, so both go to frame 25. The cue
// would have no length then, so its end moves on to frame 26, at 1 040 000.
TEST(SnapToFrames, RoundsToTheNearestFrameKeepingOneFrameAtLeast) {
  std::vector<Cue> cues = {At(1'010'000, 1'015'000, 1, "short"), At(33'333, 66'000, 1, "b")};
  SnapToFrames(cues, 25);
  EXPECT_EQ(Shown(cues), (std::vector<std::string>{"1000000-1040000 1 short", "40000-80000 1 b"}));
  cues = {At(1'000'000, 1'050'000, 1, "c")};
  SnapToFrames(cues, 29.97);
  EXPECT_EQ(Shown(cues), std::vector<std::string>{"1001001-1034368 1 c"});
}

// The cues the last steps make of the shaped ones.
std::vector<std::string> Finished(const ShapedCues& shaped) {
  std::vector<const Cue*> cues;
  for (const Cue& cue : shaped.cues) cues.push_back(&cue);
  std::vector<Cue> finished;
  std::vector<std::string> texts;  // the cues' own outlast the calls
  FinishCues(cues, shaped.finishing, [&](const Cue& cue) {
    finished.push_back(cue);
    texts.emplace_back(cue.text);
  });
  // Set only after the last push: growing `texts` moves its strings, and a view taken earlier
  // could then point at freed memory.
  for (std::size_t i = 0; i < finished.size(); ++i) finished[i].text = texts[i];
  return Shown(finished);
}

// The first part ends at 571 428. The gap of one frame makes it 531 428, the offset 541 428, and
// the nearest frame is 14, at 560 000. The second starts at 581 428, which is 14.54 frames and
// goes to 15, at 600 000. Snapping before the gap and the offset would have ended the first at 530
// 000, which is on no frame.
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
  // Paired first (so track 2's line rides along with track 1), wrapped into two lines of track 1
  // and one of track 2, split into two cues that each show both tracks (track 2's line broken
  // in two), by characters (8 of 14: 571 428 µs), each trimmed a frame before the next, shifted
  // by 10 ms and put on frames.
  EXPECT_EQ(Finished(shaped),
            (std::vector<std::string>{"0-560000 1 one two\n一", "600000-960000 1 three\n二",
                                      "1000000-2000000 1 four"}));
  EXPECT_EQ(shaped.overLines, 0u);
}

// The texts of stacked cues as PairTracks makes them: the lines of each track, then their counts.
Cue Stacked(std::uint64_t start, std::uint64_t end, const std::vector<std::string>& tracks,
            CueTexts& texts) {
  std::string text;
  std::vector<std::uint32_t> counts;
  for (const std::string& track : tracks) {
    text += (text.empty() ? "" : "\n") + track;
    counts.push_back(static_cast<std::uint32_t>(std::count(track.begin(), track.end(), '\n') + 1));
  }
  // Keep stores the text in `texts`, since the cue only views it and the local string ends with
  // this function. The counts below need the same.
  Cue cue = At(start, end, 1, texts.Keep(text));
  cue.groups = texts.Keep(std::span<const std::uint32_t>(counts));
  return cue;
}

struct StackCase {
  const char* name;
  std::vector<std::string> tracks;
  std::size_t maxChars, maxLines;
  bool fits;
  std::vector<std::string> expected;
};

// The English wraps into lines of 41 and 34 characters and the Chinese is cut into 10 and 10, so
// the first cue holds 51 of 95 characters and ends at 10 000 x 51 / 95 = 5368. Four lines beside
// two, at three lines a cue, are dealt out as two and one. In the last case the English needs two
// cues but a single character cannot be halved, so nothing is split.
TEST(ShapeLines, SplitsAStackedCueIntoCuesThatEachShowEveryTrack) {
  const StackCase cases[] = {
      {"two lines of English and a line of Chinese: two cues, the Chinese line broken in two",
       {"When the storm had passed we went back to the old house to see what was left",
        "暴风雨过后，我们回到老房子看看还剩下什么"},
       42,
       2,
       true,
       {"0-5368 1 When the storm had passed we went back to\n暴风雨过后，我们回到",
        "5368-10000 1 the old house to see what was left\n老房子看看还剩下什么"}},
      {"each track's lines shared out in proportion",
       {"a1\na2\na3\na4", "b1\nb2"},
       10,
       3,
       true,
       {"0-5000 1 a1\na2\nb1", "5000-10000 1 a3\na4\nb2"}},
      {"a pair that fits stays one cue",
       {"one line", "一行"},
       42,
       2,
       true,
       {"0-10000 1 one line\n一行"}},
      {"more tracks than lines: kept whole", {"a", "b", "c"}, 10, 2, false, {"0-10000 1 a\nb\nc"}},
      {"a track that cannot be broken further: kept whole",
       {"one two", "好"},
       3,
       2,
       false,
       {"0-10000 1 one\ntwo\n好"}},
  };
  for (const StackCase& test : cases) {
    CueTexts texts;
    Cue cue = Stacked(0, 10'000, test.tracks, texts);
    EXPECT_EQ(ShapeLines(cue, test.maxChars, test.maxLines, texts), test.fits) << test.name;
    // ShapeLines must run first: it changes the cue in place, and SplitByLines reads the lines it
    // made.
    EXPECT_EQ(Shown(SplitByLines(cue, test.maxLines)), test.expected) << test.name;
  }
}

// The characters of `text` that `keep` keeps, in order.
template <typename Keep>
std::string Only(std::string_view text, Keep&& keep) {
  std::string kept;
  for (const char c : text) {
    // Goes byte by byte; in UTF-8 every byte of a CJK character is 0x80 or above, so a test for
    // those keeps whole characters.
    if (keep(static_cast<unsigned char>(c))) kept += c;
  }
  return kept;
}

// Stacked cues of a Latin, a CJK and a digits track, of random lines: split, each cue shows every
// track in at most maxLines lines of at most maxChars characters, and no character goes.
TEST(ShapeLines, SplitsStackedCuesSoThatEachPartShowsEveryTrackWithinItsLines) {
  // The three sets share no byte, so each track can be picked out of a joined text. Spaces and
  // line breaks are in none of them, so moving those does not count as a loss.
  const auto latin = [](unsigned char c) { return c >= 'a' && c <= 'z'; };
  const auto digit = [](unsigned char c) { return c >= '0' && c <= '9'; };
  const auto cjk = [](unsigned char c) { return c >= 0x80; };
  static const char* const kWords[] = {"ab", "cde", "f", "ghij"};
  static const char* const kHan[] = {"字", "幕", "，"};
  std::mt19937 random(7);
  for (int round = 0; round < 3000; ++round) {
    const std::size_t tracks = 2 + random() % 2;
    std::vector<std::string> texts(tracks);
    for (std::size_t v = 0; v < tracks; ++v) {
      const int lines = 1 + static_cast<int>(random() % 4);
      for (int line = 0; line < lines; ++line) {
        if (line > 0) texts[v] += '\n';
        const int pieces = 1 + static_cast<int>(random() % 8);
        for (int k = 0; k < pieces; ++k) {
          if (v == 0) texts[v] += std::string(k > 0 ? " " : "") + kWords[random() % 4];
          if (v == 1) texts[v] += kHan[random() % 3];
          if (v == 2) texts[v] += std::string(k > 0 ? " " : "") + std::to_string(random() % 100);
        }
      }
    }
    const std::size_t maxChars = 3 + random() % 8, maxLines = 1 + random() % 4;
    CueTexts kept;
    Cue cue = Stacked(0, 1'000'000, texts, kept);
    const std::string before(cue.text);
    const bool fits = ShapeLines(cue, maxChars, maxLines, kept);
    const std::vector<Cue> parts = SplitByLines(cue, maxLines);
    std::string joined;
    for (const Cue& part : parts) {
      joined += std::string(part.text) + "\n";
      const std::string_view text = part.text;
      // Only a cue that fits has to keep to maxLines; the width below holds for both, since a cue
      // kept whole is wrapped too.
      if (fits) {
        EXPECT_LE(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1,
                  maxLines)
            << before;
        EXPECT_FALSE(Only(text, latin).empty()) << before << " -> " << text;
        EXPECT_FALSE(Only(text, cjk).empty()) << before << " -> " << text;
        if (tracks == 3) {
          EXPECT_FALSE(Only(text, digit).empty()) << before << " -> " << text;
        }
      }
      // On the last line find gives npos: substr then takes the rest, and the loop ends before the
      // wrapped-around `at` is used.
      for (std::size_t at = 0, end = 0; end != std::string_view::npos; at = end + 1) {
        end = text.find('\n', at);
        EXPECT_LE(VisibleLength(text.substr(at, end - at)), maxChars) << before;
      }
    }
    if (!fits) {
      EXPECT_EQ(parts.size(), 1u) << "kept whole: " << before;
    }
    // The plus turns each lambda into a function pointer, as the list needs elements of one type.
    for (const auto& keep : {+latin, +digit, +cjk}) {
      EXPECT_EQ(Only(joined, keep), Only(before, keep)) << before;
    }
    // The checks above only record failures; this stops at the first bad round instead of going
    // through all 3000.
    ASSERT_FALSE(testing::Test::HasFailure()) << "round " << round;
  }
}

TEST(ShapeCues, RefusesATrackTheDraftDoesNotHaveAndTimesBelowZero) {
  // Track 2 exists but holds no captions, so choosing it gives an empty result and no refusal,
  // unlike track 3.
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
  // With no track named, every track is kept, so the cue of track 1 is there for the offset to
  // refuse.
  shaping.tracks.clear();
  shaping.offset = ParseTimeOffset("-00:00:00:08");  // 266 667 µs at 30 fps
  shaped = ShapeCues(cues, shaping, tracks, 30);
  ASSERT_TRUE(shaped.refusal);
  EXPECT_EQ(shaped.refusal->message, Message::kOffsetBeforeZero);
  // Seven frames are 233 333 µs, which leaves the start of 250 000 at 16 667, still above zero.
  shaping.offset = ParseTimeOffset("-00:00:00:07");
  EXPECT_FALSE(ShapeCues(cues, shaping, tracks, 30).refusal);
}

}  // namespace
}  // namespace tekora
