// The captions of a draft in the order the video shows them: the segments of its text tracks,
// each naming a text material, merged by start time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/caption_look.h"
#include "export/caption_rules.h"
#include "export/chunked_list.h"
#include "export/draft_json.h"

namespace tekora {

// One caption as the writers get it.
struct TimedCaption {
  std::uint64_t start = 0;  // microseconds from the start of the video
  std::uint64_t end = 0;    // start + duration
  // The caption's lines joined by "\n", none of them blank. Valid during the call only.
  std::string_view text;
  CaptionForm form = CaptionForm::None;
  std::uint32_t track = 0;  // index in the draft's `tracks`
  std::string_view materialId;
  // Only when the timeline keeps looks: the index of the material's look in DraftLooks, and the
  // segment's place when the draft gives one.
  std::uint32_t look = 0;
  std::optional<ScreenPoint> position = std::nullopt;
};

struct TimelineCount {
  std::size_t captions = 0;  // given to the callback
  // Segments whose material is missing, whose time range is unusable, or that end within the
  // time unit they start in.
  std::size_t leftOut = 0;
  std::size_t blank = 0;  // segments whose caption is empty or only white space
};

using TimedCaptionSink = std::function<void(const TimedCaption&)>;

// Gathers, while the reader walks the draft, what the timeline needs: the caption of each text
// material that has an id and a content, read by `rule` right away while its content is fresh
// in the cache, and the segments of the text tracks.
class TimelineCollector : public DraftVisitor {
 public:
  explicit TimelineCollector(CaptionRule rule) : reader_(rule) { ForgetLooks(); }

  void Restart() override;
  void Text(const TextMaterial& text) override;
  void Segment(const TextSegment& segment) override;
  void SegmentsLeftOut(std::size_t count) override { leftOut_ += count; }
  void FrameRate(std::string_view number) override;
  bool WantsLooks() const override { return keepLooks_; }
  void Canvas(double width, double height) override { looks_.canvas = {width, height}; }

  // Whether the next walks read the materials' looks, the segments' places and the canvas.
  void KeepLooks(bool keep) { keepLooks_ = keep; }
  // The canvas and the distinct looks of the materials (with keepLooks).
  const DraftLooks& Looks() const { return looks_; }

  // Calls `onCaption` for each segment that shows a caption, by start time; equal starts keep
  // track order, then segment order. A segment whose material is missing is left out, and so is
  // a caption that is empty or only white space; when several materials share an id, the first
  // with a content counts. With a `timeUnit` (in microseconds), a caption whose start and end
  // are equal once cut to it is left out too.
  TimelineCount ForEachCaption(const TimedCaptionSink& onCaption, std::uint64_t timeUnit = 0) const;

  // The segments placed on text tracks: at least as many as the captions ForEachCaption gives.
  std::size_t PlacedSegments() const { return segments_.size(); }
  // The indices in `tracks` of the text tracks that place a segment, in the draft's order.
  const std::vector<std::uint32_t>& TextTracks() const { return textTracks_; }
  // The draft's frame rate, when its `fps` is a usable one (above 0, up to 1000).
  std::optional<double> Fps() const { return fps_; }
  // The draft's `fps` as written when it is there but not usable ("not a number" for a value
  // of another kind).
  const std::optional<std::string>& UnusableFps() const { return unusableFps_; }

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
    std::uint32_t look;
  };
  struct Placed {
    std::size_t idHash;
    Piece id;
    std::uint64_t start;
    std::uint64_t duration;
    std::uint32_t track;
    std::optional<ScreenPoint> position;
  };

  Piece Keep(std::string_view text);
  std::string_view Text(Piece piece) const {
    return std::string_view(arena_).substr(piece.offset, piece.length);
  }

  CaptionReader reader_;
  std::string lines_;  // CaptionLines' room
  std::string arena_;  // the texts of materials_ and segments_, one after another
  ChunkedList<Material> materials_;
  ChunkedList<Placed> segments_;
  std::size_t leftOut_ = 0;
  std::vector<std::uint32_t> textTracks_;
  std::optional<double> fps_;
  std::optional<std::string> unusableFps_;
  bool keepLooks_ = false;
  DraftLooks looks_;
  std::map<CaptionLook, std::uint32_t> lookIndex_;
  std::uint32_t LookIndex(CaptionLook look);
  void ForgetLooks();
};

// The caption's lines (split at CR LF, CR or LF) without the blank ones, joined by "\n"; empty
// when every line is blank. A view of `text` when nothing had to change, else of `buffer`.
std::string_view CaptionLines(std::string_view text, std::string& buffer);

}  // namespace tekora
