// A recognised caption's words lined up with its text: where each word starts in the caption,
// and when it is spoken. Chinese recognition gives a word per character or two and leaves out the
// punctuation; a caption edited after recognition keeps words that no longer spell it.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "export/draft/draft_json.h"

namespace tekora {

enum class WordsState {
  None,      // no words: typed text, or a caption recognised without them
  Usable,    // they spell the caption, and their times are in order
  Stale,     // they spell something else: the caption was edited afterwards
  Unusable,  // arrays of unequal length, times that are not numbers, negative or out of order
};

struct AlignedWord {
  std::uint32_t at = 0;  // where the word's text starts in the caption (the first word: 0)
  // Microseconds from the start of the segment that shows the caption.
  std::uint64_t start = 0;
  std::uint64_t end = 0;
};

class WordAligner {
 public:
  WordAligner();
  ~WordAligner();
  WordAligner(const WordAligner&) = delete;
  WordAligner& operator=(const WordAligner&) = delete;

  // Lines `words` up with `caption` (its lines as the timeline keeps them). They spell it when
  // both are equal once white space and punctuation (Unicode's Z* and P* and White_Space) are
  // left out; tokens of nothing else are no words. `aligned` gets the words when Usable.
  WordsState Align(std::string_view caption, const DraftWords& words,
                   std::vector<AlignedWord>& aligned);

 private:
  // The text's bytes that are neither white space nor punctuation, with where each stands.
  void Letters(std::string_view text, std::string& letters, std::vector<std::uint32_t>* at);

  struct Pattern;
  std::unique_ptr<Pattern> pattern_;
  std::string captionLetters_, wordLetters_;
  std::vector<std::uint32_t> captionAt_;
};

}  // namespace tekora
