// Reads the editor's draft as JSON: the text materials (materials -> texts, with their id and
// content) and the segments of the text tracks (tracks -> segments), in one pass that checks
// every value. What it finds is told to a visitor, so that nothing per element is kept that the
// caller does not need.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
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

// One element of materials.texts. An element that is not an object, or whose member is missing
// or not a string, gives an empty view for that member.
struct TextMaterial {
  std::string_view id;
  std::string_view content;
  TextLookFields look = {};  // read only for a visitor that wants looks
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
};

class DraftJson {
 public:
  DraftJson();
  ~DraftJson();
  DraftJson(const DraftJson&) = delete;
  DraftJson& operator=(const DraftJson&) = delete;

  // Parses `length` bytes of UTF-8 at `text`, after which kJsonPadding more bytes must exist,
  // telling `visitor` what it finds. The text may be rewritten in place: an unpaired surrogate
  // escape becomes \uFFFD. Throws std::bad_alloc when the reader cannot get memory.
  DraftShape Parse(char* text, std::size_t length, DraftVisitor& visitor);
  // After Parse: the draft's own top-level `name` (the editor leaves it empty, other tools that
  // write drafts fill it), empty when it is missing or no string.
  const std::string& Name() const noexcept;

 private:
  struct Parser;
  std::unique_ptr<Parser> parser_;
};

bool IsValidUtf8(std::string_view bytes);

// Rewrites each unpaired surrogate escape (\uD800 without its partner) in the JSON text in place
// as \uFFFD, which the reader takes; returns whether there was any.
bool RepairUnpairedSurrogates(char* text, std::size_t length);

}  // namespace tekora
