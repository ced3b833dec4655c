// Reads the editor's draft as JSON: the text materials (materials -> texts, with their id and
// content) and the segments of the text tracks (tracks -> segments), in one pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace tekora {

// Bytes that must be readable (and writable) after the text given to DraftJson::Parse.
inline constexpr std::size_t kJsonPadding = 64;

enum class DraftShape {
  NotJson,    // not exactly one JSON value
  NotObject,  // one JSON value, but not an object
  NoTexts,    // an object without an object `materials` holding an array `texts`
  Texts,      // an object with materials.texts; Texts() has one entry per element
};

// One element of materials.texts. An element that is not an object, or whose member is missing
// or not a string, gives an empty view for that member.
struct TextMaterial {
  std::string_view id;
  std::string_view content;
};

// One segment of a track whose `type` is "text": the text material it shows and where it stands
// on the timeline (target_timerange, in microseconds).
struct TextSegment {
  std::string_view materialId;
  std::uint64_t start = 0;
  std::uint64_t duration = 0;
  bool placed = false;        // start and duration are whole numbers from 0 to kLatestTime
  std::uint32_t track = 0;    // the track's index in `tracks`
};

// Times beyond 2^53 microseconds (285 years) cannot all be told apart; they are not placed.
inline constexpr std::uint64_t kLatestTime = std::uint64_t{1} << 53;

class DraftJson {
 public:
  DraftJson();
  ~DraftJson();
  DraftJson(const DraftJson&) = delete;
  DraftJson& operator=(const DraftJson&) = delete;

  // Parses `length` bytes of UTF-8 at `text`, after which kJsonPadding more bytes must exist.
  // The text may be rewritten in place: an unpaired surrogate escape becomes \uFFFD.
  DraftShape Parse(char* text, std::size_t length);

  // After Parse gave Texts: one entry per element of materials.texts, in array order. Views stay
  // valid until the next Parse.
  const std::vector<TextMaterial>& Texts() const noexcept { return texts_; }

  // After Parse: the segments of every text track, in track order, then segment order. A segment
  // that is not an object is kept with nothing placed, so that it is counted as left out.
  const std::vector<TextSegment>& Segments() const noexcept { return segments_; }

 private:
  struct Parser;
  std::unique_ptr<Parser> parser_;
  std::vector<TextMaterial> texts_;
  std::vector<TextSegment> segments_;
};

bool IsValidUtf8(std::string_view bytes);

}  // namespace tekora
