#include "export/draft/word_timings.h"

#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "export/draft/unicode_pattern.h"

namespace tekora {
namespace {

// What "spelling" leaves out: Unicode's separators and punctuation, and white space (a line
// break is a control character, not a separator).
constexpr std::string_view kNotLetters = R"([\p{Z}\p{P}\s]+)";

// The longest time a word may carry: the latest a draft places anything.
constexpr double kLatestMilliseconds = static_cast<double>(kLatestTime) / 1000;

// A word's time in microseconds: a number of milliseconds from 0 to kLatestTime.
std::optional<std::uint64_t> Microseconds(const std::optional<double>& milliseconds) {
  if (!milliseconds || !(*milliseconds >= 0) || *milliseconds > kLatestMilliseconds) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(std::llround(*milliseconds * 1000));
}

}  // namespace

// The runs of what is not a letter.
struct WordAligner::Pattern {
  UnicodePattern notLetters{kNotLetters, "word"};

  // The next run of what is not a letter at or after `from`: its start and end, or nothing.
  std::optional<std::pair<std::size_t, std::size_t>> Next(std::string_view text, std::size_t from) {
    const std::optional<UnicodePattern::Match> found = notLetters.Find(text, from);
    if (!found) return std::nullopt;
    return std::pair<std::size_t, std::size_t>{found->bounds[0], found->bounds[1]};
  }
};

WordAligner::WordAligner() : pattern_(std::make_unique<Pattern>()) {}
WordAligner::~WordAligner() = default;

void WordAligner::Letters(std::string_view text, std::string& letters,
                          std::vector<std::uint32_t>* at) {
  letters.clear();
  if (at != nullptr) at->clear();
  std::size_t from = 0;
  for (;;) {
    const auto gap = pattern_->Next(text, from);
    const std::size_t end = gap ? gap->first : text.size();
    letters.append(text.substr(from, end - from));
    if (at != nullptr) {
      for (std::size_t i = from; i < end; ++i) at->push_back(static_cast<std::uint32_t>(i));
    }
    if (!gap) return;
    from = gap->second;
  }
}

WordsState WordAligner::Align(std::string_view caption, const DraftWords& words,
                              std::vector<AlignedWord>& aligned) {
  aligned.clear();
  if (!words.any) return WordsState::None;
  if (words.malformed) return WordsState::Unusable;
  Letters(caption, captionLetters_, &captionAt_);
  std::size_t matched = 0;
  bool spelt = true;
  std::uint64_t lastStart = 0;
  for (const DraftWord& word : words.words) {
    Letters(word.text, wordLetters_, nullptr);
    if (wordLetters_.empty()) continue;  // spaces or punctuation only: no word
    const std::optional<std::uint64_t> start = Microseconds(word.start);
    const std::optional<std::uint64_t> end = Microseconds(word.end);
    if (!start || !end || *end < *start || *start < lastStart) {
      aligned.clear();
      return WordsState::Unusable;
    }
    lastStart = *start;
    if (!spelt || captionLetters_.compare(matched, wordLetters_.size(), wordLetters_) != 0) {
      spelt = false;
      continue;
    }
    aligned.push_back({aligned.empty() ? 0 : captionAt_[matched], *start, *end});
    matched += wordLetters_.size();
  }
  if (!spelt || matched != captionLetters_.size() || aligned.empty()) {
    aligned.clear();
    return WordsState::Stale;
  }
  return WordsState::Usable;
}

}  // namespace tekora
