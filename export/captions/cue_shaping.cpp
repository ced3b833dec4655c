#include "export/captions/cue_shaping.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numeric>

#include "export/base/decimal.h"
#include "export/base/std_compat.h"
#include "export/base/utf8.h"
#include "export/captions/cue_lines.h"
#include "export/captions/line_wrapping.h"
#include "export/draft/draft_json.h"

namespace tekora {
namespace {

std::uint64_t FrameLength(double fps, std::uint64_t frames) {
  return static_cast<std::uint64_t>(std::llround(static_cast<double>(frames) * 1e6 / fps));
}

bool StartsBefore(const Cue& a, const Cue& b) { return a.start < b.start; }

void SortByStart(std::vector<Cue>& cues) {
  std::stable_sort(cues.begin(), cues.end(), StartsBefore);
}

constexpr std::uint64_t kNoNextStart = std::numeric_limits<std::uint64_t>::max();

// The start of the next cue of the same track after each of `count` cues (`at(i)`);
// kNoNextStart after the last of its track.
template <typename At>
std::vector<std::uint64_t> NextStartsOfTracks(std::size_t count, At&& at) {
  std::vector<std::uint32_t> tracks(count);
  for (std::size_t i = 0; i < count; ++i) tracks[i] = at(i).track;
  const std::vector<std::uint32_t> next = NextOfSameTrack(tracks);
  std::vector<std::uint64_t> starts(count, kNoNextStart);
  for (std::size_t i = 0; i < count; ++i) {
    if (next[i] != kNoCue) starts[i] = at(next[i]).start;
  }
  return starts;
}

// --min-gap on one cue: it ends `gap` before the next of its track starts, but is never made
// shorter than a frame by it.
void TrimBefore(Cue& cue, std::uint64_t nextStart, std::uint64_t gap, std::uint64_t frame) {
  if (nextStart == kNoNextStart) return;
  const std::uint64_t latest = nextStart > gap ? nextStart - gap : 0;
  if (cue.end > latest) cue.end = std::max(latest, std::min(cue.end, cue.start + frame));
  for (TimedWord& word : cue.words) {
    word.start = std::min(word.start, cue.end);
    word.end = std::min(word.end, cue.end);
  }
}

std::uint64_t OffsetLength(const TimeOffset& offset, double fps) {
  return offset.microseconds + FrameLength(fps, offset.frames);
}

// --offset on one cue whose times stay at or above zero.
void Shift(Cue& cue, std::uint64_t shift, bool back) {
  const auto shifted = [&](std::uint64_t time) { return back ? time - shift : time + shift; };
  cue.start = shifted(cue.start);
  cue.end = shifted(cue.end);
  for (TimedWord& word : cue.words) {
    word.start = shifted(word.start);
    word.end = shifted(word.end);
  }
}

// --snap on one cue.
void Snap(Cue& cue, double fps) {
  const auto snapped = [fps](std::uint64_t time) {
    const double frame = std::round(static_cast<double>(time) * fps / 1e6);
    return static_cast<std::uint64_t>(std::llround(frame * 1e6 / fps));
  };
  cue.start = snapped(cue.start);
  // A cue shorter than half a frame would vanish: it keeps one frame.
  cue.end = std::max(snapped(cue.end), cue.start + FrameLength(fps, 1));
  // Its words on frames too, inside it and in order.
  std::uint64_t earliest = cue.start;
  for (TimedWord& word : cue.words) {
    word.start = std::clamp(snapped(word.start), earliest, cue.end);
    word.end = std::clamp(snapped(word.end), word.start, cue.end);
    earliest = word.start;
  }
}

std::vector<Cue> SelectTracks(std::vector<Cue> cues, const std::vector<std::uint32_t>& numbers) {
  std::erase_if(cues, [&](const Cue& cue) {
    return std::find(numbers.begin(), numbers.end(), cue.track) == numbers.end();
  });
  return cues;
}

// Unicode's White_Space characters.
bool IsWhiteSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view WithoutSurroundingSpace(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t at = begin;
    if (!IsWhiteSpace(utf8::Next(text, at))) break;
    begin = at;
  }
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    std::size_t at = start;
    if (!IsWhiteSpace(utf8::Next(text, at))) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

// The cue's text from the first word's start to the last word's end: the words' texts follow
// each other in it.
std::string_view TextOfWords(std::span<const TimedWord> words) {
  const char* begin = words.front().text.data();
  const char* end = words.back().text.data() + words.back().text.size();
  return WithoutSurroundingSpace(std::string_view(begin, static_cast<std::size_t>(end - begin)));
}

// A cue per word of `cue`; a word of no length joins the next, and a last one the one before.
void AppendWords(const Cue& cue, std::vector<Cue>& out) {
  const std::span<const TimedWord> words = cue.words;
  const bool timed = std::any_of(words.begin(), words.end(),
                                 [](const TimedWord& word) { return word.end > word.start; });
  if (!timed) {  // no word would show: the caption does, whole
    Cue whole = cue;
    whole.words = {};
    out.push_back(whole);
    return;
  }
  const std::size_t first = out.size();
  std::size_t groupStart = 0;  // the first word of the cue last made
  for (std::size_t i = 0; i < words.size();) {
    std::size_t last = i;
    while (last + 1 < words.size() && words[last].start == words[last].end) ++last;
    if (words[last].start == words[last].end && out.size() > first) {
      Cue& before = out.back();
      before.text = TextOfWords(words.subspan(groupStart, last + 1 - groupStart));
      before.end = std::max(before.end, words[last].end);
      i = last + 1;
      continue;
    }
    Cue word = cue;
    word.start = words[i].start;
    word.end = words[last].end;
    word.text = TextOfWords(words.subspan(i, last + 1 - i));
    word.words = {};
    out.push_back(word);
    groupStart = i;
    i = last + 1;
  }
}

std::string ClockText(std::uint64_t microseconds) {
  const std::uint64_t ms = microseconds / 1000;
  char text[48];
  std::snprintf(text, sizeof text, "%02llu:%02llu:%02llu,%03llu",
                static_cast<unsigned long long>(ms / 3'600'000),
                static_cast<unsigned long long>(ms / 60'000 % 60),
                static_cast<unsigned long long>(ms / 1000 % 60),
                static_cast<unsigned long long>(ms % 1000));
  return text;
}

// An offset no larger than the latest time a draft places (285 years), and at most ten million
// frames, keeps every shifted time far from the limits of 64 bits.
constexpr std::uint64_t kLatestOffset = kLatestTime;
constexpr std::uint64_t kMostFrames = 10'000'000;

// Twelve digits at most: no time or count can overflow.
constexpr std::size_t kMostDigits = 12;

std::optional<TimeOffset> TimecodeOffset(std::string_view text, TimeOffset offset) {
  std::uint64_t parts[4];
  for (int i = 0; i < 4; ++i) {
    if (i > 0 && !text.starts_with(':')) return std::nullopt;
    if (i > 0) text.remove_prefix(1);
    const std::size_t before = text.size();
    const std::optional<std::uint64_t> part = TakeDigits(text, kMostDigits);
    if (!part || (i > 0 && before - text.size() != 2)) return std::nullopt;
    parts[i] = *part;
  }
  if (!text.empty() || parts[1] >= 60 || parts[2] >= 60) return std::nullopt;
  if (parts[0] > kLatestOffset / 3'600'000'000 || parts[3] > kMostFrames) return std::nullopt;
  offset.microseconds = ((parts[0] * 60 + parts[1]) * 60 + parts[2]) * 1'000'000;
  offset.frames = parts[3];
  return offset;
}

// "3600s", "1.5s", "500ms", "0.5ms": a decimal number and its unit.
std::optional<TimeOffset> UnitOffset(std::string_view text, TimeOffset offset) {
  std::uint64_t scale;
  if (text.ends_with("ms")) {
    scale = 1000;
    text.remove_suffix(2);
  } else if (text.ends_with("s")) {
    scale = 1'000'000;
    text.remove_suffix(1);
  } else {
    return std::nullopt;
  }
  const std::optional<std::uint64_t> whole = TakeDigits(text, kMostDigits);
  if (!whole) return std::nullopt;
  std::uint64_t fraction = 0, fractionScale = 1;
  if (text.starts_with('.')) {
    text.remove_prefix(1);
    const std::size_t before = text.size();
    const std::optional<std::uint64_t> digits = TakeDigits(text, kMostDigits);
    if (!digits) return std::nullopt;
    fraction = *digits;
    for (std::size_t i = text.size(); i < before; ++i) fractionScale *= 10;
  }
  if (!text.empty()) return std::nullopt;
  offset.microseconds = *whole * scale + fraction * scale / fractionScale;
  if (offset.microseconds > kLatestOffset) return std::nullopt;
  return offset;
}

}  // namespace

std::optional<TimeOffset> ParseTimeOffset(std::string_view text) {
  TimeOffset offset;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    offset.negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.find(':') != std::string_view::npos) return TimecodeOffset(text, offset);
  return UnitOffset(text, offset);
}

std::string_view CueTexts::Keep(std::string_view text) {
  constexpr std::size_t kBlock = std::size_t{64} * 1024;
  if (capacity_ - used_ < text.size()) {
    capacity_ = std::max(kBlock, text.size());
    blocks_.push_back(UninitializedArray<char[]>(capacity_));
    used_ = 0;
  }
  char* const kept = blocks_.back().get() + used_;
  std::copy(text.begin(), text.end(), kept);
  used_ += text.size();
  return {kept, text.size()};
}

std::vector<Cue> SplitIntoWords(std::vector<Cue> cues) {
  if (std::none_of(cues.begin(), cues.end(), [](const Cue& cue) { return !cue.words.empty(); })) {
    return cues;
  }
  std::vector<Cue> words;
  words.reserve(cues.size());
  for (const Cue& cue : cues) {
    if (cue.words.empty()) {
      words.push_back(cue);
    } else {
      AppendWords(cue, words);
    }
  }
  // A caption's words may run past the start of another track's next caption.
  SortByStart(words);
  return words;
}

std::vector<std::uint32_t> NextOfSameTrack(std::span<const std::uint32_t> tracks) {
  std::vector<std::uint32_t> order(tracks.size());
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return tracks[a] != tracks[b] ? tracks[a] < tracks[b] : a < b;
  });
  std::vector<std::uint32_t> next(tracks.size(), kNoCue);
  for (std::size_t k = 0; k + 1 < order.size(); ++k) {
    if (tracks[order[k]] == tracks[order[k + 1]] && tracks[order[k]] != kNoTrack) {
      next[order[k]] = order[k + 1];
    }
  }
  return next;
}

void TrimGaps(std::vector<Cue>& cues, std::uint32_t gapFrames, double fps) {
  const std::vector<std::uint64_t> next =
      NextStartsOfTracks(cues.size(), [&](std::size_t i) -> const Cue& { return cues[i]; });
  for (std::size_t i = 0; i < cues.size(); ++i) {
    TrimBefore(cues[i], next[i], FrameLength(fps, gapFrames), FrameLength(fps, 1));
  }
}

bool ApplyOffset(std::vector<Cue>& cues, const TimeOffset& offset, double fps) {
  const std::uint64_t shift = OffsetLength(offset, fps);
  if (offset.negative &&
      std::any_of(cues.begin(), cues.end(), [&](const Cue& cue) { return cue.start < shift; })) {
    return false;
  }
  for (Cue& cue : cues) Shift(cue, shift, offset.negative);
  return true;
}

void SnapToFrames(std::vector<Cue>& cues, double fps) {
  for (Cue& cue : cues) Snap(cue, fps);
}

namespace {

// A cue's parts may start after the next cue does (one of another track, whose time it
// overlaps): such parts wait here, so that the cues go out by start time as they came in. Only
// those wait; a long cue alone goes out part by part.
class PartsInOrder {
 public:
  explicit PartsInOrder(const CueSink& onCue) : onCue_(onCue) {}

  // `cue`, finished, whose part started at `start` before the finishing steps (which keep the
  // order of starts); nothing of the cues to come starts before `next`.
  void Add(const Cue& cue, std::uint64_t start, std::uint64_t next) {
    SendUpTo(std::min(start, next));
    if (start <= next) {
      onCue_(cue);
      return;
    }
    Waiting waiting{cue, {cue.words.begin(), cue.words.end()}, start, order_++};
    waiting.cue.words = {};
    waiting_.push_back(std::move(waiting));
    std::push_heap(waiting_.begin(), waiting_.end(), Later);
  }

  // Sends every part that starts no later than `start`.
  void SendUpTo(std::uint64_t start) {
    while (!waiting_.empty() && waiting_.front().start <= start) {
      std::pop_heap(waiting_.begin(), waiting_.end(), Later);
      Waiting& first = waiting_.back();
      first.cue.words = first.words;
      onCue_(first.cue);
      waiting_.pop_back();
    }
  }

 private:
  struct Waiting {
    Cue cue;
    std::vector<TimedWord> words;
    std::uint64_t start;
    std::size_t order;
  };
  static bool Later(const Waiting& a, const Waiting& b) {
    return a.start != b.start ? a.start > b.start : a.order > b.order;
  }

  const CueSink& onCue_;
  std::vector<Waiting> waiting_;  // a heap, the earliest first
  std::size_t order_ = 0;
};

}  // namespace

void FinishCues(std::span<const Cue* const> cues, const CueFinishing& finishing,
                const CueSink& onCue) {
  const double fps = finishing.fps;
  const std::uint64_t gap = FrameLength(fps, finishing.minGapFrames), frame = FrameLength(fps, 1);
  const std::uint64_t shift = finishing.offset ? OffsetLength(*finishing.offset, fps) : 0;
  std::vector<std::uint64_t> next;
  if (finishing.minGapFrames != 0) {
    next = NextStartsOfTracks(cues.size(), [&](std::size_t i) -> const Cue& { return *cues[i]; });
  }
  PartsInOrder inOrder(onCue);
  std::vector<TimedWord> words;  // a cue's, moved with it
  for (std::size_t i = 0; i < cues.size(); ++i) {
    const std::uint64_t nextStart =
        i + 1 < cues.size() ? cues[i + 1]->start : std::numeric_limits<std::uint64_t>::max();
    ForEachPart(*cues[i], finishing.maxLines, [&](const Cue& part, bool last) {
      Cue cue = part;
      if (!cue.words.empty()) {
        words.assign(cue.words.begin(), cue.words.end());
        cue.words = words;
      }
      // The next part of a cue starts where this one ends.
      if (finishing.minGapFrames != 0) TrimBefore(cue, last ? next[i] : part.end, gap, frame);
      if (finishing.offset) Shift(cue, shift, finishing.offset->negative);
      if (finishing.snap) Snap(cue, fps);
      inOrder.Add(cue, part.start, nextStart);
    });
  }
  inOrder.SendUpTo(std::numeric_limits<std::uint64_t>::max());
}

namespace {

std::string NumberList(std::span<const std::uint32_t> numbers) {
  std::string list;
  for (const std::uint32_t number : numbers) {
    list.append(list.empty() ? "" : ",").append(std::to_string(number));
  }
  return list;
}

// Why the tracks `chosen` cannot be exported: a number the draft does not have, or tracks that
// hold no caption (a track counts when it places a segment, even of a missing material or a blank
// caption, so that its number stays the one the editor's order gives). Old drafts hold a track per
// caption: the tracks that have captions are named up to a few.
std::optional<Note> TrackChoiceRefusal(const std::vector<std::uint32_t>& chosen,
                                       const std::vector<TextTrack>& textTracks) {
  for (const std::uint32_t number : chosen) {
    if (number == 0 || number > textTracks.size()) {
      return Note{Message::kNoSuchTextTrack,
                  {std::to_string(number), std::to_string(textTracks.size())}};
    }
  }
  const auto holdsCaptions = [&](std::uint32_t number) {
    return textTracks[number - 1].captions > 0;
  };
  if (std::any_of(chosen.begin(), chosen.end(), holdsCaptions)) return std::nullopt;
  constexpr std::size_t kMostNamed = 10;
  std::vector<std::uint32_t> withCaptions;
  for (const TextTrack& track : textTracks) {
    if (track.captions > 0) withCaptions.push_back(track.number);
  }
  if (withCaptions.empty()) return Note{Message::kTracksHoldNoCaption, {NumberList(chosen)}};
  std::string named =
      NumberList(std::span(withCaptions).first(std::min(withCaptions.size(), kMostNamed)));
  if (withCaptions.size() > kMostNamed) named += ",…";
  return Note{Message::kTracksSelectNoCaption, {NumberList(chosen), named}};
}

}  // namespace

ShapedCues ShapeCues(std::vector<Cue> cues, const CueShaping& shaping,
                     const std::vector<TextTrack>& textTracks, double fps) {
  ShapedCues shaped;
  if (shaping.words == WordTimings::PerWord) cues = SplitIntoWords(std::move(cues));
  if (shaping.pairTracks) cues = PairTracks(std::move(cues), shaped.texts, &shaped.withoutKaraoke);
  if (!shaping.tracks.empty()) {
    if ((shaped.refusal = TrackChoiceRefusal(shaping.tracks, textTracks))) return shaped;
    cues = SelectTracks(std::move(cues), shaping.tracks);
  }
  if (shaping.maxChars != 0) {
    CueShaper shaper(shaping.maxChars, shaping.maxLines, shaped.texts);
    for (Cue& cue : cues) {
      if (!shaper.Shape(cue, shaped.withoutKaraoke)) ++shaped.overLines;
    }
  }
  // A cue's parts start no earlier than it, and the gap moves only ends: the first start is the
  // first of the finished cues.
  if (shaping.offset && shaping.offset->negative) {
    const auto early = std::min_element(cues.begin(), cues.end(), StartsBefore);
    if (early != cues.end() && early->start < OffsetLength(*shaping.offset, fps)) {
      shaped.refusal = Note{Message::kOffsetBeforeZero, {ClockText(early->start)}};
      return shaped;
    }
  }
  shaped.finishing = {shaping.maxChars != 0 ? shaping.maxLines : 0, shaping.minGapFrames,
                      shaping.offset, shaping.snap, fps};
  shaped.cues = std::move(cues);
  return shaped;
}

}  // namespace tekora
