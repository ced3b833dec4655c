// A regular expression over UTF-8 text that knows Unicode's properties (\p{L}, \p{Han}, ...),
// compiled once by PCRE2 (with its JIT where there is one) and searched again and again.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace tekora {

class UnicodePattern {
 public:
  // A match: the start and end of the whole match, then of each group (an unset group's are
  // both the largest size_t), up to the last group set.
  struct Match {
    std::span<const std::size_t> bounds;
    // The number of the last group set: 0 when the pattern matched without any.
    std::size_t LastGroup() const { return bounds.size() / 2 - 1; }
  };

  // `what` names the pattern in the error a failed compile or search throws.
  UnicodePattern(std::string_view pattern, std::string_view what);
  ~UnicodePattern();
  UnicodePattern(const UnicodePattern&) = delete;
  UnicodePattern& operator=(const UnicodePattern&) = delete;

  // The first match at or after `from` in `text`, which must be valid UTF-8 (the draft reader
  // has checked the drafts' texts); valid until the next search.
  std::optional<Match> Find(std::string_view text, std::size_t from);

 private:
  struct Compiled;
  std::unique_ptr<Compiled> compiled_;
};

}  // namespace tekora
