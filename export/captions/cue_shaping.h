// What editors and players ask of subtitles beyond the timeline's own captions: the text tracks
// of a bilingual draft stacked into one cue, a choice of tracks, lines of a bounded length, gaps
// between cues, an offset and times on frames. Each step is opt-in; they apply in this order:
// pair, select, shape, gap, offset, snap.
#pragma once

#include <cstddef>
#include <cstdint>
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
class CueTexts {
 public:
  // A copy of `text` that lasts as long as this.
  std::string_view Keep(std::string_view text);

 private:
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t used_ = 0;      // in the last block
  std::size_t capacity_ = 0;  // of the last block
};

// The words of the cues (karaoke), in blocks that never move, for the steps to shift and snap.
class CueWords {
 public:
  // A copy of `words` that lasts as long as this.
  std::span<TimedWord> Keep(std::span<const TimedWord> words);

 private:
  std::vector<std::unique_ptr<TimedWord[]>> blocks_;
  std::size_t used_ = 0;
  std::size_t capacity_ = 0;
};

// A caption that the shaping steps may change.
struct Cue {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  // Lines joined by "\n": the timeline's text, a part of it, or one kept in CueTexts.
  std::string_view text;
  CaptionForm form = CaptionForm::None;
  std::uint32_t track = 0;      // the text track's number, as TimedCaption's
  std::string_view materialId;  // the timeline's, valid while it is
  std::uint32_t look = 0;       // as TimedCaption's
  std::optional<ScreenPoint> position = std::nullopt;
  // For karaoke: the caption's words, kept in CueWords; the steps move them with the cue.
  std::span<TimedWord> words = {};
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

struct ShapedCues {
  CueTexts texts;                  // those of the cues that the steps made
  std::vector<Cue> cues;           // by start time
  std::optional<Note> refusal;     // a step the draft cannot take: nothing is to be written
  std::size_t withoutKaraoke = 0;  // captions whose words pairing or wrapping dropped
};

// The steps of `shaping` over `cues` (by start time) of the text tracks `textTracks`, with
// frames at `fps`. Each cue's text views a given cue's text, or the result's `texts`; the words
// step comes before the others.
ShapedCues ShapeCues(std::vector<Cue> cues, const CueShaping& shaping,
                     const std::vector<TextTrack>& textTracks, double fps);

// Each step alone, for the tests and for whoever needs one.
// A cue per word of each cue that has words, by start time: a word's text with the punctuation
// after it, a word of no length joined to the next (the last to the one before).
std::vector<Cue> SplitIntoWords(std::vector<Cue> cues);
// The texts of paired cues are kept in `texts`; a paired cue loses its words, counted in
// `withoutKaraoke`.
std::vector<Cue> PairTracks(std::vector<Cue> cues, CueTexts& texts,
                            std::size_t* withoutKaraoke = nullptr);
// `text`'s lines broken so that none has more than `maxChars` characters.
std::string WrapLines(std::string_view text, std::size_t maxChars);
// The cue split into consecutive cues of at most `maxLines` lines, its time shared out in
// proportion to their characters; their texts are parts of the cue's.
std::vector<Cue> SplitByLines(const Cue& cue, std::size_t maxLines);
void TrimGaps(std::vector<Cue>& cues, std::uint32_t gapFrames, double fps);
// false when a time would fall below zero.
bool ApplyOffset(std::vector<Cue>& cues, const TimeOffset& offset, double fps);
void SnapToFrames(std::vector<Cue>& cues, double fps);

// Characters as a reader counts them: code points, without combining marks and joiners.
std::size_t VisibleLength(std::string_view text);

}  // namespace tekora
