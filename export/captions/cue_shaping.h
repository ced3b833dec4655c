// What editors and players ask of subtitles beyond the timeline's own captions: the text tracks
// of a bilingual draft stacked into one cue, a choice of tracks, lines of a bounded length, gaps
// between cues, an offset and times on frames. Each step is opt-in; they apply in this order:
// pair, select, shape, gap, offset, snap.
#pragma once

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "export/draft/caption_look.h"
#include "export/draft/caption_rules.h"
#include "export/texts/messages.h"
#include "export/draft/timeline.h"

namespace tekora {

// The texts that the steps make (a paired cue's lines, wrapped lines), in blocks that never
// move: a cue views them as it views the timeline's, and a draft of many captions costs a few
// blocks instead of a string each.
// Copies of small arrays in blocks that never move: the cues' words (karaoke), for the steps to
// shift and snap, and a stacked cue's line counts.
template <typename T>
class KeptArrays {
 public:
  // A copy of `items` that lasts as long as this.
  std::span<T> Keep(std::span<const T> items) {
    constexpr std::size_t kBlock = 4096;
    if (capacity_ - used_ < items.size()) {
      capacity_ = std::max(kBlock, items.size());
      blocks_.push_back(std::make_unique<T[]>(capacity_));
      used_ = 0;
    }
    T* const kept = blocks_.back().get() + used_;
    std::copy(items.begin(), items.end(), kept);
    used_ += items.size();
    return {kept, items.size()};
  }

 private:
  std::vector<std::unique_ptr<T[]>> blocks_;
  std::size_t used_ = 0;
  std::size_t capacity_ = 0;
};

using CueWords = KeptArrays<TimedWord>;

class CueTexts {
 public:
  // A copy of `text` that lasts as long as this.
  std::string_view Keep(std::string_view text);
  std::span<const std::uint32_t> Keep(std::span<const std::uint32_t> counts) {
    return counts_.Keep(counts);
  }

 private:
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t used_ = 0;      // in the last block
  std::size_t capacity_ = 0;  // of the last block
  KeptArrays<std::uint32_t> counts_;
};

// What becomes of the words of recognised captions.
enum class WordTimings {
  None,     // the captions as they are
  PerWord,  // a cue per word
  Karaoke,  // each caption with the times of its words
};

// A shift of every time: microseconds, plus frames counted at the draft's rate.
struct TimeOffset {
  bool negative = false;
  std::uint64_t microseconds = 0;
  std::uint64_t frames = 0;

  bool operator==(const TimeOffset&) const = default;
};

// "01:00:00:00" (hours, minutes, seconds, frames), "3600s", "1.5s", "-500ms"; nothing else.
std::optional<TimeOffset> ParseTimeOffset(std::string_view text);

// Frames per second of a draft without a usable `fps`.
inline constexpr double kDefaultFps = 30;

struct CueShaping {
  bool pairTracks = false;
  std::vector<std::uint32_t> tracks;  // text-track numbers from 1; empty: every one
  bool splitTracks = false;           // a file per text track
  std::size_t maxChars = 0;           // 0: lines as they are
  std::size_t maxLines = 0;           // 0: as many as the lines need
  std::uint32_t minGapFrames = 0;
  std::optional<TimeOffset> offset;
  bool snap = false;
  // A cue per word, or karaoke; the words step comes first.
  WordTimings words = WordTimings::None;

  // Whether the captions go through the steps at all: without any, the timeline's captions are
  // written as they come, as before these options.
  bool Any() const {
    return pairTracks || !tracks.empty() || splitTracks || maxChars != 0 || minGapFrames != 0 ||
           offset.has_value() || snap || words != WordTimings::None;
  }
};

// A text track among the draft's, numbered from 1: the draft's own in its order, then those of
// its compound clips.
struct TextTrack {
  std::uint32_t number = 0;
  std::size_t captions = 0;  // on the timeline, before any step
};

// The steps after wrapping, taken cue by cue as the cues are written: a cue of many lines becomes
// many cues, which are never all kept at once.
struct CueFinishing {
  std::size_t maxLines = 0;  // 0: no split
  std::uint32_t minGapFrames = 0;
  std::optional<TimeOffset> offset;
  bool snap = false;
  double fps = kDefaultFps;
};

struct ShapedCues {
  CueTexts texts;  // those of the cues that the steps made
  // By start time, paired, selected and wrapped: FinishCues takes the last steps.
  std::vector<Cue> cues;
  CueFinishing finishing;
  std::optional<Note> refusal;     // a step the draft cannot take: nothing is to be written
  std::size_t withoutKaraoke = 0;  // captions whose words pairing or wrapping dropped
  // Stacked cues kept whole over --max-lines: a cue of each track's lines would not fit.
  std::size_t overLines = 0;
};

// The steps of `shaping` over `cues` (by start time) of the text tracks `textTracks`, with
// frames at `fps`, up to the wrapping; the rest is in the result's `finishing`. Each cue's text
// views a given cue's text, or the result's `texts`; the words step comes before the others.
ShapedCues ShapeCues(std::vector<Cue> cues, const CueShaping& shaping,
                     const std::vector<TextTrack>& textTracks, double fps);

// Calls `onCue` with each cue that `cues` (by start time, as ShapeCues left them, or those of
// one track) become by the last steps: split into cues of at most `maxLines` lines (a stacked
// cue into its groups), gap, offset, snap. The cue and its text are valid during the call.
void FinishCues(std::span<const Cue* const> cues, const CueFinishing& finishing,
                const CueSink& onCue);

// Each step alone, for the tests and for whoever needs one.
// A cue per word of each cue that has words, by start time: a word's text with the punctuation
// after it, a word of no length joined to the next (the last to the one before).
std::vector<Cue> SplitIntoWords(std::vector<Cue> cues);
// The texts of paired cues, and their lines by track, are kept in `texts`; a paired cue loses
// its words, counted in `withoutKaraoke`.
std::vector<Cue> PairTracks(std::vector<Cue> cues, CueTexts& texts,
                            std::size_t* withoutKaraoke = nullptr);
// `text`'s lines broken so that none has more than `maxChars` characters.
std::string WrapLines(std::string_view text, std::size_t maxChars);
// `cue`'s lines wrapped to `maxChars`, and a stacked cue's lines grouped for `maxLines` (0: any
// number): the lines of every track in each group, each track's lines shared out in proportion
// (a line broken further where a track has fewer lines than the cue needs groups). False when
// the cue cannot fit so: it is kept whole. Texts and groups are kept in `texts`.
bool ShapeLines(Cue& cue, std::size_t maxChars, std::size_t maxLines, CueTexts& texts);
// The cue split into consecutive cues of at most `maxLines` lines, or into its groups, its time
// shared out in proportion to their characters; their texts are parts of the cue's.
std::vector<Cue> SplitByLines(const Cue& cue, std::size_t maxLines);
void TrimGaps(std::vector<Cue>& cues, std::uint32_t gapFrames, double fps);
// false when a time would fall below zero.
bool ApplyOffset(std::vector<Cue>& cues, const TimeOffset& offset, double fps);
void SnapToFrames(std::vector<Cue>& cues, double fps);

inline constexpr std::uint32_t kNoCue = UINT32_MAX;
inline constexpr std::uint32_t kNoTrack = UINT32_MAX;
// For each cue whose track number is `tracks[i]`, the index of the next cue of the same track
// (kNoCue after the last of its track; a cue of kNoTrack is none of any). Found by sorting, so
// nothing is sized by the tracks' numbers.
std::vector<std::uint32_t> NextOfSameTrack(std::span<const std::uint32_t> tracks);

// Characters as a reader counts them: extended grapheme clusters, but for the invisible format
// characters.
std::size_t VisibleLength(std::string_view text);

}  // namespace tekora
