// Lines of a bounded length (--max-chars): characters counted as a reader sees them, and lines
// broken only where a reader expects it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tekora {

struct LinePiece;

// Wraps text after text in the same buffer, so that a run over many captions allocates only
// while it grows. A line is filled with pieces while they fit; a piece longer than a line is cut
// between two characters, not beside a no-break space where it can be helped.
class LineWrapper {
 public:
  explicit LineWrapper(std::size_t maxChars) : maxChars_(maxChars) {}

  // `text` (lines joined by "\n") with its lines wrapped, valid until the next call.
  std::string_view Wrap(std::string_view text);

 private:
  void WrapLine(std::string_view line);
  void Add(const LinePiece& piece);
  void AddHardBroken(const LinePiece& piece);
  void FinishCurrent(std::size_t end);

  std::size_t maxChars_;
  std::string wrapped_;
  std::string_view line_;                          // the one being wrapped
  std::size_t currentBegin_ = 0, currentEnd_ = 0;  // the line being filled, in line_
  std::size_t currentLength_ = 0;
};

// How many places `line` may break at: before each of its pieces but the first.
std::size_t BreakPlaces(std::string_view line);
// `line` cut into `parts` lines of about equal characters at those places, appended to `out`
// (after a "\n" when it is not empty); false, and `out` as it was, when it has fewer places.
bool BreakInto(std::string_view line, std::size_t parts, std::string& out);

// Whether every line of `text` has at most `maxChars` characters and there are at most
// `maxLines` lines (0: any number).
bool FitsLines(std::string_view text, std::size_t maxChars, std::size_t maxLines);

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

std::size_t LineCount(std::string_view text);

}  // namespace tekora
