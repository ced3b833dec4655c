// The compound clips of a draft as the timeline keeps them (timeline_compounds.cpp): what the walk
// read of each nested draft, and the clips that place them, each of which maps a nested draft's
// time onto the time of the draft that places it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "export/draft/timeline.h"

namespace tekora {

// Where one placed clip shows its nested draft: a nested time `t` within [sourceStart,
// sourceEnd] shows at targetStart + (t - sourceStart) / speed on the placing draft's timeline.
struct ClipMapping {
  std::uint64_t targetStart = 0;
  std::uint64_t sourceStart = 0;
  std::uint64_t sourceEnd = 0;
  double speed = 1;

  // The time, rounded to the nearest microsecond (halves away from zero); nothing beyond
  // kLatestTime. `t` must lie within the source range.
  std::optional<std::uint64_t> Map(std::uint64_t t) const;
};

struct TimelineCollector::Compounds {
  struct Entry {
    DraftNumber draft;
    Piece id, combinationId, filePath;
    bool combination;
    CompoundEntry::Nested nested;
    DraftNumber nestedDraft;
  };
  struct Video {
    DraftNumber draft;
    Piece id;
  };
  struct Clip {
    DraftNumber draft;
    Piece materialId;
    std::uint32_t refsBegin, refsCount;  // in refs
    std::optional<TimeRange> target;
    bool sourceGiven;
    std::optional<TimeRange> source;
    std::optional<double> speed;
    bool speedUnusable;
  };
  // What the walk read of one draft of the document (number 0: the draft itself, of which only
  // the clips are kept here).
  struct Draft {
    std::vector<const Placed*> segments;  // of its text tracks
    std::uint32_t textTracks = 0;
    std::uint32_t lastTrack = 0;       // the index in `tracks` of the last text track
    std::vector<std::uint32_t> clips;  // in clips
    std::optional<std::uint64_t> duration;
    std::uint32_t firstTrackNumber = 0;  // once placed: the number of its first text track
  };
  // A clip placed on the timeline, inside the clip that places its draft (or none).
  struct Node {
    ClipMapping mapping;
    std::uint32_t parent;
  };

  ChunkedList<Placed> segments;  // the nested drafts' text segments
  std::vector<Entry> entries;
  std::vector<Video> videos;
  std::vector<Clip> clips;
  std::vector<Piece> refs;
  std::vector<Draft> drafts{1};
  std::vector<Node> nodes;

  class Placer;  // PlaceCompoundClips' walk over the clips

  // A time of a nested draft, through the clip `node` and those around it, on the draft's own
  // timeline: clamped into each clip's source range on the way, so that a word stays within its
  // caption. Nothing beyond kLatestTime.
  std::optional<std::uint64_t> MapClamped(std::uint32_t node, std::uint64_t t) const;
};

}  // namespace tekora
