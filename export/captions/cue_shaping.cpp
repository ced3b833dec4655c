#include "export/captions/cue_shaping.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "export/draft/draft_json.h"
#include "export/base/std_compat.h"
#include "export/base/utf8.h"

namespace tekora {
namespace {

bool IsSpace(char32_t c) {
  return c == ' ' || c == '\t' || c == 0xA0 || c == 0x3000 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x202F || c == 0x205F;
}

// Scripts written without spaces, where a line may break between any two characters. Hangul is
// written with spaces and breaks at them.
bool IsCjk(char32_t c) {
  return (c >= 0x2E80 && c <= 0x2FDF) || (c >= 0x3000 && c <= 0x303F) ||
         (c >= 0x3040 && c <= 0x31FF) || (c >= 0x3400 && c <= 0x4DBF) ||
         (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

// A list of characters sorted at compile time, searched in a few steps: wrapping asks about
// every character of a long caption.
template <std::size_t N>
constexpr std::array<char32_t, N - 1> SortedSet(const char32_t (&characters)[N]) {
  std::array<char32_t, N - 1> sorted{};
  std::copy(characters, characters + N - 1, sorted.begin());  // without the terminating null
  std::sort(sorted.begin(), sorted.end());
  return sorted;
}

// Punctuation that must not start a line, and the kind that must not end one.
bool IsClosing(char32_t c) {
  static constexpr auto kClosing =
      SortedSet(U"、。，．：；？！）」』】〉》〕｝〗〙〛”’…‥ー々ゝゞ・,.:;?!)]}%");
  return std::binary_search(kClosing.begin(), kClosing.end(), c);
}
bool IsOpening(char32_t c) {
  static constexpr auto kOpening = SortedSet(U"（「『【〈《〔｛〖〘〚“‘([{");
  return std::binary_search(kOpening.begin(), kOpening.end(), c);
}

// A piece of a line that is never broken unless it alone is too long: a word of a spaced script,
// or a CJK character with the punctuation that holds on to it.
struct Piece {
  std::size_t gapBegin;  // the spaces before it
  std::size_t begin;
  std::size_t end;
  std::size_t gapLength;  // characters
  std::size_t length;
};

void PiecesOf(std::string_view line, std::vector<Piece>& pieces) {
  pieces.clear();
  std::size_t gapBegin = 0, gapLength = 0;
  bool inPiece = false;
  char32_t before = 0;  // the piece's last character
  for (std::size_t at = 0; at < line.size();) {
    const std::size_t here = at;
    const char32_t c = utf8::Next(line, at);
    if (IsSpace(c)) {
      if (inPiece) gapBegin = here;
      inPiece = false;
      ++gapLength;
      continue;
    }
    // Only CJK breaks inside a word: the cheap question first, for the scripts without it.
    const bool breaksBefore =
        (IsCjk(c) || IsCjk(before)) && !utf8::IsCombining(c) && !IsClosing(c) && !IsOpening(before);
    if (!inPiece || breaksBefore) {
      pieces.push_back({inPiece ? here : gapBegin, here, here, inPiece ? 0 : gapLength, 0});
      gapLength = 0;
    }
    pieces.back().end = at;
    if (!utf8::IsCombining(c)) ++pieces.back().length;
    inPiece = true;
    before = c;
  }
}

// Calls `onLine` with each of `text`'s lines (joined by "\n").
template <typename OnLine>
void ForEachLine(std::string_view text, OnLine&& onLine) {
  for (std::size_t at = 0;;) {
    const std::size_t end = text.find('\n', at);
    onLine(text.substr(at, end - at));
    if (end == std::string_view::npos) return;
    at = end + 1;
  }
}

std::size_t LineCount(std::string_view text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
}

// Wraps text after text in the same buffers, so that a run over many captions allocates only
// while its buffers grow.
class LineWrapper {
 public:
  explicit LineWrapper(std::size_t maxChars) : maxChars_(maxChars) {}

  // `text` with its lines wrapped, valid until the next call.
  std::string_view Wrap(std::string_view text) {
    wrapped_.clear();
    ForEachLine(text, [this](std::string_view line) { WrapLine(line); });
    return wrapped_;
  }

 private:
  // The lines so far are joined by "\n", but for the empty ones that come first.
  void Finish(std::string_view line) {
    if (!wrapped_.empty()) wrapped_ += '\n';
    wrapped_.append(line);
  }
  void FinishCurrent() {
    Finish(line_.substr(currentBegin_, currentEnd_ - currentBegin_));
    currentBegin_ = currentEnd_;
    currentLength_ = 0;
  }

  // A line being filled is a part of the caption's line, as the pieces and the spaces between
  // them follow each other there: it is copied once, when finished.
  void WrapLine(std::string_view line) {
    if (VisibleLength(line) <= maxChars_) {
      Finish(line);
      return;
    }
    line_ = line;
    currentBegin_ = currentEnd_ = 0;
    currentLength_ = 0;
    PiecesOf(line, pieces_);
    for (const Piece& piece : pieces_) {
      const bool first = currentEnd_ == currentBegin_;
      if (!first && currentLength_ + piece.gapLength + piece.length <= maxChars_) {
        currentEnd_ = piece.end;
        currentLength_ += piece.gapLength + piece.length;
        continue;
      }
      if (!first) FinishCurrent();
      currentBegin_ = currentEnd_ = piece.begin;
      if (piece.length <= maxChars_) {
        currentEnd_ = piece.end;
        currentLength_ = piece.length;
      } else {
        AppendHardBroken(piece);
      }
    }
    if (currentEnd_ != currentBegin_) FinishCurrent();
  }

  // Cuts a piece too long for any line into parts of `maxChars_`, never before a combining mark.
  void AppendHardBroken(const Piece& piece) {
    const std::string_view text = line_.substr(0, piece.end);
    for (std::size_t at = piece.begin; at < piece.end;) {
      const char32_t c = utf8::Next(text, at);
      if (!utf8::IsCombining(c)) {
        if (currentLength_ == maxChars_) FinishCurrent();
        ++currentLength_;
      }
      currentEnd_ = at;
    }
  }

  std::size_t maxChars_;
  std::string wrapped_;
  std::string_view line_;                          // the one being wrapped
  std::size_t currentBegin_ = 0, currentEnd_ = 0;  // the line being filled, in line_
  std::size_t currentLength_ = 0;
  std::vector<Piece> pieces_;
};

// The code points of valid UTF-8, counted without decoding them: never fewer than the
// characters VisibleLength counts.
std::size_t CodePoints(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;  // not a continuation byte
  }));
}

// Whether every line has at most `maxChars` characters and there are at most `maxLines` (0: any
// number): most captions, which then need no copy, and most of them short enough to need no
// decoding either.
bool FitsLines(std::string_view text, std::size_t maxChars, std::size_t maxLines) {
  std::size_t lines = 0;
  for (std::size_t at = 0;; ++lines) {
    const std::size_t end = text.find('\n', at);
    const std::string_view line = text.substr(at, end - at);
    if (CodePoints(line) > maxChars && VisibleLength(line) > maxChars) return false;
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return maxLines == 0 || lines + 1 <= maxLines;
}

std::uint64_t FrameLength(double fps, std::uint64_t frames) {
  return static_cast<std::uint64_t>(std::llround(static_cast<double>(frames) * 1e6 / fps));
}

bool Overlap(const Cue& a, const Cue& b) {
  const std::uint64_t from = std::max(a.start, b.start);
  const std::uint64_t to = std::min(a.end, b.end);
  if (to <= from) return false;
  const std::uint64_t shorter = std::min(a.end - a.start, b.end - b.start);
  return 2 * (to - from) >= shorter;
}

bool StartsBefore(const Cue& a, const Cue& b) { return a.start < b.start; }

void SortByStart(std::vector<Cue>& cues) {
  std::stable_sort(cues.begin(), cues.end(), StartsBefore);
}

// Appends the cue split into consecutive cues of at most `maxLines` lines (0: any number), each
// viewing a part of its text, its time shared out in proportion to their characters.
void AppendSplit(const Cue& cue, std::size_t maxLines, std::vector<Cue>& parts) {
  const std::size_t lines = LineCount(cue.text);
  if (maxLines == 0 || lines <= maxLines) {
    parts.push_back(cue);
    return;
  }
  std::size_t total = 0;
  ForEachLine(cue.text, [&](std::string_view line) { total += VisibleLength(line); });
  const std::uint64_t span = cue.end - cue.start;
  std::size_t line = 0, charsBefore = 0, partBegin = 0;
  std::uint64_t partStart = cue.start;
  ForEachLine(cue.text, [&](std::string_view text) {
    charsBefore += VisibleLength(text);
    ++line;
    if (line % maxLines != 0 && line != lines) return;
    const std::size_t partEnd =
        static_cast<std::size_t>(text.data() - cue.text.data()) + text.size();
    Cue part = cue;
    part.text = cue.text.substr(partBegin, partEnd - partBegin);
    part.start = partStart;
    // Long double keeps a product of microseconds and characters exact.
    part.end =
        line == lines
            ? cue.end
            : cue.start + static_cast<std::uint64_t>(static_cast<long double>(span) * charsBefore /
                                                     std::max<std::size_t>(total, 1));
    parts.push_back(part);
    partBegin = partEnd + 1;
    partStart = part.end;
  });
}

// Lines wrapped to `maxChars` and cues split into `maxLines`: most captions already fit and stay
// as they are, in the same vector.
void ShapeLines(std::vector<Cue>& cues, std::size_t maxChars, std::size_t maxLines, CueTexts& texts,
                std::size_t& withoutKaraoke) {
  LineWrapper wrapper(maxChars);
  bool splits = false;
  for (Cue& cue : cues) {
    if (FitsLines(cue.text, maxChars, maxLines)) continue;
    // Wrapped or split, the words no longer line up with the cue's lines.
    if (!cue.words.empty()) {
      cue.words = {};
      ++withoutKaraoke;
    }
    cue.text = texts.Keep(wrapper.Wrap(cue.text));
    splits = splits || (maxLines != 0 && LineCount(cue.text) > maxLines);
  }
  if (!splits) return;
  std::vector<Cue> split;
  split.reserve(cues.size());
  for (const Cue& cue : cues) AppendSplit(cue, maxLines, split);
  cues = std::move(split);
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

std::size_t VisibleLength(std::string_view text) {
  std::size_t length = 0;
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {
      ++at;
      ++length;
      continue;
    }
    if (!utf8::IsCombining(utf8::Next(text, at))) ++length;
  }
  return length;
}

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

std::span<TimedWord> CueWords::Keep(std::span<const TimedWord> words) {
  constexpr std::size_t kBlock = 4096;
  if (capacity_ - used_ < words.size()) {
    capacity_ = std::max(kBlock, words.size());
    blocks_.push_back(std::make_unique<TimedWord[]>(capacity_));
    used_ = 0;
  }
  TimedWord* const kept = blocks_.back().get() + used_;
  std::copy(words.begin(), words.end(), kept);
  used_ += words.size();
  return {kept, words.size()};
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

// The paired cues take the places of the first ones in the same vector: every cue before the
// one a group starts from is in an earlier group.
std::vector<Cue> PairTracks(std::vector<Cue> cues, CueTexts& texts, std::size_t* withoutKaraoke) {
  std::vector<bool> taken(cues.size(), false);
  std::vector<std::size_t> group;
  std::string lines;
  std::size_t paired = 0;
  for (std::size_t i = 0; i < cues.size(); ++i) {
    if (taken[i]) continue;
    group.assign(1, i);
    for (std::size_t j = i + 1; j < cues.size() && cues[j].start < cues[i].end; ++j) {
      const bool trackInGroup = std::any_of(group.begin(), group.end(), [&](std::size_t k) {
        return cues[k].track == cues[j].track;
      });
      if (taken[j] || trackInGroup || !Overlap(cues[i], cues[j])) continue;
      group.push_back(j);
      taken[j] = true;
    }
    Cue cue = cues[i];
    if (group.size() > 1) {
      // The earlier-listed track's lines first, and its cue's times.
      std::stable_sort(group.begin(), group.end(),
                       [&](std::size_t a, std::size_t b) { return cues[a].track < cues[b].track; });
      cue = cues[group.front()];
      lines.assign(cue.text);
      for (std::size_t k = 1; k < group.size(); ++k) lines.append("\n").append(cues[group[k]].text);
      cue.text = texts.Keep(lines);
      for (const std::size_t k : group) {
        if (!cues[k].words.empty() && withoutKaraoke != nullptr) ++*withoutKaraoke;
      }
      cue.words = {};
    }
    cues[paired++] = cue;
  }
  cues.resize(paired);
  // Most often still in order: then no sort, and none of its room.
  if (!std::is_sorted(cues.begin(), cues.end(), StartsBefore)) SortByStart(cues);
  return cues;
}

std::string WrapLines(std::string_view text, std::size_t maxChars) {
  return std::string(LineWrapper(maxChars).Wrap(text));
}

std::vector<Cue> SplitByLines(const Cue& cue, std::size_t maxLines) {
  std::vector<Cue> parts;
  AppendSplit(cue, maxLines, parts);
  return parts;
}

void TrimGaps(std::vector<Cue>& cues, std::uint32_t gapFrames, double fps) {
  const std::uint64_t gap = FrameLength(fps, gapFrames);
  const std::uint64_t frame = FrameLength(fps, 1);
  // The start of the next cue of each track, found from the end; by track index rather than in
  // a map, as old drafts have a track for each caption.
  std::uint32_t lastTrack = 0;
  for (const Cue& cue : cues) lastTrack = std::max(lastTrack, cue.track);
  std::vector<std::optional<std::uint64_t>> nextStart(cues.empty() ? 0 : lastTrack + 1);
  for (std::size_t i = cues.size(); i-- > 0;) {
    Cue& cue = cues[i];
    std::optional<std::uint64_t>& next = nextStart[cue.track];
    if (next) {
      const std::uint64_t latest = *next > gap ? *next - gap : 0;
      if (cue.end > latest) cue.end = std::max(latest, std::min(cue.end, cue.start + frame));
      for (TimedWord& word : cue.words) {
        word.start = std::min(word.start, cue.end);
        word.end = std::min(word.end, cue.end);
      }
    }
    next = cue.start;
  }
}

bool ApplyOffset(std::vector<Cue>& cues, const TimeOffset& offset, double fps) {
  const std::uint64_t shift = offset.microseconds + FrameLength(fps, offset.frames);
  if (offset.negative &&
      std::any_of(cues.begin(), cues.end(), [&](const Cue& cue) { return cue.start < shift; })) {
    return false;
  }
  const auto shifted = [&](std::uint64_t time) {
    return offset.negative ? time - shift : time + shift;
  };
  for (Cue& cue : cues) {
    cue.start = shifted(cue.start);
    cue.end = shifted(cue.end);
    for (TimedWord& word : cue.words) {
      word.start = shifted(word.start);
      word.end = shifted(word.end);
    }
  }
  return true;
}

void SnapToFrames(std::vector<Cue>& cues, double fps) {
  const auto snapped = [fps](std::uint64_t time) {
    const double frame = std::round(static_cast<double>(time) * fps / 1e6);
    return static_cast<std::uint64_t>(std::llround(frame * 1e6 / fps));
  };
  const std::uint64_t oneFrame = FrameLength(fps, 1);
  for (Cue& cue : cues) {
    cue.start = snapped(cue.start);
    // A cue shorter than half a frame would vanish: it keeps one frame.
    cue.end = std::max(snapped(cue.end), cue.start + oneFrame);
    // Its words on frames too, inside it and in order.
    std::uint64_t earliest = cue.start;
    for (TimedWord& word : cue.words) {
      word.start = std::clamp(snapped(word.start), earliest, cue.end);
      word.end = std::clamp(snapped(word.end), word.start, cue.end);
      earliest = word.start;
    }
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
    ShapeLines(cues, shaping.maxChars, shaping.maxLines, shaped.texts, shaped.withoutKaraoke);
  }
  if (shaping.minGapFrames != 0) TrimGaps(cues, shaping.minGapFrames, fps);
  if (shaping.offset && !ApplyOffset(cues, *shaping.offset, fps)) {
    const auto early = std::min_element(
        cues.begin(), cues.end(), [](const Cue& a, const Cue& b) { return a.start < b.start; });
    shaped.refusal = Note{Message::kOffsetBeforeZero, {ClockText(early->start)}};
    return shaped;
  }
  if (shaping.snap) SnapToFrames(cues, fps);
  shaped.cues = std::move(cues);
  return shaped;
}

}  // namespace tekora
