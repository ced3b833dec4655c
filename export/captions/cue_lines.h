// The shape step's lines: captions wrapped to --max-chars, stacked cues grouped so that every
// cue they are split into shows each track, and cues split into cues of --max-lines lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "export/captions/cue_shaping.h"
#include "export/captions/line_wrapping.h"

namespace tekora {

// Shapes cue after cue in the same buffers.
class CueShaper {
 public:
  CueShaper(std::size_t maxChars, std::size_t maxLines, CueTexts& texts)
      : maxChars_(maxChars), maxLines_(maxLines), texts_(texts), wrapper_(maxChars) {}

  // As ShapeLines; `withoutKaraoke` counts the cues whose words wrapping dropped.
  bool Shape(Cue& cue, std::size_t& withoutKaraoke);

 private:
  bool ShapeStacked(Cue& cue);
  bool GroupStacked(Cue& cue, std::size_t lines);
  std::size_t Parts();
  bool BreakShortTracks(std::size_t parts);

  std::size_t maxChars_, maxLines_;
  CueTexts& texts_;
  LineWrapper wrapper_;
  // The stacked cue being shaped: each track's wrapped lines (broken further where it has fewer
  // lines than the cue has parts), where its lines start, how many lines a part of it shows.
  std::vector<std::string> trackLines_;
  std::vector<std::vector<std::size_t>> lineStarts_;
  std::vector<std::size_t> budgets_;
  std::string text_, broken_;
  std::vector<std::uint32_t> groups_;
};

// Calls `onPart(part, last)` with the consecutive cues that `cue` is split into: at its groups,
// or every `maxLines` lines (0: none), each viewing a part of its text, its time shared out in
// proportion to their characters.
template <typename OnPart>
void ForEachPart(const Cue& cue, std::size_t maxLines, OnPart&& onPart) {
  const bool grouped = !cue.groups.empty();
  const std::size_t lines = LineCount(cue.text);
  if (maxLines == 0 || (grouped ? cue.groups.size() == 1 : lines <= maxLines)) {
    onPart(cue, true);
    return;
  }
  std::size_t total = 0;
  ForEachLine(cue.text, [&](std::string_view line) { total += VisibleLength(line); });
  const std::uint64_t span = cue.end - cue.start;
  std::size_t line = 0, charsBefore = 0, partBegin = 0, group = 0;
  std::size_t partEndLine = grouped ? cue.groups[0] : maxLines;
  std::uint64_t partStart = cue.start;
  Cue part = cue;
  part.groups = {};
  ForEachLine(cue.text, [&](std::string_view text) {
    charsBefore += VisibleLength(text);
    ++line;
    if (line != partEndLine && line != lines) return;
    const std::size_t partEnd =
        static_cast<std::size_t>(text.data() - cue.text.data()) + text.size();
    part.text = cue.text.substr(partBegin, partEnd - partBegin);
    part.start = partStart;
    // Long double keeps a product of microseconds and characters exact.
    part.end =
        line == lines
            ? cue.end
            : cue.start + static_cast<std::uint64_t>(static_cast<long double>(span) * charsBefore /
                                                     std::max<std::size_t>(total, 1));
    onPart(static_cast<const Cue&>(part), line == lines);
    partBegin = partEnd + 1;
    partStart = part.end;
    ++group;
    partEndLine += grouped ? (group < cue.groups.size() ? cue.groups[group] : 0) : maxLines;
  });
}

}  // namespace tekora
