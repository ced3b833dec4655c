#include "export/captions/cue_lines.h"

#include <algorithm>
#include <queue>

namespace tekora {
namespace {

std::size_t CeilDivide(std::size_t a, std::size_t b) { return (a + b - 1) / b; }

// The line of a part `k` of `parts` starts at, of a text of `lines` lines shared out evenly.
std::size_t ShareStart(std::size_t lines, std::size_t k, std::size_t parts) {
  return static_cast<std::size_t>(static_cast<std::uint64_t>(lines) * k / parts);
}

void AppendLine(std::string& text, std::string_view line) {
  if (!text.empty()) text += '\n';
  text.append(line);
}

}  // namespace

bool CueShaper::Shape(Cue& cue, std::size_t& withoutKaraoke) {
  if (!cue.groups.empty()) return ShapeStacked(cue);
  if (FitsLines(cue.text, maxChars_, maxLines_)) return true;
  // Wrapped or split, the words no longer line up with the cue's lines.
  if (!cue.words.empty()) {
    cue.words = {};
    ++withoutKaraoke;
  }
  cue.text = texts_.Keep(wrapper_.Wrap(cue.text));
  return true;
}

// Each track's lines wrapped on their own; the cue as it was when they fit as they are.
bool CueShaper::ShapeStacked(Cue& cue) {
  const std::size_t tracks = cue.groups.size();
  trackLines_.resize(tracks);
  std::size_t at = 0, total = 0;
  bool wrapped = false;
  for (std::size_t v = 0; v < tracks; ++v) {
    std::size_t end = at;
    for (std::uint32_t line = 0; line < cue.groups[v]; ++line) {
      const std::size_t newline = cue.text.find('\n', end);
      if (newline == std::string_view::npos) {
        end = cue.text.size();
        break;
      }
      end = line + 1 < cue.groups[v] ? newline + 1 : newline;
    }
    const std::string_view lines = cue.text.substr(at, end - at);
    at = end + 1;
    if (FitsLines(lines, maxChars_, 0)) {
      trackLines_[v].assign(lines);
    } else {
      trackLines_[v].assign(wrapper_.Wrap(lines));
      wrapped = true;
    }
    total += LineCount(trackLines_[v]);
  }
  if (maxLines_ != 0 && total > maxLines_) return GroupStacked(cue, total);
  if (wrapped) {
    text_.clear();
    for (const std::string& lines : trackLines_) AppendLine(text_, lines);
    cue.text = texts_.Keep(text_);
  }
  cue.groups = {};
  return true;
}

// Parts that each show every track, each track's lines shared out evenly among them; or, where
// that cannot be, the cue whole as one group.
bool CueShaper::GroupStacked(Cue& cue, std::size_t lines) {
  const std::size_t parts = trackLines_.size() <= maxLines_ ? Parts() : 0;
  const bool fits = parts != 0 && BreakShortTracks(parts);
  text_.clear();
  groups_.clear();
  if (!fits) {
    for (const std::string& track : trackLines_) AppendLine(text_, track);
    groups_.push_back(static_cast<std::uint32_t>(lines));
  } else {
    lineStarts_.resize(trackLines_.size());
    for (std::size_t v = 0; v < trackLines_.size(); ++v) {
      lineStarts_[v].assign(1, 0);
      const std::string& track = trackLines_[v];
      for (std::size_t i = track.find('\n'); i != std::string::npos; i = track.find('\n', i + 1)) {
        lineStarts_[v].push_back(i + 1);
      }
    }
    for (std::size_t k = 0; k < parts; ++k) {
      std::uint32_t count = 0;
      for (std::size_t v = 0; v < trackLines_.size(); ++v) {
        const std::vector<std::size_t>& starts = lineStarts_[v];
        const std::size_t first = ShareStart(starts.size(), k, parts);
        const std::size_t end = ShareStart(starts.size(), k + 1, parts);
        const std::size_t to = end < starts.size() ? starts[end] - 1 : trackLines_[v].size();
        AppendLine(text_,
                   std::string_view(trackLines_[v]).substr(starts[first], to - starts[first]));
        count += static_cast<std::uint32_t>(end - first);
      }
      groups_.push_back(count);
    }
  }
  cue.text = texts_.Keep(text_);
  cue.groups = texts_.Keep(std::span<const std::uint32_t>(groups_));
  return fits;
}

// How many parts the cue needs: each track gets a line of each part and the rest of the lines go,
// one by one, to the track that needs most parts.
std::size_t CueShaper::Parts() {
  const std::size_t tracks = trackLines_.size();
  budgets_.assign(tracks, 1);
  std::vector<std::size_t> counts(tracks);
  for (std::size_t v = 0; v < tracks; ++v) counts[v] = LineCount(trackLines_[v]);
  const auto needs = [&](std::size_t v) { return CeilDivide(counts[v], budgets_[v]); };
  const auto neediest = [&] {
    std::size_t best = 0;
    for (std::size_t v = 1; v < tracks; ++v) best = needs(v) > needs(best) ? v : best;
    return best;
  };
  for (std::size_t spare = maxLines_ - tracks; spare > 0; --spare) {
    const std::size_t v = neediest();
    if (needs(v) <= 1) break;
    ++budgets_[v];
  }
  return needs(neediest());
}

// A track of fewer lines than the cue has parts shows a piece of a line in each: its lines are
// broken further, the longest first, at the places where a line may break.
bool CueShaper::BreakShortTracks(std::size_t parts) {
  for (std::string& track : trackLines_) {
    const std::size_t count = LineCount(track);
    if (count >= parts) continue;
    struct Line {
      std::string_view text;
      std::size_t length, pieces, most;
    };
    std::vector<Line> lines;
    std::size_t room = 0;
    ForEachLine(track, [&](std::string_view text) {
      lines.push_back({text, VisibleLength(text), 1, BreakPlaces(text) + 1});
      room += lines.back().most;
    });
    if (room < parts) return false;
    // The line whose pieces are longest next, among those that can be broken further.
    const auto shorter = [&](std::size_t a, std::size_t b) {
      return lines[a].length * lines[b].pieces < lines[b].length * lines[a].pieces;
    };
    std::priority_queue<std::size_t, std::vector<std::size_t>, decltype(shorter)> longest(shorter);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].most > 1) longest.push(i);
    }
    for (std::size_t extra = parts - count; extra > 0; --extra) {
      const std::size_t i = longest.top();
      longest.pop();
      if (++lines[i].pieces < lines[i].most) longest.push(i);
    }
    broken_.clear();
    for (const Line& line : lines) BreakInto(line.text, line.pieces, broken_);
    track.swap(broken_);
  }
  return true;
}

bool ShapeLines(Cue& cue, std::size_t maxChars, std::size_t maxLines, CueTexts& texts) {
  std::size_t withoutKaraoke = 0;
  return CueShaper(maxChars, maxLines, texts).Shape(cue, withoutKaraoke);
}

std::string WrapLines(std::string_view text, std::size_t maxChars) {
  return std::string(LineWrapper(maxChars).Wrap(text));
}

std::vector<Cue> SplitByLines(const Cue& cue, std::size_t maxLines) {
  std::vector<Cue> parts;
  ForEachPart(cue, maxLines, [&](const Cue& part, bool) { parts.push_back(part); });
  return parts;
}

}  // namespace tekora
