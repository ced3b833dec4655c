// The language of captions, guessed from the script they are written in, as the BCP 47 tag that
// timed-text formats label a caption track with: zh-Hans or zh-Hant (by the characters only one
// of the two writes), ja, ko, ar, ru, el, he, th, hi, en (for any Latin letters), und (none).
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string_view>

namespace tekora {

// The letters of a track's captions by script, as far as they are counted.
struct ScriptCounts {
  // Han, Kana, Hangul, Arabic, Cyrillic, Greek, Hebrew, Thai, Devanagari, Latin.
  std::array<std::size_t, 10> letters{};
  std::size_t simplified = 0;   // Han characters that only Simplified Chinese writes
  std::size_t traditional = 0;  // and those that only Traditional Chinese writes
  std::size_t Total() const;
};

// Counts the scripts of captions with PCRE2's Unicode tables. One counter serves any number of
// tracks; it is not shared between threads.
class ScriptCounter {
 public:
  ScriptCounter();
  ~ScriptCounter();
  ScriptCounter(const ScriptCounter&) = delete;
  ScriptCounter& operator=(const ScriptCounter&) = delete;

  // Adds the letters of `text` (valid UTF-8) to `counts`, up to a few thousand in all: a track's
  // first captions tell its language, and a long draft is not read twice for it.
  void Count(std::string_view text, ScriptCounts& counts);

 private:
  struct Pattern;
  std::unique_ptr<Pattern> pattern_;
};

// The tag of the script most of the letters are in (a character of Chinese, Japanese or Korean
// weighs as three letters, about a word's worth); "und" when there are none.
std::string_view LanguageTag(const ScriptCounts& counts);

}  // namespace tekora
