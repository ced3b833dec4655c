// Word timings of recognised captions: lined up with the caption, read from both of the draft's
// shapes, a cue per word, karaoke in the formats that have it, and the subtitle steps meeting
// them.
#include "export/draft/word_timings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "export/captions/caption_output.h"
#include "export/captions/caption_writers.h"
#include "export/captions/cue_shaping.h"
#include "export/draft/draft_json.h"
#include "export/draft/timeline.h"

namespace tekora {
namespace {

using Strings = std::vector<std::string>;

// Builds by hand what the reader gives for a material's words. Times are milliseconds here and
// microseconds in AlignedWord: an end of 450.5 comes back as 450500. An empty list leaves `any`
// false.
DraftWords Words(const std::vector<std::pair<std::string_view, std::pair<double, double>>>& words) {
  DraftWords draft;
  for (const auto& [text, times] : words) draft.words.push_back({text, times.first, times.second});
  draft.any = !words.empty();
  return draft;
}

// "text@start-end" of each word, the text running to the next word's start.
Strings Aligned(std::string_view caption, const std::vector<AlignedWord>& words) {
  Strings shown;
  for (std::size_t i = 0; i < words.size(); ++i) {
    // An AlignedWord holds the byte where its word begins, but no length. In the Chinese case the
    // second word begins at byte 15, after five characters of three bytes, so the first slice
    // takes in the brackets and the comma.
    const std::size_t end = i + 1 < words.size() ? words[i + 1].at : caption.size();
    shown.push_back(std::string(caption.substr(words[i].at, end - words[i].at)) + "@" +
                    std::to_string(words[i].start) + "-" + std::to_string(words[i].end));
  }
  return shown;
}

// Spelling is compared without spaces and punctuation, so "dont" matches "don't", but letters left
// over on either side make the words Stale. Bad times make them Unusable: a start after its end, a
// start before the previous word's, or a negative time. Equal start and end is accepted. The token
// of two spaces starts at 0, after a word that starts at 120, and the case is still Usable, so
// space tokens take no part in the check of order.
TEST(WordAligner, LinesWordsUpWithTheCaptionTheyStillSpell) {
  const struct {
    const char* name;
    std::string caption;
    DraftWords words;
    WordsState state;
    Strings aligned;
  } cases[] = {
      {"Chinese recognition leaves out the punctuation",
       "「你好」，世界。",
       Words({{"你好", {0, 200}}, {"世界", {200, 450.5}}}),
       WordsState::Usable,
       {"「你好」，@0-200000", "世界。@200000-450500"}},
      {"tokens of spaces separate words and are no words",
       "young people\nagain",
       Words({{"young", {0, 100}},
              {" ", {100, 100}},
              {"people", {120, 300}},
              {"  ", {0, 0}},
              {"again", {300, 300}}}),
       WordsState::Usable,
       {"young @0-100000", "people\n@120000-300000", "again@300000-300000"}},
      {"a word of several letters against letters the caption splits",
       "don't stop",
       Words({{"dont", {0, 1}}, {"stop", {1, 2}}}),
       WordsState::Usable,
       {"don't @0-1000", "stop@1000-2000"}},
      {"edited after recognition",
       "young people",
       Words({{"old", {0, 1}}, {"men", {1, 2}}}),
       WordsState::Stale,
       {}},
      {"a word missing", "young people", Words({{"young", {0, 1}}}), WordsState::Stale, {}},
      {"a word too many",
       "young",
       Words({{"young", {0, 1}}, {"people", {1, 2}}}),
       WordsState::Stale,
       {}},
      {"only spaces", "young", Words({{" ", {0, 1}}}), WordsState::Stale, {}},
      {"a start after the end",
       "a b",
       Words({{"a", {5, 4}}, {"b", {6, 7}}}),
       WordsState::Unusable,
       {}},
      {"starts out of order",
       "a b",
       Words({{"a", {5, 6}}, {"b", {4, 7}}}),
       WordsState::Unusable,
       {}},
      {"a negative time", "a", Words({{"a", {-1, 2}}}), WordsState::Unusable, {}},
      {"no words", "a", DraftWords(), WordsState::None, {}},
  };
  WordAligner aligner;
  // Shared by the cases: the first Stale one follows a Usable one with two words, so its empty
  // list is met only if Align clears the vector.
  std::vector<AlignedWord> aligned;
  for (const auto& c : cases) {
    EXPECT_EQ(aligner.Align(c.caption, c.words, aligned), c.state) << c.name;
    EXPECT_EQ(Aligned(c.caption, aligned), c.aligned) << c.name;
  }
  DraftWords notNumbers = Words({{"a", {0, 1}}});
  // The reader leaves a time absent when it is not a number. The word still spells the caption, so
  // the missing end alone must make it Unusable.
  notNumbers.words[0].end.reset();
  EXPECT_EQ(aligner.Align("a", notNumbers, aligned), WordsState::Unusable);
  DraftWords unequal = Words({{"a", {0, 1}}});
  // Set on words that would otherwise line up, which shows that Align obeys the flag itself.
  unequal.malformed = true;
  EXPECT_EQ(aligner.Align("a", unequal, aligned), WordsState::Unusable);
}

// What the reader gives of a material's words, in either shape.
struct WordsSeen : DraftVisitor {
  std::vector<DraftWords> words;
  std::vector<TextKindFields> kinds;
  void Restart() override {}
  void Text(const TextMaterial& text) override {
    // A text without words adds an empty entry, so `words` keeps one entry per text, in the order
    // of the texts.
    words.push_back(text.words ? *text.words : DraftWords());
    kinds.push_back(text.kind);
  }
  void Segment(const TextSegment&) override {}
  void SegmentsLeftOut(std::size_t) override {}
  bool WantsWords() const override { return true; }
};

// An absent time shows as "?". std::to_string writes a double with six decimals, so 217 is
// expected as "217.000000".
std::string Shown(const DraftWords& words) {
  std::string shown = words.any ? "" : "none";
  if (words.malformed) shown += "malformed ";
  for (const DraftWord& word : words.words) {
    shown += std::string(word.text) + "@" + (word.start ? std::to_string(*word.start) : "?") + "-" +
             (word.end ? std::to_string(*word.end) : "?") + " ";
  }
  return shown;
}

// Damage inside either shape is marked, not dropped. Parallel arrays are read up to the shortest:
// one end against two starts and two texts gives one word and `malformed`. A time that is missing
// or of the wrong type is only left absent, whereas a text that is not a string, or an element
// that is not an object, sets `malformed` and still adds a word with an empty text.
TEST(DraftWords, ReadInBothOfTheEditorsShapes) {
  const struct {
    const char* name;
    std::string words;
    std::string shown;
  } cases[] = {
      {"parallel arrays", R"({"end_time":[217,337],"start_time":[0,217],"text":["男人","一"]})",
       "男人@0.000000-217.000000 一@217.000000-337.000000 "},
      {"objects", R"([{"text":"young","start_time":0,"end_time":1.5},{"start_time":2,"text":"x"}])",
       "young@0.000000-1.500000 x@2.000000-? "},
      {"empty arrays", R"({"end_time":[],"start_time":[],"text":[]})", "none"},
      {"no words", "[]", "none"},
      {"arrays of unequal length", R"({"end_time":[1],"start_time":[0,1],"text":["a","b"]})",
       "malformed a@0.000000-1.000000 "},
      {"a time that is not a number", R"({"end_time":["1"],"start_time":[0],"text":["a"]})",
       "a@0.000000-? "},
      {"a text that is not a string", R"([{"text":1,"start_time":0,"end_time":1}])",
       "malformed @0.000000-1.000000 "},
      {"an element that is not an object", R"([1])", "malformed @?-? "},
      {"neither shape", R"("words")", "none"},
  };
  for (const auto& c : cases) {
    const std::string json =
        R"({"materials":{"texts":[{"id":"a","content":"x","words":)" + c.words + "}]}}";
    // The document is parsed from a copy with kJsonPadding zero bytes behind it. The length passed
    // is that of `json`, so the padding is not part of the document.
    std::string text = json + std::string(kJsonPadding, '\0');
    WordsSeen seen;
    DraftJson reader;
    ASSERT_EQ(reader.Parse(text.data(), json.size(), seen), DraftShape::Texts) << c.name;
    // Has to end the test on failure, since the next line takes the first element.
    ASSERT_EQ(seen.words.size(), 1u);
    EXPECT_EQ(Shown(seen.words[0]), c.shown) << c.name;
  }
}

// Captions of a draft with words, through the timeline.
struct WordCaptions {
  std::vector<std::string> captions;  // "start-end text [word@start-end ...]"
  TimelineCount count;
};

WordCaptions Collect(const std::string& json, TextKinds kinds = TextKinds::All) {
  std::string text = json + std::string(kJsonPadding, '\0');
  TimelineCollector timeline(CaptionRule::Auto);
  // Both settings come before Parse, because the collector receives the texts and segments while
  // the reader parses.
  timeline.KeepWords(true);
  timeline.KeepKinds(kinds);
  DraftJson reader;
  EXPECT_EQ(reader.Parse(text.data(), json.size(), timeline), DraftShape::Texts);
  std::vector<Note> notes;
  // The drafts used here have no compound clips, so false is the expected answer.
  EXPECT_FALSE(timeline.PlaceCompoundClips(nullptr, notes, 1000));
  WordCaptions collected;
  collected.count = timeline.ForEachCaption([&](const Cue& c) {
    std::string shown =
        std::to_string(c.start) + "-" + std::to_string(c.end) + " " + std::string(c.text);
    for (const TimedWord& word : c.words) {
      shown += " [" + std::string(word.text) + "@" + std::to_string(word.start) + "-" +
               std::to_string(word.end) + "]";
    }
    collected.captions.push_back(shown);
  });
  return collected;
}

// Word times count from the segment's start. 世界 starts at 1000000 + 400 * 1000 = 1400000 and would
// end at 1900000, but its segment ends at 1600000 and cuts it. The other captions appear whole,
// without words: those of b no longer spell its text (stale), d has two texts against one start
// and one end (unusable), and c has none, which adds to neither count.
TEST(TimelineWords, AreTimedFromTheSegmentsStartAndClippedToIt) {
  const WordCaptions got =
      Collect(R"({"materials":{"texts":[)"
              R"({"id":"a","content":"{\"text\":\"你好世界\"}","type":"subtitle","words":)"
              R"({"text":["你好","世界"],"start_time":[0,400],"end_time":[400,900]}},)"
              R"({"id":"b","content":"{\"text\":\"edited\"}",)"
              R"("words":[{"text":"old","start_time":0,"end_time":1}]},)"
              R"({"id":"c","content":"{\"text\":\"typed\"}"},)"
              R"({"id":"d","content":"{\"text\":\"x y\"}",)"
              R"("words":{"text":["x","y"],"start_time":[0],"end_time":[1]}}]},)"
              R"("tracks":[{"type":"text","segments":[)"
              R"({"material_id":"a","target_timerange":{"start":1000000,"duration":600000}},)"
              R"({"material_id":"b","target_timerange":{"start":2000000,"duration":1000000}},)"
              R"({"material_id":"c","target_timerange":{"start":3000000,"duration":1000000}},)"
              R"({"material_id":"d","target_timerange":{"start":4000000,"duration":1000000}}]}]})");
  EXPECT_EQ(got.captions,
            (Strings{"1000000-1600000 你好世界 [你好@1000000-1400000] [世界@1400000-1600000]",
                     "2000000-3000000 edited", "3000000-4000000 typed", "4000000-5000000 x y"}));
  EXPECT_EQ(got.count.staleWords, 1u);
  EXPECT_EQ(got.count.unusableWords, 1u);
}

// One sign makes a text a caption. lyrics, task, added and worded carry a single one each (the
// type, the recognize_task_id, the add_type of 1, the words), so losing that check would drop
// their letter. The empty word arrays and the add_type of 0 in title are no sign, and neither is
// the absent type in bare, so both are Text.
TEST(TimelineKinds, TheCaptionTrackOrTheTextToolsText) {
  const std::string json =
      R"({"materials":{"texts":[)"
      R"({"id":"recognised","content":"r","type":"subtitle","add_type":1,"recognize_task_id":"t"},)"
      R"({"id":"imported","content":"i","type":"subtitle","add_type":2},)"
      R"({"id":"lyrics","content":"l","type":"lyrics"},)"
      R"({"id":"task","content":"k","type":"text","recognize_task_id":"t"},)"
      R"({"id":"added","content":"a","type":"text","add_type":1},)"
      R"({"id":"worded","content":"w","type":"text",)"
      R"("words":[{"text":"w","start_time":0,"end_time":1}]},)"
      R"({"id":"title","content":"T","type":"text","add_type":0,)"
      R"("words":{"text":[],"start_time":[],"end_time":[]}},)"
      R"({"id":"bare","content":"B"}]},)"
      R"("tracks":[{"type":"text","segments":[)"
      R"({"material_id":"recognised","target_timerange":{"start":0,"duration":1}},)"
      R"({"material_id":"imported","target_timerange":{"start":1,"duration":1}},)"
      R"({"material_id":"lyrics","target_timerange":{"start":2,"duration":1}},)"
      R"({"material_id":"task","target_timerange":{"start":3,"duration":1}},)"
      R"({"material_id":"added","target_timerange":{"start":4,"duration":1}},)"
      R"({"material_id":"worded","target_timerange":{"start":5,"duration":1}},)"
      R"({"material_id":"title","target_timerange":{"start":6,"duration":1}},)"
      R"({"material_id":"bare","target_timerange":{"start":7,"duration":1}}]}]})";
  const auto texts = [](const WordCaptions& got) {  // the one letter of each caption
    std::string shown;
    // A caption reads like "0-1 r", so the character after the first space is its text. The
    // letters differ, so the string shows which materials came through and in what order.
    for (const std::string& caption : got.captions) shown += caption[caption.find(' ') + 1];
    return shown;
  };
  EXPECT_EQ(texts(Collect(json)), "rilkawTB");
  EXPECT_EQ(texts(Collect(json, TextKinds::Captions)), "rilkaw");
  const WordCaptions text = Collect(json, TextKinds::Text);
  EXPECT_EQ(texts(text), "TB");
  EXPECT_EQ(text.count.leftOut, 0u) << "the other kind is not left out, only not wanted";
}

TimedWord Word(std::uint64_t start, std::uint64_t end, std::string_view text) {
  return {start, end, text};
}

// The non-const reference cannot bind to a temporary, so each test keeps its words in a named
// vector. The cue's other fields keep their defaults.
Cue Caption(std::uint64_t start, std::uint64_t end, std::uint32_t track, std::string_view text,
            std::vector<TimedWord>& words) {
  Cue cue;
  cue.start = start;
  cue.end = end;
  cue.track = track;
  cue.text = text;
  cue.words = words;
  return cue;
}

// Shows the words' times without their texts. A cue that has lost its timings shows no brackets,
// which is how the tests below see whether they survived a step.
Strings Shown(const std::vector<Cue>& cues) {
  Strings shown;
  for (const Cue& cue : cues) {
    std::string line =
        std::to_string(cue.start) + "-" + std::to_string(cue.end) + " " + std::string(cue.text);
    for (const TimedWord& word : cue.words) {
      line += " [" + std::to_string(word.start) + "-" + std::to_string(word.end) + "]";
    }
    shown.push_back(line);
  }
  return shown;
}

TEST(SplitIntoWords, ACuePerWordWithTheWordsOfNoLengthJoined) {
  // "you" has no length and joins "all"; "now", of no length at the end, joins the cue before.
  const std::string_view caption = "Hi, there you all now";
  // The slices start at bytes 0, 4, 10, 14 and 18 and cover the caption without a gap, so joined
  // words are still one stretch of it.
  std::vector<TimedWord> words = {
      Word(10, 20, caption.substr(0, 4)), Word(20, 35, caption.substr(4, 6)),
      Word(40, 40, caption.substr(10, 4)), Word(40, 50, caption.substr(14, 4)),
      Word(60, 60, caption.substr(18, 3))};
  // The word starts at 30 although its caption starts at 25. The cue made from it starts with the
  // word, and sorts between the cues at 20 and 40 of the other track.
  std::vector<TimedWord> other = {Word(30, 45, "中文")};
  const std::vector<Cue> cues =
      SplitIntoWords({Caption(10, 60, 1, caption, words), Caption(25, 45, 2, "中文", other)});
  // The last cue ends at 60, where "now" ends, and not at 50, where "all" does. The pause from 35
  // to 40 stays open, and the space after each word is gone.
  EXPECT_EQ(Shown(cues), (Strings{"10-20 Hi,", "20-35 there", "30-45 中文", "40-60 you all now"}));
  std::vector<TimedWord> none = {Word(5, 5, "a")};
  EXPECT_EQ(Shown(SplitIntoWords({Caption(5, 9, 1, "a", none)})), Strings{"5-9 a"})
      << "no word would show: the caption does";
}

TEST(CueSteps, ShiftAndSnapTheWordsWithTheirCue) {
  std::vector<TimedWord> words = {Word(1'000'000, 1'010'000, "a "),
                                  Word(1'030'000, 1'500'000, "b")};
  std::vector<Cue> cues = {Caption(1'000'000, 1'600'000, 1, "a b", words)};
  // Words hold times on the timeline, not relative to the cue, so they have to move by the same
  // 500000 microseconds.
  ASSERT_TRUE(ApplyOffset(cues, *ParseTimeOffset("-500ms"), 25));
  EXPECT_EQ(Shown(cues), Strings{"500000-1100000 a b [500000-510000] [530000-1000000]"});
  // A frame is 40000 microseconds. 500000 is 12.5 frames and goes up to 13, or 520000; 1100000 is
  // 27.5 and goes up to 28. The first word's end (12.75) and the second's start (13.25) both land
  // on 13, so the first word keeps no length but stays in the list.
  SnapToFrames(cues, 25);
  EXPECT_EQ(Shown(cues), Strings{"520000-1120000 a b [520000-520000] [520000-1000000]"});
  std::vector<TimedWord> next = {Word(1'000'000, 1'100'000, "c")};
  cues.push_back(Caption(1'000'000, 1'100'000, 1, "c", next));
  // The cue now ends at 1120000, past the next one's start at 1000000. A gap of one frame puts its
  // end at 1000000 - 40000 = 960000, and the last word is cut from 1000000 to the same time, or it
  // would outlast its cue.
  TrimGaps(cues, 1, 25);
  EXPECT_EQ(Shown(cues)[0], "520000-960000 a b [520000-520000] [520000-960000]");
}

// A caption that is joined with another or broken into lines loses its word times; one that passes
// unchanged keeps them. `withoutKaraoke` counts the captions that went in, not the cues that came
// out: the pair is one cue and adds 2.
TEST(CueSteps, PairingAndWrappingWriteTheCaptionWithoutKaraoke) {
  std::vector<TimedWord> first = {Word(0, 500, "one "), Word(500, 1000, "two")};
  std::vector<TimedWord> second = {Word(0, 1000, "一二")};
  std::vector<TimedWord> alone = {Word(2000, 2500, "three "), Word(2500, 3000, "four")};
  CueShaping shaping;
  shaping.words = WordTimings::Karaoke;
  shaping.pairTracks = true;
  ShapedCues shaped =
      ShapeCues({Caption(0, 1000, 1, "one two", first), Caption(0, 1000, 2, "一二", second),
                 Caption(2000, 3000, 1, "three four", alone)},
                shaping, {{1, 2}, {2, 1}}, 25);
  EXPECT_EQ(Shown(shaped.cues),
            (Strings{"0-1000 one two\n一二", "2000-3000 three four [2000-2500] [2500-3000]"}));
  EXPECT_EQ(shaped.withoutKaraoke, 2u);
  // With pairing off, only wrapping can cost a caption its words. "one two" has 7 characters
  // against a maximum of 6 and is broken, while 一二 fits. Its word still has the times 0 to 1000
  // from the pair above and comes out unchanged in a cue at 2000, so word times are not fitted to
  // the cue here.
  shaping.pairTracks = false;
  shaping.maxChars = 6;
  shaped =
      ShapeCues({Caption(0, 1000, 1, "one two", first), Caption(2000, 3000, 1, "一二", second)},
                shaping, {{1, 2}}, 25);
  EXPECT_EQ(Shown(shaped.cues), (Strings{"0-1000 one\ntwo", "2000-3000 一二 [0-1000]"}));
  EXPECT_EQ(shaped.withoutKaraoke, 1u);
}

class StringSink : public ByteSink {
 public:
  // Appends, since the output may arrive in several pieces.
  void Write(std::string_view bytes) override { bytes_.append(bytes); }
  std::string bytes_;
};

// The caption line of each format, written with karaoke.
std::string Karaoke(OutputFormat format, const Cue& caption) {
  // Stands outside the block so that it outlives the buffer and the writer that use it. Only the
  // writer's Write is called, so the expected strings hold one caption and no file header.
  StringSink sink;
  {
    BufferedOutput out(sink);
    const auto writer = MakeCaptionWriter(format, out);
    writer->Write(caption);
    // Bytes still held in the buffer would be missing from the result without this.
    out.Flush();
  }
  return sink.bytes_;
}

// Times are cut, not rounded: 1.509 s is 1.50 in hundredths, the same as 1.500 s. That gives {big}
// its \k0 and leaves "wide" without a tag in LRC, while WebVTT writes milliseconds and tags both.
// A word's own end is not used: "wide" ends at 2.000 s, but its \k100 lasts until the next word
// starts at 2.50.
TEST(KaraokeWriters, EachFormatTimesTheWordsInsideTheCaption) {
  // 1.000 s to 3.456 s; the first word at 1.234 s, a word of no length, a gap before the last.
  std::vector<TimedWord> words = {
      Word(1'234'000, 1'500'000, "Hello, "), Word(1'500'000, 1'500'000, "{big} "),
      Word(1'509'000, 2'000'000, "wide\n"), Word(2'500'000, 3'000'000, "<world>")};
  // The words joined together spell this text exactly, line break included. Braces would open a
  // tag in ASS, so their full-width forms are expected there. That literal is split before "big"
  // because the hex escape would otherwise take the b as another digit.
  Cue caption{1'000'000, 3'456'000, "Hello, {big} wide\n<world>", CaptionForm::Json, 1, "m"};
  caption.words = words;
  // ASS: \k in hundredths to the next word's start, the gap before the first word on its own;
  // 23 + 27 + 0 + 100 + 95 = 245, the cue's 1.00 to 3.45.
  EXPECT_EQ(Karaoke(OutputFormat::Ass, caption),
            "Dialogue: 0,0:00:01.00,0:00:03.45,Look1,,0,0,0,,"
            "{\\k23}{\\k27}Hello, {\\k0}\xEF\xBD\x9B"
            "big\xEF\xBD\x9D {\\k100}wide\\N{\\k95}<world>\r\n");
  // WebVTT: a tag before each word after the first.
  EXPECT_EQ(Karaoke(OutputFormat::Vtt, caption),
            "00:00:01.000 --> 00:00:03.456\r\nHello, <00:00:01.500>{big} <00:00:01.509>wide\r\n"
            "<00:00:02.500>&lt;world&gt;\r\n\r\n");
  // LRC: every word tagged, the first too, but for one in the same hundredth as the one before.
  EXPECT_EQ(Karaoke(OutputFormat::Lrc, caption),
            "[00:01.00]<00:01.23>Hello, <00:01.50>{big} wide <00:02.50><world>\r\n");
  // Formats without karaoke write the caption as always.
  EXPECT_EQ(Karaoke(OutputFormat::Srt, caption),
            "1\r\n00:00:01,000 --> 00:00:03,456\r\nHello, {big} wide\r\n<world>\r\n\r\n");
}

TEST(KaraokeWriters, VttTimestampsStayInsideTheCue) {
  // Times have to be compared as they are written. In microseconds b starts 400 after the cue does
  // and c starts 500 before its end, yet in milliseconds both fall on the cue's own limits.
  std::vector<TimedWord> words = {Word(1'000'000, 1'000'000, "a"), Word(1'000'400, 2'000'000, "b"),
                                  Word(2'000'000, 2'000'000, "c")};
  Cue caption{1'000'000, 2'000'500, "abc", CaptionForm::Json, 1, "m"};
  caption.words = words;
  // b starts in the millisecond the cue starts in, c in the one it ends in: neither is tagged.
  EXPECT_EQ(Karaoke(OutputFormat::Vtt, caption), "00:00:01.000 --> 00:00:02.000\r\nabc\r\n\r\n");
}

}  // namespace
}  // namespace tekora
