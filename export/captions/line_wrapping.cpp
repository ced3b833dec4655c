#include "export/captions/line_wrapping.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "export/captions/cue_shaping.h"
#include "export/base/graphemes.h"
#include "export/base/utf8.h"

namespace tekora {

// A piece of a line that is never broken unless it alone is too long: a word of a spaced script
// (no-break spaces hold its parts together), or a CJK character with the punctuation that holds
// on to it. Byte offsets into the line, lengths in characters.
struct LinePiece {
  std::size_t gapBegin;  // the spaces before it, which a break drops
  std::size_t begin;
  std::size_t end;
  std::size_t gapLength;
  std::size_t length;
};

namespace {

// The spaces a line may break at, and which go at a break. The no-break spaces (U+00A0, U+2007,
// U+202F: « oui », 100 000 €) are none of them.
bool IsBreakingSpace(char32_t c) {
  return c == ' ' || c == '\t' || c == 0x3000 || (c >= 0x2000 && c <= 0x2006) ||
         (c >= 0x2008 && c <= 0x200A) || c == 0x205F;
}

bool IsNoBreakSpace(char32_t c) { return c == 0xA0 || c == 0x2007 || c == 0x202F; }

// Format characters a reader does not see: zero-width space, direction marks and embeddings, the
// word joiner and its kin, the byte-order mark; each is a cluster of its own, of no width.
bool IsInvisible(char32_t c) {
  return c == 0x200B || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF;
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

// One character of a line: a cluster, its first code point, and whether it stands alone.
struct Cluster {
  std::size_t begin;
  std::size_t end;
  char32_t first;
  bool single;  // of one code point

  std::size_t Width() const { return single && IsInvisible(first) ? 0 : 1; }
  bool IsSpace() const { return single && IsBreakingSpace(first); }
  bool HoldsOn() const { return single && IsNoBreakSpace(first); }
};

template <typename OnCluster>
void ForEachCluster(std::string_view text, std::size_t from, std::size_t to,
                    OnCluster&& onCluster) {
  const std::string_view part = text.substr(0, to);
  for (std::size_t at = from; at < to;) {
    const std::size_t end = graphemes::ClusterEnd(part, at);
    std::size_t next = at;
    const char32_t first = utf8::Next(part, next);
    onCluster(Cluster{at, end, first, next == end});
    at = end;
  }
}

// Calls `onPiece` with each piece of `line`, in order.
template <typename OnPiece>
void ForEachPiece(std::string_view line, OnPiece&& onPiece) {
  LinePiece piece{0, 0, 0, 0, 0};
  std::size_t gapBegin = 0, gapLength = 0;
  bool inPiece = false, any = false;
  char32_t before = 0;  // the first code point of the piece's last character
  bool beforeHoldsOn = false;
  ForEachCluster(line, 0, line.size(), [&](const Cluster& cluster) {
    if (cluster.IsSpace()) {
      if (inPiece) gapBegin = cluster.begin;
      inPiece = false;
      ++gapLength;
      return;
    }
    const std::size_t width = cluster.Width();
    // Only CJK breaks inside a word: the cheap question first, for the scripts without it.
    const bool breaksBefore = inPiece && width > 0 && (IsCjk(cluster.first) || IsCjk(before)) &&
                              !IsClosing(cluster.first) && !IsOpening(before) &&
                              !cluster.HoldsOn() && !beforeHoldsOn;
    if (!inPiece || breaksBefore) {
      if (any) onPiece(static_cast<const LinePiece&>(piece));
      piece = {inPiece ? cluster.begin : gapBegin, cluster.begin, cluster.begin,
               inPiece ? 0 : gapLength, 0};
      gapLength = 0;
      any = true;
    }
    piece.end = cluster.end;
    piece.length += width;
    inPiece = true;
    if (width > 0) {
      before = cluster.first;
      beforeHoldsOn = cluster.HoldsOn();
    }
  });
  if (any) onPiece(static_cast<const LinePiece&>(piece));
}

// The code points of valid UTF-8, counted without decoding them: never fewer than the
// characters VisibleLength counts.
std::size_t CodePoints(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;  // not a continuation byte
  }));
}

}  // namespace

std::size_t VisibleLength(std::string_view text) {
  std::size_t length = 0;
  ForEachCluster(text, 0, text.size(), [&](const Cluster& cluster) { length += cluster.Width(); });
  return length;
}

std::size_t LineCount(std::string_view text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
}

// Most captions fit, and most of them are short enough to need no decoding either.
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

std::string_view LineWrapper::Wrap(std::string_view text) {
  wrapped_.clear();
  ForEachLine(text, [this](std::string_view line) { WrapLine(line); });
  return wrapped_;
}

// The line being filled is a part of the caption's line, as the pieces and the spaces between
// them follow each other there: it is copied once, when finished.
void LineWrapper::WrapLine(std::string_view line) {
  line_ = line;
  currentBegin_ = currentEnd_ = currentLength_ = 0;
  if (CodePoints(line) <= maxChars_ || VisibleLength(line) <= maxChars_) {
    currentEnd_ = line.size();
    FinishCurrent(line.size());
    return;
  }
  ForEachPiece(line, [this](const LinePiece& piece) { Add(piece); });
  if (currentEnd_ != currentBegin_) FinishCurrent(currentEnd_);
}

void LineWrapper::Add(const LinePiece& piece) {
  const bool first = currentEnd_ == currentBegin_;
  if (!first && currentLength_ + piece.gapLength + piece.length <= maxChars_) {
    currentEnd_ = piece.end;
    currentLength_ += piece.gapLength + piece.length;
    return;
  }
  if (!first) FinishCurrent(currentEnd_);
  currentBegin_ = currentEnd_ = piece.begin;
  if (piece.length <= maxChars_) {
    currentEnd_ = piece.end;
    currentLength_ = piece.length;
  } else {
    AddHardBroken(piece);
  }
}

// The lines so far are joined by "\n", but for the empty ones that come first; the next line
// starts where this one ends.
void LineWrapper::FinishCurrent(std::size_t end) {
  if (!wrapped_.empty()) wrapped_ += '\n';
  wrapped_.append(line_.substr(currentBegin_, end - currentBegin_));
  currentBegin_ = currentEnd_ = end;
  currentLength_ = 0;
}

// Cuts a piece too long for any line into lines of `maxChars_` characters, between two of them;
// where that would put a line's end beside a no-break space, the line ends at the last place
// before that is not beside one.
void LineWrapper::AddHardBroken(const LinePiece& piece) {
  std::size_t goodCut = currentBegin_, lengthAtGoodCut = 0;
  bool afterHoldsOn = false;  // the character before is a no-break space
  ForEachCluster(line_, piece.begin, piece.end, [&](const Cluster& cluster) {
    const std::size_t width = cluster.Width();
    if (width > 0 && currentLength_ >= maxChars_) {
      const bool beside = afterHoldsOn || cluster.HoldsOn();
      if (beside && goodCut > currentBegin_) {
        const std::size_t carried = currentLength_ - lengthAtGoodCut;
        FinishCurrent(goodCut);
        currentLength_ = carried;
      } else {
        FinishCurrent(cluster.begin);
      }
      goodCut = currentBegin_;
      lengthAtGoodCut = currentLength_;
    }
    // A place to end a line at: after a character, not beside a no-break space.
    if (width > 0 && currentLength_ > 0 && !afterHoldsOn && !cluster.HoldsOn()) {
      goodCut = cluster.begin;
      lengthAtGoodCut = currentLength_;
    }
    currentLength_ += width;
    currentEnd_ = cluster.end;
    if (width > 0) afterHoldsOn = cluster.HoldsOn();
  });
}

std::size_t BreakPlaces(std::string_view line) {
  std::size_t pieces = 0;
  ForEachPiece(line, [&](const LinePiece&) { ++pieces; });
  return pieces > 0 ? pieces - 1 : 0;
}

bool BreakInto(std::string_view line, std::size_t parts, std::string& out) {
  struct Place {
    std::size_t gapBegin, begin, charsBefore;
  };
  std::vector<Place> places;  // where a new line may start
  std::size_t chars = 0;
  ForEachPiece(line, [&](const LinePiece& piece) {
    if (chars > 0) places.push_back({piece.gapBegin, piece.begin, chars + piece.gapLength});
    chars += piece.gapLength + piece.length;
  });
  if (parts == 0 || places.size() + 1 < parts) return false;
  std::size_t from = 0, lineBegin = 0;
  for (std::size_t cut = 1; cut < parts; ++cut) {
    // The place nearest the cut's share of the characters, leaving one for each cut after it.
    const std::size_t target = chars * cut / parts;
    const std::size_t last = places.size() - (parts - cut);
    std::size_t best = from;
    for (std::size_t i = from; i <= last; ++i) {
      const auto distance = [&](std::size_t k) {
        return places[k].charsBefore > target ? places[k].charsBefore - target
                                              : target - places[k].charsBefore;
      };
      if (distance(i) < distance(best)) best = i;
      if (places[i].charsBefore > target) break;
    }
    if (!out.empty()) out += '\n';
    out.append(line.substr(lineBegin, places[best].gapBegin - lineBegin));
    lineBegin = places[best].begin;
    from = best + 1;
  }
  if (!out.empty()) out += '\n';
  out.append(line.substr(lineBegin));
  return true;
}

}  // namespace tekora
