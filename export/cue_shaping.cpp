/*
 * Takes a list of cues through optional steps in a fixed order: pair tracks, select tracks, wrap
 * and split text, trim gaps, shift by an offset, snap to frames. ShapeCues runs them, each on the
 * result of the one before, and a refusal ends the run without cues. Times are whole microseconds,
 * and text is measured in characters with combining marks left out. ParseTimeOffset stands apart:
 * it turns typed text into the offset that ApplyOffset later resolves with the frame rate.
 */
#include "export/cue_shaping.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "export/draft_json.h"
#include "export/utf8.h"

namespace tekora {
namespace {

// U+3000 also lies in a range of IsCjk, but PiecesOf asks this first, so it counts as a gap and
// not as a character of its own.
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

// Punctuation that must not start a line, and the kind that must not end one.
bool IsClosing(char32_t c) {
  constexpr std::u32string_view kClosing =
      U"、。，．：；？！）」』】〉》〕｝〗〙〛”’…‥ー々ゝゞ・,.:;?!)]}%";
  return kClosing.find(c) != std::u32string_view::npos;
}
bool IsOpening(char32_t c) {
  constexpr std::u32string_view kOpening = U"（「『【〈《〔｛〖〘〚“‘([{";
  return kOpening.find(c) != std::u32string_view::npos;
}

// A piece of a line that is never broken unless it alone is too long: a word of a spaced script,
// or a CJK character with the punctuation that holds on to it.
struct Piece {
  std::size_t gapBegin;  // the spaces before it
  // Byte offsets into the line, `end` being one past the last byte, whereas `length` counts
  // characters without combining marks.
  std::size_t begin;
  std::size_t end;
  std::size_t gapLength;  // characters
  std::size_t length;
};

// Cuts a line where it may wrap. "Hello, 世界。" gives three pieces: "Hello,", then "世" with a gap of
// one space, then "界。" with no gap, because the full stop may not start a line. Spaces at the end
// of the line belong to no piece.
std::vector<Piece> PiecesOf(std::string_view line) {
  std::vector<Piece> pieces;
  std::size_t gapBegin = 0, gapLength = 0;
  bool inPiece = false;
  char32_t before = 0;  // the piece's last character
  for (std::size_t at = 0; at < line.size();) {
    const std::size_t here = at;
    const char32_t c = utf8::Next(line, at);
    if (IsSpace(c)) {
      // Only the first space of a run marks where the gap begins; the later ones just add to its
      // length.
      if (inPiece) gapBegin = here;
      inPiece = false;
      ++gapLength;
      continue;
    }
    // A break without a space needs a CJK character on at least one side. Combining marks and
    // closing punctuation stay with what precedes them, and whatever follows an opening bracket
    // stays with the bracket.
    const bool breaksBefore =
        !utf8::IsCombining(c) && !IsClosing(c) && !IsOpening(before) && (IsCjk(c) || IsCjk(before));
    if (!inPiece || breaksBefore) {
      // Where there was no space, the gap begins at the piece itself and has length 0, so joining
      // the two pieces again adds nothing.
      pieces.push_back({inPiece ? here : gapBegin, here, here, inPiece ? 0 : gapLength, 0});
      gapLength = 0;
    }
    pieces.back().end = at;
    if (!utf8::IsCombining(c)) ++pieces.back().length;
    inPiece = true;
    before = c;
  }
  return pieces;
}

// Cuts a piece too long for any line into parts of `maxChars`, never before a combining mark.
void AppendHardBroken(std::string_view text, std::size_t maxChars, std::vector<std::string>& lines,
                      std::string& current, std::size_t& currentLength) {
  // Expects `current` to be empty and leaves the last part in it, so that the next piece may still
  // join that line. Ten characters at a limit of 4 push two lines of 4 and leave 2 behind.
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t here = at;
    const char32_t c = utf8::Next(text, at);
    if (!utf8::IsCombining(c)) {
      // The full line is pushed only when another base character arrives, so marks that follow its
      // last character still join it.
      if (currentLength == maxChars) {
        lines.push_back(std::move(current));
        current.clear();
        currentLength = 0;
      }
      ++currentLength;
    }
    current.append(text.substr(here, at - here));
  }
}

// Fills each line with as many pieces as fit. "aaa bb cccc" at 6 characters: "bb" joins, as 3 + 1
// + 2 is 6, but "cccc" would make 11, so the lines are "aaa bb" and "cccc".
void WrapLine(std::string_view line, std::size_t maxChars, std::vector<std::string>& lines) {
  if (VisibleLength(line) <= maxChars) {
    lines.emplace_back(line);
    return;
  }
  std::string current;
  std::size_t currentLength = 0;
  for (const Piece& piece : PiecesOf(line)) {
    const std::string_view words = line.substr(piece.begin, piece.end - piece.begin);
    const bool first = current.empty();
    if (!first && currentLength + piece.gapLength + piece.length <= maxChars) {
      // Spaces inside a line are copied as typed; those at a wrap are dropped, because a new line
      // starts from the piece alone.
      current.append(line.substr(piece.gapBegin, piece.begin - piece.gapBegin)).append(words);
      currentLength += piece.gapLength + piece.length;
      continue;
    }
    if (!first) {
      lines.push_back(std::move(current));
      // A moved-from string has no specified content, so it is cleared before it is used again.
      current.clear();
      currentLength = 0;
    }
    if (piece.length <= maxChars) {
      current.assign(words);
      currentLength = piece.length;
    } else {
      AppendHardBroken(words, maxChars, lines, current, currentLength);
    }
  }
  if (!current.empty()) lines.push_back(std::move(current));
}

// The views point into `text`, which must outlive them. Empty text gives one empty line, and a
// line break at the end gives an empty last line.
std::vector<std::string_view> LinesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t at = 0;;) {
    const std::size_t end = text.find('\n', at);
    // At the last line `end` is npos and the count is huge, which substr cuts to what is left.
    lines.push_back(text.substr(at, end - at));
    if (end == std::string_view::npos) return lines;
    at = end + 1;
  }
}

// Whether every line has at most `maxChars` characters and there are at most `maxLines` (0: any
// number): most captions, which then need no copy.
bool FitsLines(std::string_view text, std::size_t maxChars, std::size_t maxLines) {
  std::size_t lines = 0;
  for (std::size_t at = 0;; ++lines) {
    const std::size_t end = text.find('\n', at);
    if (VisibleLength(text.substr(at, end - at)) > maxChars) return false;
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  // `lines` has counted the line breaks, one fewer than the lines.
  return maxLines == 0 || lines + 1 <= maxLines;
}

// The length of `frames` frames in microseconds. The product is rounded once, so 3 frames at 30 a
// second are 100,000 and not three times 33,333. `fps` must be above zero.
std::uint64_t FrameLength(double fps, std::uint64_t frames) {
  return static_cast<std::uint64_t>(std::llround(static_cast<double>(frames) * 1e6 / fps));
}

// True when the shared time is at least half of the shorter cue. 0 to 2 s and 1 to 4 s share 1 s
// of the shorter 2 s, which is just enough; cues that only touch do not overlap.
bool Overlap(const Cue& a, const Cue& b) {
  const std::uint64_t from = std::max(a.start, b.start);
  const std::uint64_t to = std::min(a.end, b.end);
  if (to <= from) return false;
  const std::uint64_t shorter = std::min(a.end - a.start, b.end - b.start);
  return 2 * (to - from) >= shorter;
}

void SortByStart(std::vector<Cue>& cues) {
  std::stable_sort(cues.begin(), cues.end(),
                   [](const Cue& a, const Cue& b) { return a.start < b.start; });
}

std::vector<Cue> SelectTracks(std::vector<Cue> cues, const std::vector<std::uint32_t>& indices) {
  std::erase_if(cues, [&](const Cue& cue) {
    return std::find(indices.begin(), indices.end(), cue.track) == indices.end();
  });
  return cues;
}

// Cuts to the millisecond: 3,723,004,999 microseconds read 01:02:03,004.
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
    // Twelve digits keep the value below 10^12, so UnitOffset can multiply it by a million and
    // stay within 64 bits.
    if (at - from >= 12) return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(text[at++] - '0');
  }
  if (at == from) return std::nullopt;
  return value;
}

// Reads hours, minutes, seconds and frames; every group but the hours has exactly two digits.
// `offset` arrives with its sign set. Frames are kept apart from the microseconds because their
// length depends on a rate that is not known here: "01:00:00:12" gives 3,600,000,000 and 12.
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
  // The hours are checked before they are multiplied, as twelve digits of them would overflow.
  if (parts[0] > kLatestOffset / 3'600'000'000 || parts[3] > kMostFrames) return std::nullopt;
  offset.microseconds = ((parts[0] * 60 + parts[1]) * 60 + parts[2]) * 1'000'000;
  offset.frames = parts[3];
  return offset;
}

// "3600s", "1.5s", "500ms", "0.5ms": a decimal number and its unit.
std::optional<TimeOffset> UnitOffset(std::string_view text, TimeOffset offset) {
  std::uint64_t scale;
  // "ms" has to be tried first, since it ends in "s" too.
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
    // Counts the places, leading zeros included, so that ".05" is 5 over 100 and not 5 over 10.
    for (std::size_t i = from; i < at; ++i) fractionScale *= 10;
  }
  if (at != text.size()) return std::nullopt;
  // Whole numbers keep this exact down to the microsecond: "1.5s" is 1,000,000 + 5 * 1,000,000 /
  // 10, or 1,500,000. Anything finer is cut.
  offset.microseconds = *whole * scale + fraction * scale / fractionScale;
  if (offset.microseconds > kLatestOffset) return std::nullopt;
  return offset;
}

}  // namespace

// An "e" followed by a combining accent counts as one. ASCII bytes take the short way, as none of
// them is a combining mark.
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

// The sign is taken off first and applies to both forms; a colon then tells a timecode from a
// number with a unit.
std::optional<TimeOffset> ParseTimeOffset(std::string_view text) {
  TimeOffset offset;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    offset.negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.find(':') != std::string_view::npos) return TimecodeOffset(text, offset);
  return UnitOffset(text, offset);
}

// Merges cues of different tracks that are shown together into one cue with the lines of both. The
// cues must come sorted by start, because the search for partners stops at the first one that
// starts at or after the end of cue `i`. Partners are measured against cue `i` alone, not against
// each other.
std::vector<Cue> PairTracks(std::vector<Cue> cues) {
  std::vector<bool> taken(cues.size(), false);
  std::vector<Cue> paired;
  paired.reserve(cues.size());
  std::vector<std::size_t> group;
  for (std::size_t i = 0; i < cues.size(); ++i) {
    if (taken[i]) continue;
    group.assign(1, i);
    for (std::size_t j = i + 1; j < cues.size() && cues[j].start < cues[i].end; ++j) {
      // A group takes one cue from each track; a second one from the same track stays free to lead
      // or join a later group.
      const bool trackInGroup = std::any_of(group.begin(), group.end(), [&](std::size_t k) {
        return cues[k].track == cues[j].track;
      });
      if (taken[j] || trackInGroup || !Overlap(cues[i], cues[j])) continue;
      group.push_back(j);
      taken[j] = true;
    }
    // The earlier-listed track's lines first, and its cue's times.
    std::stable_sort(group.begin(), group.end(),
                     [&](std::size_t a, std::size_t b) { return cues[a].track < cues[b].track; });
    Cue cue = std::move(cues[group.front()]);
    for (std::size_t k = 1; k < group.size(); ++k)
      cue.text.append("\n").append(cues[group[k]].text);
    paired.push_back(std::move(cue));
  }
  // A merged cue takes the times of its front track, which may start later than the cue that led
  // the group, so the order has to be restored.
  SortByStart(paired);
  return paired;
}

std::string WrapLines(std::string_view text, std::size_t maxChars) {
  std::vector<std::string> lines;
  for (const std::string_view line : LinesOf(text)) WrapLine(line, maxChars, lines);
  std::string wrapped;
  for (const std::string& line : lines) {
    if (!wrapped.empty()) wrapped += '\n';
    wrapped += line;
  }
  return wrapped;
}

// Shares out the cue's time by the characters in each part. Lines of 10, 20 and 10 characters, two
// to a part, in a cue from 0 to 4 s: the first part ends at 4 * 30 / 40 = 3 s and the second runs
// from 3 to 4 s.
std::vector<Cue> SplitByLines(const Cue& cue, std::size_t maxLines) {
  const std::vector<std::string_view> lines = LinesOf(cue.text);
  if (maxLines == 0 || lines.size() <= maxLines) return {cue};
  std::size_t total = 0;
  for (const std::string_view line : lines) total += VisibleLength(line);
  std::vector<Cue> parts;
  const std::uint64_t span = cue.end - cue.start;
  std::size_t charsBefore = 0;
  for (std::size_t first = 0; first < lines.size(); first += maxLines) {
    Cue part = cue;
    part.text.clear();
    const std::size_t last = std::min(first + maxLines, lines.size());
    for (std::size_t i = first; i < last; ++i) {
      if (i > first) part.text += '\n';
      part.text.append(lines[i]);
      charsBefore += VisibleLength(lines[i]);
    }
    // Each part starts where the last one ended, and the final part takes the cue's own end, so
    // rounding leaves no hole. The divisor is at least 1 for a cue whose lines are all empty.
    part.start = parts.empty() ? cue.start : parts.back().end;
    // Long double keeps a product of microseconds and characters exact.
    part.end =
        last == lines.size()
            ? cue.end
            : cue.start + static_cast<std::uint64_t>(static_cast<long double>(span) * charsBefore /
                                                     std::max<std::size_t>(total, 1));
    parts.push_back(std::move(part));
  }
  return parts;
}

// Ends cues earlier so that `gapFrames` frames stay free before the next cue of the same track;
// starts never move. Each track's cues must be in start order. At 25 frames a second and a gap of
// 2, a cue ending at 1,990,000 before one starting at 2,000,000 now ends at 1,920,000.
void TrimGaps(std::vector<Cue>& cues, std::uint32_t gapFrames, double fps) {
  const std::uint64_t gap = FrameLength(fps, gapFrames);
  const std::uint64_t frame = FrameLength(fps, 1);
  // The start of the next cue of each track, found from the end.
  std::unordered_map<std::uint32_t, std::uint64_t> nextStart;
  for (std::size_t i = cues.size(); i-- > 0;) {
    Cue& cue = cues[i];
    // The insertion succeeds only for the last cue of a track, which has nothing after it to keep
    // clear of.
    const auto [next, first] = nextStart.try_emplace(cue.track, cue.start);
    if (first) continue;
    // The times are unsigned, so a next cue that starts within the gap from zero would wrap round.
    const std::uint64_t latest = next->second > gap ? next->second - gap : 0;
    // A cue keeps one frame, or its own length if shorter, even where that narrows the gap. From
    // 1,900,000 to 1,990,000 with the limit at 1,920,000 and frames of 40,000, it ends at
    // 1,940,000.
    if (cue.end > latest) cue.end = std::max(latest, std::min(cue.end, cue.start + frame));
    next->second = cue.start;
  }
}

bool ApplyOffset(std::vector<Cue>& cues, const TimeOffset& offset, double fps) {
  const std::uint64_t shift = offset.microseconds + FrameLength(fps, offset.frames);
  // All cues are checked before one is changed, so a false result leaves the list as it was. A cue
  // that starts exactly at the shift lands on zero.
  if (offset.negative &&
      std::any_of(cues.begin(), cues.end(), [&](const Cue& cue) { return cue.start < shift; })) {
    return false;
  }
  for (Cue& cue : cues) {
    cue.start = offset.negative ? cue.start - shift : cue.start + shift;
    cue.end = offset.negative ? cue.end - shift : cue.end + shift;
  }
  return true;
}

// Goes through the frame number, so rounding errors do not add up over a long draft. At 25 frames
// a second, 1,030,000 is frame 25.75, which rounds to 26 and comes back as 1,040,000.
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
  }
}

ShapedCues ShapeCues(std::vector<Cue> cues, const CueShaping& shaping,
                     const std::vector<TextTrack>& textTracks, double fps) {
  ShapedCues shaped;
  // A merged cue carries the track of its front cue, and the selection below goes by that.
  if (shaping.pairTracks) cues = PairTracks(std::move(cues));
  if (!shaping.tracks.empty()) {
    std::vector<std::uint32_t> indices;
    for (const std::uint32_t number : shaping.tracks) {
      // Track numbers count from 1 in the order of `textTracks`, while cues carry the track's
      // index, hence the lookup further down.
      if (number == 0 || number > textTracks.size()) {
        shaped.refusal = Note{Message::kNoSuchTextTrack,
                              {std::to_string(number), std::to_string(textTracks.size())}};
        return shaped;
      }
      indices.push_back(textTracks[number - 1].index);
    }
    cues = SelectTracks(std::move(cues), indices);
  }
  // The line limit is applied only together with a character limit; a `maxLines` of 0 means no
  // splitting.
  if (shaping.maxChars != 0) {
    std::vector<Cue> split;
    split.reserve(cues.size());
    for (Cue& cue : cues) {
      if (!FitsLines(cue.text, shaping.maxChars, shaping.maxLines)) {
        cue.text = WrapLines(cue.text, shaping.maxChars);
        if (LinesOf(cue.text).size() > shaping.maxLines && shaping.maxLines != 0) {
          for (Cue& part : SplitByLines(cue, shaping.maxLines)) split.push_back(std::move(part));
          continue;
        }
      }
      split.push_back(std::move(cue));
    }
    cues = std::move(split);
  }
  // Comes after splitting, whose parts touch each other, so the gap opens between them as well.
  if (shaping.minGapFrames != 0) TrimGaps(cues, shaping.minGapFrames, fps);
  if (shaping.offset && !ApplyOffset(cues, *shaping.offset, fps)) {
    // The earliest start is the furthest the cues can move back. There is at least one cue here,
    // since ApplyOffset refuses only because of one.
    const auto early = std::min_element(
        cues.begin(), cues.end(), [](const Cue& a, const Cue& b) { return a.start < b.start; });
    shaped.refusal = Note{Message::kOffsetBeforeZero, {ClockText(early->start)}};
    return shaped;
  }
  // Last, because an offset in seconds or milliseconds can move the cues off the frame grid again.
  if (shaping.snap) SnapToFrames(cues, fps);
  shaped.cues = std::move(cues);
  return shaped;
}

}  // namespace tekora
