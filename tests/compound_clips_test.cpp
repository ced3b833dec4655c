// Compound clips (复合片段): nested drafts placed on the timeline, read from the draft the way the
// export reads it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "export/draft/compound_files.h"
#include "export/draft/draft_json.h"
#include "export/draft/timeline.h"

namespace tekora {
namespace {

// Drafts in the editor's shape, small.
std::string Text(const std::string& id, const std::string& caption) {
  // The helpers paste their arguments in unescaped, so ids and captions must hold no quote or
  // backslash.
  return R"({"id":")" + id + R"(","content":")" + caption + R"("})";
}

std::string Range(std::uint64_t start, std::uint64_t duration) {
  return R"({"start":)" + std::to_string(start) + R"(,"duration":)" + std::to_string(duration) +
         "}";
}

std::string Segment(const std::string& material, std::uint64_t start, std::uint64_t duration) {
  return R"({"material_id":")" + material + R"(","target_timerange":)" + Range(start, duration) +
         "}";
}

std::string TextTrack(const std::vector<std::string>& segments) {
  std::string track = R"({"type":"text","segments":[)";
  for (std::size_t i = 0; i < segments.size(); ++i) track += (i ? "," : "") + segments[i];
  return track + "]}";
}

// A segment of a video track placing a compound clip: by extra_material_refs (naming the drafts
// entry's id) unless `byMaterial`, which names its combination_id as the material instead.
using SourceRange = std::optional<std::pair<std::uint64_t, std::uint64_t>>;

// By default places entry E1 at 0 and plays its first 10 s at normal speed, so a test sets only
// what it is about.
struct Placing {
  explicit Placing(std::string entryId = "E1", std::uint64_t at = 0,
                   std::uint64_t length = 10'000'000,
                   SourceRange from = std::pair<std::uint64_t, std::uint64_t>{0, 10'000'000},
                   std::string rate = "1.0")
      : entry(std::move(entryId)),
        start(at),
        duration(length),
        source(from),
        speed(std::move(rate)) {}

  std::string entry;
  std::uint64_t start;
  // Length on the timeline, while `source` counts in the nested draft's own time: at speed 2 a
  // clip of 5 s takes up 10 s of it.
  std::uint64_t duration;
  SourceRange source;
  // Kept as JSON text, so that a case can write 3, 1.0 or a quoted word that is no number.
  std::string speed;
  bool byMaterial = false;
};

// A source range of `start` and `duration`.
SourceRange From(std::uint64_t start, std::uint64_t duration) { return std::pair{start, duration}; }

// Only one link is filled at a time. By id, the entry stands in extra_material_refs beside
// material video-1; by material, material_id is "C-" plus the entry and the refs do not name it.
// Neither link can then be found through the other.
std::string VideoTrack(const std::vector<Placing>& clips) {
  std::string track = R"({"type":"video","segments":[)";
  for (std::size_t i = 0; i < clips.size(); ++i) {
    const Placing& clip = clips[i];
    track += i ? "," : "";
    track += R"({"material_id":")" + (clip.byMaterial ? "C-" + clip.entry : "video-1") + R"(",)";
    track += R"("extra_material_refs":["speed-1",")" +
             (clip.byMaterial ? std::string("canvas-1") : clip.entry) + R"("],)";
    if (clip.source) {
      track += R"("source_timerange":)" + Range(clip.source->first, clip.source->second) + ",";
    }
    track += R"("speed":)" + clip.speed + R"(,"target_timerange":)" +
             Range(clip.start, clip.duration) + "}";
  }
  return track + "]}";
}

struct Draft {
  Draft(std::vector<std::string> textMaterials, std::vector<std::string> draftTracks,
        std::vector<std::string> draftsEntries = {}, std::string length = "10000000",
        std::string videoMaterials = "")
      : texts(std::move(textMaterials)),
        tracks(std::move(draftTracks)),
        entries(std::move(draftsEntries)),
        duration(std::move(length)),
        videos(std::move(videoMaterials)) {}

  std::vector<std::string> texts;
  std::vector<std::string> tracks;
  std::vector<std::string> entries;  // of materials.drafts
  std::string duration;
  std::string videos;  // materials.videos' elements
};

std::string Json(const Draft& draft) {
  const auto joined = [](const std::vector<std::string>& parts) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) text += (i ? "," : "") + parts[i];
    return text;
  };
  return R"({"duration":)" + draft.duration + R"(,"materials":{"drafts":[)" +
         joined(draft.entries) + R"(],"texts":[)" + joined(draft.texts) + R"(],"videos":[)" +
         draft.videos + R"(]},"tracks":[)" + joined(draft.tracks) + "]}";
}

// Both names a clip can use are set: `id` for extra_material_refs, and combination_id with the
// same "C-" prefix that VideoTrack writes. `nested` goes in without quotes, as an object.
std::string Entry(const std::string& id, const std::string& nested) {
  return R"({"combination_id":"C-)" + id + R"(","draft":)" + nested + R"(,"id":")" + id +
         R"(","type":"combination"})";
}

// A nested draft of one text track: "inner" from 1 s to 3 s, "late" from 6 s to 7 s.
std::string Inner() {
  // The draft's own length stays at 10 s, so a source range of 0 to 10 s is the most a clip can
  // show of it.
  return Json(
      {{Text("t1", "inner"), Text("t2", "late")},
       {TextTrack({Segment("t1", 1'000'000, 2'000'000), Segment("t2", 6'000'000, 1'000'000)})}});
}

struct Placed {
  std::vector<std::string> captions;  // "start-end track text"
  std::vector<std::string> notes;
  std::optional<std::string> refusal;
  std::uint32_t tracks = 0;
  TimelineCount count;
};

// Parses the draft, places its clips, then copies out notes and captions as text. They are copies
// because the buffer and the collector end with this call.
Placed Place(const std::string& json) {
  // The zero bytes after the text give the parser its padding; Parse is told the length without
  // them.
  std::string text = json + std::string(kJsonPadding, '\0');
  DraftJson reader;
  TimelineCollector timeline(CaptionRule::Auto);
  // An EXPECT, since ASSERT needs a function returning void. Drafts with no text of their own must
  // come out as Texts too.
  EXPECT_EQ(reader.Parse(text.data(), json.size(), timeline), DraftShape::Texts) << json;
  Placed placed;
  std::vector<Note> notes;
  // 100 000 is the number of captions the clips may place before the whole export is refused.
  if (std::optional<Note> refusal = timeline.PlaceCompoundClips(nullptr, notes, 100'000)) {
    placed.refusal = refusal->In(Language::English);
  }
  for (const Note& note : notes) placed.notes.push_back(note.In(Language::English));
  placed.tracks = timeline.TextTrackCount();
  placed.count = timeline.ForEachCaption([&](const Cue& c) {
    placed.captions.push_back(std::to_string(c.start) + "-" + std::to_string(c.end) + " " +
                              std::to_string(c.track) + " " + std::string(c.text));
  });
  return placed;
}

using Captions = std::vector<std::string>;

// "inner" runs from 1 s to 3 s in its own draft and the clip starts at 20 s, so it must show from
// 21 s to 23 s whichever link names the draft.
TEST(CompoundClips, EitherLinkPlacesTheNestedDraftsCaptions) {
  for (const bool byMaterial : {false, true}) {
    Placing clip;
    clip.start = 20'000'000;
    clip.byMaterial = byMaterial;
    const Placed placed = Place(Json({{}, {VideoTrack({clip})}, {Entry("E1", Inner())}}));
    EXPECT_EQ(placed.captions, (Captions{"21000000-23000000 1 inner", "26000000-27000000 1 late"}))
        << byMaterial;
    EXPECT_EQ(placed.notes, Captions{});
    EXPECT_EQ(placed.tracks, 1u);
  }
}

// A nested time t lands at clip start + (t - source start) / speed, after captions are cut to the
// source range. A caption wholly outside that range disappears without a note.
TEST(CompoundClips, MapsCutsAndRoundsTheNestedTimes) {
  // Trimmed at the start, the source begins at 2 s, so 1 s to 3 s becomes 0 to 1 s and 6 s to 7 s
  // becomes 4 s to 5 s. Without a source range, 3 s at speed 2 take in the nested draft's first 6
  // s, so "late", which starts at 6 s, is not shown.
  const struct {
    const char* name;
    Placing clip;
    Captions captions;
  } cases[] = {
      {"trimmed at the start: cut at the edge, the caption before it left out",
       Placing("E1", 0, 5'500'000, From(2'000'000, 5'500'000)),
       {"0-1000000 1 inner", "4000000-5000000 1 late"}},
      {"trimmed at the end",
       Placing("E1", 0, 6'500'000, From(0, 6'500'000)),
       {"1000000-3000000 1 inner", "6000000-6500000 1 late"}},
      {"shifted",
       Placing("E1", 30'000'000, 10'000'000, From(0, 10'000'000)),
       {"31000000-33000000 1 inner", "36000000-37000000 1 late"}},
      {"twice as fast",
       Placing("E1", 0, 5'000'000, From(0, 10'000'000), "2.0"),
       {"500000-1500000 1 inner", "3000000-3500000 1 late"}},
      // 1 000 000 / 3 = 333 333.33, 3 000 000 / 3 = 1 000 000, 6 000 001 / 3 = 2 000 000.33
      {"three times as fast, rounded to the microsecond",
       Placing("E1", 0, 3'000'000, From(0, 9'000'000), "3"),
       {"333333-1000000 1 inner", "2000000-2333333 1 late"}},
      // (1 000 000 - 999 999) / 2 = 0.5 and 2 000 001 / 2 = 1 000 000.5: halves away from zero
      {"halves away from zero",
       Placing("E1", 0, 5'000'000, From(999'999, 4'000'000), "2"),
       {"1-1000001 1 inner"}},
      {"slowed down",
       Placing("E1", 0, 20'000'000, From(0, 10'000'000), "0.5"),
       {"2000000-6000000 1 inner", "12000000-14000000 1 late"}},
      {"no source range: from the start, at the clip's speed",
       Placing("E1", 1'000'000, 3'000'000, std::nullopt, "2"),
       {"1500000-2500000 1 inner"}},
  };
  for (const auto& c : cases) {
    const Placed placed = Place(Json({{}, {VideoTrack({c.clip})}, {Entry("E1", Inner())}}));
    EXPECT_EQ(placed.captions, c.captions) << c.name;
    EXPECT_EQ(placed.notes, Captions{}) << c.name;
  }
}

TEST(CompoundClips, NestedDeeperEachClipMapsItsOwnPart) {
  // The middle draft places the inner one at 10 s from its 5 s; the main draft places the middle
  // one at 100 s from its 9 s, up to its 12 s.
  Placing inner;
  inner.start = 10'000'000;
  // Shows 5 s to 10 s of the deepest draft, so "deep" (6 s to 11 s) is cut at 10 s, which is 15 s
  // in the middle draft.
  inner.source = From(5'000'000, 5'000'000);
  const std::string middle =
      Json({{Text("m", "middle")},
            {TextTrack({Segment("m", 9'500'000, 1'000'000)}), VideoTrack({inner})},
            {Entry("E1",
                   Json({{Text("t", "deep")}, {TextTrack({Segment("t", 6'000'000, 5'000'000)})}}))},
            "20000000"});
  Placing outer;
  outer.entry = "M";
  outer.start = 100'000'000;
  outer.duration = 3'000'000;
  // Shows 9 s to 12 s of the middle draft, so "middle" (9.5 s to 10.5 s) moves to 100.5 s and ends
  // at 101.5 s.
  outer.source = From(9'000'000, 3'000'000);
  const Placed placed =
      Place(Json({{Text("own", "own")},
                  {TextTrack({Segment("own", 0, 1'000'000)}), VideoTrack({outer})},
                  {Entry("M", middle)}}));
  // "deep" shows in the middle draft from 11 s (cut at 15 s, its clip's end), so in the main
  // draft from 102 s to 103 s, where the outer clip ends.
  EXPECT_EQ(placed.captions, (Captions{"0-1000000 1 own", "100500000-101500000 2 middle",
                                       "102000000-103000000 3 deep"}));
  EXPECT_EQ(placed.tracks, 3u);
}

// The main draft's own text track is number 1 although a video track stands before it in the JSON.
// Nested tracks follow by the start of their clip, not by the order of tracks or entries: B at 10
// s gets 2, A at 50 s gets 3 and 4.
TEST(CompoundClips, NestedTracksAreNumberedInTheOrderTheTimelineMeetsThem) {
  // B is placed before A on the timeline, A twice: A's tracks keep the numbers they got first.
  const std::string a =
      Json({{Text("a1", "a one"), Text("a2", "a two")},
            {TextTrack({Segment("a1", 0, 1'000'000)}), TextTrack({Segment("a2", 0, 1'000'000)})}});
  const std::string b = Json({{Text("b", "b")}, {TextTrack({Segment("b", 0, 1'000'000)})}});
  const Placing first("A", 50'000'000), again("A", 70'000'000), early("B", 10'000'000);
  const Placed placed = Place(
      Json({{Text("own", "own")},
            {VideoTrack({first, again}), TextTrack({Segment("own", 0, 1)}), VideoTrack({early})},
            {Entry("A", a), Entry("B", b)}}));
  EXPECT_EQ(placed.captions, (Captions{"0-1 1 own", "10000000-11000000 2 b",
                                       "50000000-51000000 3 a one", "50000000-51000000 4 a two",
                                       "70000000-71000000 3 a one", "70000000-71000000 4 a two"}));
  EXPECT_EQ(placed.tracks, 4u);
}

// A level is one clip to go through before reaching Inner's captions. 32 must still work and 33
// must not, which pins the limit from both sides.
TEST(CompoundClips, NestingDeeperThanThirtyTwoLevelsIsRefused) {
  for (const int levels : {32, 33}) {
    std::string nested = Inner();
    for (int level = levels; level > 0; --level) {
      // Placing() shows the first 10 s at 0 and normal speed, so wrapping changes no time and only
      // the depth grows.
      nested = Json({{}, {VideoTrack({Placing()})}, {Entry("E1", nested)}});
    }
    const Placed placed = Place(nested);
    if (levels == 32) {
      EXPECT_EQ(placed.refusal, std::nullopt);
      EXPECT_EQ(placed.captions.size(), 2u);
    } else {
      EXPECT_EQ(placed.refusal,
                "compound clips are nested more than 32 levels deep; the draft cannot be exported");
      EXPECT_EQ(placed.captions, Captions{});
    }
  }
}

// A clip that cannot be played costs only its own captions: the export goes on and a note says
// why. Two segments naming a missing compound are counted in one note, and two placings at speed
// -1.5 give a single note as well.
TEST(CompoundClips, ClipsThatCannotBePlayedAreLeftOutWithANote) {
  // The material the segments name. With it a missing compound is worth a note; the test of
  // ordinary video segments places the same segment without this material and expects none.
  const std::string video = R"({"extra_type_option":2,"id":"video-1"})";
  const Placing bad;
  // A speed that is not a number is written as ? in the note, and a source start of -1 makes the
  // range unusable. The last case differs from the others: its source asks for 20 s of a 10 s
  // draft, so the captions appear and the note comes as well.
  const struct {
    const char* name;
    Draft draft;
    Captions captions;
    Captions notes;
  } cases[] = {
      {"a segment naming a compound the draft does not hold",
       {{}, {VideoTrack({bad, bad})}, {}, "10000000", video},
       {},
       {"2 segment(s) place a compound clip that the draft does not hold; their captions are "
        "left out"}},
      {"speed 0",
       {{}, {VideoTrack({Placing("E1", 0, 1, From(0, 1), "0")})}, {Entry("E1", Inner())}},
       {},
       {"compound clip \"E1\" is placed at speed 0, which cannot be played; its captions are left "
        "out"}},
      {"a negative speed, twice: one note",
       {{},
        {VideoTrack(
            {Placing("E1", 0, 1, From(0, 1), "-1.5"), Placing("E1", 9, 1, From(0, 1), "-1.5")})},
        {Entry("E1", Inner())}},
       {},
       {"compound clip \"E1\" is placed at speed -1.5, which cannot be played; its captions are "
        "left out"}},
      {"a speed that is not a number",
       {{}, {VideoTrack({Placing("E1", 0, 1, From(0, 1), "\"fast\"")})}, {Entry("E1", Inner())}},
       {},
       {"compound clip \"E1\" is placed at speed ?, which cannot be played; its captions are left "
        "out"}},
      {"a source range that is not whole",
       {{},
        {R"({"type":"video","segments":[{"extra_material_refs":["E1"],"source_timerange":)"
         R"({"start":-1,"duration":5},"target_timerange":{"start":0,"duration":5}}]})"},
        {Entry("E1", Inner())}},
       {},
       {"compound clip \"E1\" is placed without a usable time range; its captions are left out"}},
      {"a draft that is not an object",
       {{}, {VideoTrack({Placing()})}, {R"({"draft":"nested","id":"E1","type":"combination"})"}},
       {},
       {"compound clip \"E1\": its \"draft\" is not an object and it names no file; its captions "
        "are left out"}},
      {"no draft at all",
       {{}, {VideoTrack({Placing()})}, {R"({"draft":null,"id":"E1","type":"combination"})"}},
       {},
       {"compound clip \"E1\" holds no nested draft (no \"draft\" object, no draft_file_path); "
        "its captions are left out"}},
      {"a source range beyond the nested draft: what it holds is shown",
       {{},
        {VideoTrack({Placing("E1", 0, 20'000'000, From(0, 20'000'000))})},
        {Entry("E1", Inner())}},
       {"1000000-3000000 1 inner", "6000000-7000000 1 late"},
       {"compound clip \"E1\" is set to show more than its nested draft holds; only what it holds "
        "is shown"}},
  };
  for (const auto& c : cases) {
    const Placed placed = Place(Json(c.draft));
    EXPECT_EQ(placed.captions, c.captions) << c.name;
    EXPECT_EQ(placed.notes, c.notes) << c.name;
    EXPECT_EQ(placed.refusal, std::nullopt) << c.name;
  }
}

TEST(CompoundClips, OrdinaryVideoSegmentsAndOtherDraftsEntriesPlaceNothing) {
  // Holds a complete nested draft under the id the clip names; only its type is not "combination",
  // and that keeps it from being placed.
  const std::string other = R"({"draft":)" + Inner() + R"(,"id":"E1","type":"text_template"})";
  const Placed placed = Place(Json({{Text("own", "own")},
                                    {TextTrack({Segment("own", 0, 1)}), VideoTrack({Placing()})},
                                    {other}}));
  EXPECT_EQ(placed.captions, Captions{"0-1 1 own"});
  EXPECT_EQ(placed.notes, Captions{});
  EXPECT_EQ(placed.tracks, 1u);
}

// Both drafts call their text x. A lookup shared between drafts would show one caption twice, so
// each segment must find the text of its own draft.
TEST(CompoundClips, TheSameIdInTwoDraftsNamesTwoMaterials) {
  const std::string nested =
      Json({{Text("x", "nested x")}, {TextTrack({Segment("x", 0, 1'000'000)})}});
  const Placed placed =
      Place(Json({{Text("x", "own x")},
                  {TextTrack({Segment("x", 5'000'000, 1'000'000)}), VideoTrack({Placing()})},
                  {Entry("E1", nested)}}));
  EXPECT_EQ(placed.captions, (Captions{"0-1000000 2 nested x", "5000000-6000000 1 own x"}));
}

// Twenty levels stay under the depth limit of 32, so the refusal has to come from the caption
// limit that Place passes.
TEST(CompoundClips, TooManyPlacedCaptionsAreRefusedNotCounted) {
  // Each level places the one inside it twice: 2^20 placings of the innermost draft.
  std::string nested = Inner();
  for (int level = 0; level < 20; ++level) {
    // Each level holds the one below once and points at it twice, so the JSON grows by a fixed
    // amount per level while the placings double.
    nested = Json({{},
                   {VideoTrack({Placing(), Placing("E1", 10'000'000)})},
                   {Entry("E1", nested)},
                   "20000000"});
  }
  const Placed placed = Place(nested);
  EXPECT_EQ(placed.refusal,
            "the compound clips would place more than 100000 captions; the draft cannot be "
            "exported");
  EXPECT_EQ(placed.captions, Captions{});
}

// The paths to resolve stay as written, with either separator, while the project folder and the
// expected results pass through `here`. The text inside the placeholder does not matter: a long
// and a short one give the same folder.
TEST(NestedDraftPath, ThePlaceholderAndRelativePathsStandForTheProjectFolder) {
  // Written with "/", as this system separates them.
  const auto here = [](std::string path) {
    for (char& c : path) {
      if (c == '/') c = platform::PathSeparator();
    }
    return path;
  };
  // A path that starts with / or with a drive letter keeps its root instead of going under P/proj,
  // though a backslash in it still becomes the system's separator.
  const struct {
    std::string path;
    std::string file;
  } cases[] = {
      {"##_draftpath_placeholder_0E4C1A2B-1234-4ABC-9DEF-001122334455_##/subdraft/B8C8/d.json",
       "P/proj/subdraft/B8C8/d.json"},
      {"##_draftpath_placeholder_0E4C1A2B_##\\subdraft\\B8C8\\d.json",
       "P/proj/subdraft/B8C8/d.json"},
      {"subdraft/B8C8/d.json", "P/proj/subdraft/B8C8/d.json"},
      {"/elsewhere/d.json", "/elsewhere/d.json"},
      {"I:/JianyingPro Drafts/x\\d.json", "I:/JianyingPro Drafts/x/d.json"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NestedDraftPath(c.path, here("P/proj")), here(c.file)) << c.path;
  }
}

}  // namespace
}  // namespace tekora
