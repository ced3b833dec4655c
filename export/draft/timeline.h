// The captions of a draft in the order the video shows them: the segments of its text tracks,
// each naming a text material, merged by start time, with those of the compound clips' nested
// drafts placed where the clips show them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "export/draft/caption_look.h"
#include "export/draft/caption_rules.h"
#include "export/base/chunked_list.h"
#include "export/draft/draft_json.h"
#include "export/draft/script_conversion.h"
#include "export/texts/messages.h"
#include "export/draft/word_timings.h"

namespace tekora {

// One word of a caption with a time of its own (karaoke). The words' texts, one after another,
// make the caption's text: a word's text runs to the next word's start, so that the spaces and
// punctuation after it ride along, and the first word's starts with the caption.
struct TimedWord {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::string_view text;
};

// One caption as the writers get it.
// A caption with its times: as the timeline gives it, as the subtitle steps change it (a part of
// it, a paired cue's lines, words moved with it) and as a format's writer writes it. Its views
// are valid while what they view is: the timeline's during its call, the steps' while their
// texts are.
struct Cue {
  std::uint64_t start = 0;  // microseconds from the start of the video
  std::uint64_t end = 0;    // start + duration
  // The caption's lines joined by "\n", none of them blank.
  std::string_view text;
  CaptionForm form = CaptionForm::None;
  // The text track's number, as --tracks counts them: the draft's own text tracks from 1 in its
  // order, then those of its compound clips' nested drafts in the order the timeline meets them.
  std::uint32_t track = 0;
  std::string_view materialId;
  // Only when the timeline keeps looks: the index of the material's look in DraftLooks, and the
  // segment's place when the draft gives one.
  std::uint32_t look = 0;
  std::optional<ScreenPoint> position = std::nullopt;
  // Only when the timeline keeps words: the caption's words, when they spell its text; the steps
  // move them with the cue.
  std::span<TimedWord> words = {};
  // A stacked cue's lines in groups: after pairing, the lines of each track it stacks, in order;
  // once shaped with --max-lines, the lines of each cue it is split into (none when it fits).
  // Empty for a cue of one track.
  std::span<const std::uint32_t> groups = {};
};

// Which of the editor's two kinds of text a run keeps: its caption track (字幕: speech
// recognised, imported subtitles, lyrics) or text added with the text tool (文本).
enum class TextKinds { All, Captions, Text };

struct TimelineCount {
  std::size_t captions = 0;  // given to the callback
  // Segments whose material is missing, whose time range is unusable, or that end within the
  // time unit they start in.
  std::size_t leftOut = 0;
  std::size_t blank = 0;  // segments whose caption is empty or only white space
  // With words kept: captions whose words no longer spell their text (edited after recognition),
  // and captions whose words cannot be used (arrays of unequal length, times that are not
  // numbers or out of order). Both are given whole, without words.
  std::size_t staleWords = 0;
  std::size_t unusableWords = 0;
};

// A compound clip's nested draft that the draft names by a file (draft_file_path) instead of
// holding it, as read for the timeline.
struct NestedFile {
  enum class Outcome { Read, Missing, Outside, NotDraft };
  Outcome outcome = Outcome::Missing;
  DraftNumber draft = 0;  // Read: its number (a file read before keeps the number it was given)
  std::string path;       // the file, as the draft's path names it on this system
};

class TimelineCollector;

// Reads those files for the timeline: a front end's export run gives it the project folder.
class NestedDraftFiles {
 public:
  virtual ~NestedDraftFiles() = default;
  virtual NestedFile Read(std::string_view filePath, TimelineCollector& timeline) = 0;
};

using CueSink = std::function<void(const Cue&)>;

// Gathers, while the reader walks the draft, what the timeline needs: the caption of each text
// material that has an id and a content, read by `rule` right away while its content is fresh
// in the cache, and the segments of the text tracks.
class TimelineCollector : public DraftVisitor {
 public:
  explicit TimelineCollector(CaptionRule rule);

  ~TimelineCollector() override;

  void Restart() override;
  void Text(const TextMaterial& text) override;
  void Segment(const TextSegment& segment) override;
  void SegmentsLeftOut(std::size_t count) override { leftOut_ += count; }
  void FrameRate(std::string_view number) override;
  bool WantsLooks() const override { return keepLooks_; }
  void Canvas(double width, double height) override;
  bool WantsKinds() const override { return kinds_ != TextKinds::All; }
  bool WantsWords() const override { return keepWords_; }
  bool WantsCompounds() const override { return true; }
  DraftNumber NestedDraft(DraftNumber parent) override;
  void DraftDuration(DraftNumber draft, std::uint64_t duration) override;
  void Compound(const CompoundEntry& entry) override;
  void CompoundVideo(DraftNumber draft, std::string_view id) override;
  void Clip(const ClipSegment& segment) override;

  // Whether the next walks read the materials' looks, the segments' places and the canvas.
  void KeepLooks(bool keep) { keepLooks_ = keep; }
  // The canvas and the distinct looks of the materials (with keepLooks).
  const DraftLooks& Looks() const { return looks_; }
  // Which kind of text the next walks keep (TextKinds::All reads no kinds).
  void KeepKinds(TextKinds kinds) { kinds_ = kinds; }
  // Whether the next walks read the captions' words, which ForEachCaption then gives.
  void KeepWords(bool keep);
  // The conversion the next walks give every caption as it is read (none: the text as written),
  // so that every later step sees the converted text; the caller keeps the converter.
  void ConvertScript(const ScriptConverter* converter) { converter_ = converter; }

  // Once the draft is read: places the compound clips' nested drafts on its timeline, reading
  // those that the draft names by a file through `files` (none: they are left out). Their text
  // tracks are numbered after the draft's own, in the order the timeline meets them, and their
  // captions are mapped to the draft's time, cut to the part of the nested draft each clip
  // shows. Clips left out are told in `notes`. Returns why the draft cannot be exported at all,
  // if it cannot: a clip that holds itself, nesting deeper than kDeepestNestedDraft, or more
  // than `mostCaptions` captions placed by clips.
  std::optional<Note> PlaceCompoundClips(NestedDraftFiles* files, std::vector<Note>& notes,
                                         std::size_t mostCaptions);

  // Calls `onCaption` for each segment that shows a caption, by start time; equal starts keep
  // track order, then segment order. A segment whose material is missing is left out, and so is
  // a caption that is empty or only white space; when several materials share an id, the first
  // with a content counts. With a `timeUnit` (in microseconds), a caption whose start and end
  // are equal once cut to it is left out too.
  TimelineCount ForEachCaption(const CueSink& onCaption, std::uint64_t timeUnit = 0) const;

  // The segments placed on text tracks, the compound clips' too: at least as many as the
  // captions ForEachCaption gives.
  std::size_t PlacedSegments() const { return segments_.size() + mapped_.size(); }
  // The segments that compound clips place, once placed.
  std::size_t PlacedFromCompoundClips() const { return mapped_.size(); }
  // How many text tracks place a segment: the draft's own and, once placed, its compound clips'.
  std::uint32_t TextTrackCount() const { return mainTracks_ + nestedTracks_; }
  // The draft's frame rate, when its `fps` is a usable one (1 to 1000).
  std::optional<double> Fps() const { return fps_; }
  // The draft's `fps` as written when it is there but not usable ("not a number" for a value
  // of another kind).
  const std::optional<std::string>& UnusableFps() const { return unusableFps_; }
  // The draft's canvas as written when it is there but not usable for ASS: a side that does not
  // round to 1 to kLargestCanvas pixels (the looks keep the default canvas instead).
  const std::optional<CanvasSize>& UnusableCanvas() const { return unusableCanvas_; }
  // The draft's own `duration`, the length of its timeline (0 when it gives none).
  std::uint64_t Duration() const { return duration_; }

 private:
  // Texts are kept in arenas_ (ids and captions, copied while they are fresh in the cache), so
  // that matching segments to materials afterwards never goes back to the draft.
  // Drafts are under 2 GiB, and so is what is kept of them: 32-bit offsets keep the records
  // small, which matters for drafts of millions of tiny texts.
  struct Piece {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
  };
  struct Material {
    std::size_t idHash;
    Piece id;
    Piece caption;
    std::uint32_t order;  // among the materials kept: the first of an id counts
    CaptionForm form;
    bool isCaption;  // of the caption track, with kinds read
    std::uint32_t look;
    DraftNumber draft;
  };
  struct Placed {
    std::size_t idHash;
    Piece id;
    std::uint64_t start;
    std::uint64_t duration;
    // The draft's own segments: the text track's number. A nested draft's: the track's place
    // among that draft's text tracks, from 1.
    std::uint32_t track;
    DraftNumber draft;
    std::optional<ScreenPoint> position;
  };
  struct Compounds;  // the compound clips, as read and as placed (timeline_compounds.cpp)

  Piece Keep(std::string_view text);
  std::string_view Text(Piece piece) const {
    return std::string_view(arena_).substr(piece.offset, piece.length);
  }
  std::size_t IdHash(std::string_view id, DraftNumber draft) const;
  void KeepNestedSegment(const TextSegment& segment, std::optional<ScreenPoint> position);
  static constexpr std::uint32_t kNoClip = UINT32_MAX;  // a segment of the draft's own

  CaptionReader reader_;
  std::string lines_;  // CaptionLines' room
  const ScriptConverter* converter_ = nullptr;
  std::string converted_;  // a caption's converted text, before it is kept
  std::string arena_;      // the texts of materials_ and segments_, one after another
  ChunkedList<Material> materials_;
  ChunkedList<Placed> segments_;  // the draft's own
  std::size_t leftOut_ = 0;
  std::uint32_t mainTracks_ = 0;     // the draft's own text tracks that place a segment
  std::uint32_t lastMainTrack_ = 0;  // the index in `tracks` of the last of them
  std::uint32_t nestedTracks_ = 0;   // numbered by PlaceCompoundClips
  std::optional<double> fps_;
  std::optional<std::string> unusableFps_;
  std::optional<CanvasSize> unusableCanvas_;
  std::uint64_t duration_ = 0;
  bool keepLooks_ = false;
  DraftLooks looks_;
  std::map<CaptionLook, std::uint32_t> lookIndex_;
  std::uint32_t LookIndex(CaptionLook look);
  void ForgetLooks();

  TextKinds kinds_ = TextKinds::All;
  bool keepWords_ = false;
  std::unique_ptr<WordAligner> aligner_;  // with keepWords
  std::vector<AlignedWord> aligned_;      // the aligner's room
  // By a material's order: where its words are in words_, and whether they can be used.
  struct MaterialWords {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    WordsState state = WordsState::None;
  };
  std::vector<MaterialWords> materialWords_;
  std::vector<AlignedWord> words_;

  std::unique_ptr<Compounds> compounds_;  // once the draft holds any
  Compounds& CompoundData();
  // Placed by PlaceCompoundClips, in the order ForEachCaption gives them.
  struct Mapped {
    std::uint64_t start;
    std::uint64_t end;
    std::uint32_t track;
    std::uint32_t node;  // the clip that places it, in Compounds' nodes
    const Placed* segment;
  };
  std::vector<Mapped> mapped_;
  std::size_t mappedLeftOut_ = 0;  // mapped to a time beyond kLatestTime
  void WordsOf(const Material& material, const Placed& segment, std::uint32_t node,
               std::uint64_t start, std::uint64_t end, std::vector<TimedWord>& words) const;
};

// The most captions a draft's compound clips may place, for a draft of `draftBytes`: clips that
// place clips that place clips could otherwise ask for more than any memory holds.
inline std::size_t MostPlacedCaptions(std::size_t draftBytes) {
  return (std::size_t{1} << 22) + draftBytes / 4;
}

// The caption's lines (split at CR LF, CR or LF) without the blank ones, joined by "\n"; empty
// when every line is blank. A view of `text` when nothing had to change, else of `buffer`.
std::string_view CaptionLines(std::string_view text, std::string& buffer);

}  // namespace tekora
