// Reads the editor's draft as JSON: the text materials (materials -> texts, with their id and
// content) and the segments of the text tracks (tracks -> segments), in one pass that checks
// every value; for a visitor that wants them, the compound clips too (materials -> drafts, each
// holding a whole draft of its own, and the segments that place them). What it finds is told to
// a visitor, so that nothing per element is kept that the caller does not need.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tekora {

// Bytes that must be readable (and writable) after the text given to DraftJson::Parse.
inline constexpr std::size_t kJsonPadding = 64;

enum class DraftShape {
  NotJson,    // not exactly one JSON value
  NotObject,  // one JSON value, but not an object
  NoTexts,    // an object without an object `materials` holding an array `texts`
  Texts,      // an object with materials.texts
};

// How a text material looks, as the draft writes it (JianYing 3.x and later, CapCut: members of
// the material). A member that is missing or of another type stays empty.
struct TextLookFields {
  std::string_view fontName, fontPath;
  std::optional<double> fontSize;
  std::string_view textColor, borderColor, shadowColor;       // "#RRGGBB"
  std::optional<double> textAlpha, borderAlpha, shadowAlpha;  // 0 (clear) to 1 (opaque)
  std::optional<double> borderWidth, shadowDistance;
  std::optional<double> boldWidth, italicDegree;
  std::optional<double> alignment;  // 0 left, 1 centre, 2 right
  std::optional<bool> underline, hasShadow;
};

// Which draft of the document something belongs to: 0 is the draft itself, every other number
// a compound clip's nested draft, numbered by the visitor (DraftVisitor::NestedDraft).
using DraftNumber = std::uint32_t;

// What tells the editor's caption track (speech recognised, imported subtitles, lyrics) from text
// added with the text tool: members of the material, empty when missing or of another type.
struct TextKindFields {
  std::string_view type;  // "subtitle", "lyrics", "text"
  std::optional<double> addType;
  std::string_view recognizeTaskId;
};

// A word of a recognised caption as the draft times it: milliseconds from the start of the
// segment that shows the caption.
struct DraftWord {
  std::string_view text;
  std::optional<double> start, end;  // empty when not a number
};

// A text material's `words`, in either of the editor's shapes: parallel arrays
// {"text": [...], "start_time": [...], "end_time": [...]} or an array of such objects.
struct DraftWords {
  std::vector<DraftWord> words;
  bool any = false;        // any word at all, even one that cannot be used
  bool malformed = false;  // arrays of unequal length, or an element of the wrong type
};

// One element of materials.texts. An element that is not an object, or whose member is missing
// or not a string, gives an empty view for that member.
struct TextMaterial {
  std::string_view id;
  std::string_view content;
  TextLookFields look = {};  // read only for a visitor that wants looks
  DraftNumber draft = 0;
  TextKindFields kind = {};           // read only for a visitor that wants kinds
  const DraftWords* words = nullptr;  // read only for a visitor that wants kinds or words
};

// Times beyond 2^53 microseconds (285 years) cannot all be told apart; they are not placed.
inline constexpr std::uint64_t kLatestTime = std::uint64_t{1} << 53;

// One segment of a track whose `type` is "text": the text material it shows and where it stands
// on the timeline (target_timerange, in microseconds).
struct TextSegment {
  std::string_view materialId;
  std::uint64_t start = 0;
  std::uint64_t duration = 0;  // start + duration is at most kLatestTime
  std::uint32_t track = 0;     // the track's index in `tracks`
  // clip.transform, the centre of the text on the screen from -1 to 1 (y upwards); read only for
  // a visitor that wants looks.
  std::optional<double> x = std::nullopt, y = std::nullopt;
  DraftNumber draft = 0;
};

// Nested drafts deeper than this are refused: the main draft is level 0.
inline constexpr std::uint32_t kDeepestNestedDraft = 32;

// A time range of whole microseconds, as target_timerange and source_timerange give it.
struct TimeRange {
  std::uint64_t start = 0;
  std::uint64_t duration = 0;
};

// An element of materials.drafts: a compound clip (type "combination") holds a whole draft of its
// own under `draft`, or names a file holding it (`draft_file_path`).
struct CompoundEntry {
  DraftNumber draft = 0;  // the draft whose materials hold it
  std::string_view id, combinationId, filePath;
  bool combination = false;
  enum class Nested { Embedded, Missing, NotObject } nested = Nested::Missing;
  DraftNumber nestedDraft = 0;  // Embedded: the nested draft's number
};

// A segment of a track that is not a text track: it may place a compound clip, through its
// material_id (a materials.videos entry whose id is the compound's combination_id) or through
// its extra_material_refs (which list the compound's id).
struct ClipSegment {
  DraftNumber draft = 0;
  std::uint32_t track = 0;
  std::string_view materialId;
  std::span<const std::string_view> refs;
  std::optional<TimeRange> target;  // empty when missing or unusable
  bool sourceGiven = false;
  std::optional<TimeRange> source;  // empty when missing or unusable
  std::optional<double> speed;      // empty when missing
  bool speedUnusable = false;       // there, but not a finite number
};

// What the reader finds, told as it walks the draft. Views stay valid until the next Parse.
class DraftVisitor {
 public:
  virtual ~DraftVisitor() = default;
  // The walk starts again from the top: forget everything told so far.
  virtual void Restart() = 0;
  // Each element of materials.texts (the first `texts` of the first `materials`), in order.
  virtual void Text(const TextMaterial& text) = 0;
  // Each segment of a text track that names a material and is placed by a time range of whole
  // numbers from 0 to kLatestTime, in track order, then segment order.
  virtual void Segment(const TextSegment& segment) = 0;
  // How many segments of a text track are left out: no material named, a time range that is
  // missing, negative, not whole or too late, or no object at all.
  virtual void SegmentsLeftOut(std::size_t count) = 0;
  // The draft's `fps` (frames per second), the number as written; empty when it is no number.
  virtual void FrameRate(std::string_view /*number*/) {}
  // Whether the walk reads the materials' looks, the segments' places and the canvas: only the
  // formats that show them pay for reading them.
  virtual bool WantsLooks() const { return false; }
  // canvas_config's width and height, when both are numbers above 0.
  virtual void Canvas(double /*width*/, double /*height*/) {}
  // Whether the walk reads each text material's kind (TextKindFields, and whether it has words),
  // and its words themselves.
  virtual bool WantsKinds() const { return false; }
  virtual bool WantsWords() const { return false; }

  // Compound clips: only a visitor that wants them has them read; for any other, materials.drafts
  // is checked and left.
  virtual bool WantsCompounds() const { return false; }
  // A nested draft begins inside `parent`: the number its texts and segments will carry.
  virtual DraftNumber NestedDraft(DraftNumber parent) { return parent; }
  // A draft's `duration`, in microseconds: the draft's own (0) or a nested draft's.
  virtual void DraftDuration(DraftNumber /*draft*/, std::uint64_t /*duration*/) {}
  // Each element of materials.drafts, after its nested draft (whose texts and segments come
  // first).
  virtual void Compound(const CompoundEntry& /*entry*/) {}
  // Each element of materials.videos that stands for a compound clip ("extra_type_option": 2).
  virtual void CompoundVideo(DraftNumber /*draft*/, std::string_view /*id*/) {}
  // Each segment of the other tracks that names a material or other materials, when the draft
  // may hold compound clips.
  virtual void Clip(const ClipSegment& /*segment*/) {}
};

class DraftJson {
 public:
  DraftJson();
  ~DraftJson();
  DraftJson(const DraftJson&) = delete;
  DraftJson& operator=(const DraftJson&) = delete;

  // Parses `length` bytes of UTF-8 at `text`, after which kJsonPadding more bytes must exist,
  // telling `visitor` what it finds, as draft number `draft` (a compound clip's draft read from
  // a file of its own is not 0). The text may be rewritten in place: an unpaired surrogate
  // escape becomes \uFFFD. Throws std::bad_alloc when the reader cannot get memory.
  DraftShape Parse(char* text, std::size_t length, DraftVisitor& visitor, DraftNumber draft = 0);
  // After Parse gave Texts or NoTexts: whether the object had `materials` (an object) and
  // `tracks` (an array), as every draft of the editor's has.
  bool LooksLikeDraft() const noexcept { return looksLikeDraft_; }
  // After Parse: the draft's own top-level `name` (the editor leaves it empty, other tools that
  // write drafts fill it), empty when it is missing or no string.
  const std::string& Name() const noexcept;
  // Lets go of the memory of the reader's index and of the walk's lists (a track's segments), which
  // the next Parse makes again.
  void ReleaseReader();

 private:
  struct Parser;
  std::unique_ptr<Parser> parser_;
  bool looksLikeDraft_ = false;
};

bool IsValidUtf8(std::string_view bytes);

// Rewrites each unpaired surrogate escape (\uD800 without its partner) in the JSON text in place
// as \uFFFD, which the reader takes; returns whether there was any.
bool RepairUnpairedSurrogates(char* text, std::size_t length);

}  // namespace tekora
