#include "export/captions/cue_shaping.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numeric>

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

// The digits of `text` from `at` as a number, advancing `at`; nullopt when there are none or
// too many.
std::optional<std::uint64_t> Digits(std::string_view text, std::size_t& at) {
  const std::size_t from = at;
  std::uint64_t value = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
    if (at - from >= 12) return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(text[at++] - '0');
  }
  if (at == from) return std::nullopt;
  return value;
}

std::optional<TimeOffset> TimecodeOffset(std::string_view text, TimeOffset offset) {
  std::uint64_t parts[4];
  std::size_t at = 0;
  for (int i = 0; i < 4; ++i) {
    if (i > 0 && (at >= text.size() || text[at++] != ':')) return std::nullopt;
    const std::size_t from = at;
    const std::optional<std::uint64_t> part = Digits(text, at);
    if (!part || (i > 0 && at - from != 2)) return std::nullopt;
    parts[i] = *part;
  }
  if (at != text.size() || parts[1] >= 60 || parts[2] >= 60) return std::nullopt;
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
  std::size_t at = 0;
  const std::optional<std::uint64_t> whole = Digits(text, at);
  if (!whole) return std::nullopt;
  std::uint64_t fraction = 0, fractionScale = 1;
  if (at < text.size() && text[at] == '.') {
    ++at;
    const std::size_t from = at;
    const std::optional<std::uint64_t> digits = Digits(text, at);
    if (!digits) return std::nullopt;
    fraction = *digits;
    for (std::size_t i = from; i < at; ++i) fractionScale *= 10;
  }
  if (at != text.size()) return std::nullopt;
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
  constexpr std::size_t kBlock = 64 * 1024;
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

void FinishCues(std::span<const Cue* const> cues, const CueFinishing& finishing,
                const CueSink& onCue) {
  const double fps = finishing.fps;
  const std::uint64_t gap = FrameLength(fps, finishing.minGapFrames), frame = FrameLength(fps, 1);
  const std::uint64_t shift = finishing.offset ? OffsetLength(*finishing.offset, fps) : 0;
  std::vector<std::uint64_t> next;
  if (finishing.minGapFrames != 0) {
    next = NextStartsOfTracks(cues.size(), [&](std::size_t i) -> const Cue& { return *cues[i]; });
  }
  std::vector<TimedWord> words;  // a cue's, moved with it
  for (std::size_t i = 0; i < cues.size(); ++i) {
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
      onCue(cue);
    });
  }
}

ShapedCues ShapeCues(std::vector<Cue> cues, const CueShaping& shaping,
                     const std::vector<TextTrack>& textTracks, double fps) {
  ShapedCues shaped;
  if (shaping.words == WordTimings::PerWord) cues = SplitIntoWords(std::move(cues));
  if (shaping.pairTracks) cues = PairTracks(std::move(cues), shaped.texts, &shaped.withoutKaraoke);
  if (!shaping.tracks.empty()) {
    for (const std::uint32_t number : shaping.tracks) {
      if (number == 0 || number > textTracks.size()) {
        shaped.refusal = Note{Message::kNoSuchTextTrack,
                              {std::to_string(number), std::to_string(textTracks.size())}};
        return shaped;
      }
    }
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
