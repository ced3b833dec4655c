/*
 * Compiles one PCRE2 pattern and searches texts with it, reusing a single match block for every
 * search. A Match points into that block, so the next Find overwrites it, and one object must not
 * be searched from two threads at once.
 */
#include "export/draft/unicode_pattern.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <new>
#include <stdexcept>
#include <string>

namespace tekora {

struct UnicodePattern::Compiled {
  pcre2_code* code = nullptr;
  pcre2_match_data* match = nullptr;
  std::string what;

  // Both calls accept null, so this also cleans up when the constructor throws halfway.
  ~Compiled() {
    pcre2_match_data_free(match);
    pcre2_code_free(code);
  }
};

UnicodePattern::UnicodePattern(std::string_view pattern, std::string_view what)
    : compiled_(std::make_unique<Compiled>()) {
  compiled_->what = what;
  int error = 0;
  PCRE2_SIZE offset = 0;
  compiled_->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                  PCRE2_UTF | PCRE2_UCP, &error, &offset, nullptr);
  if (compiled_->code == nullptr) {
    throw std::runtime_error("The " + compiled_->what + " pattern does not compile");
  }
  compiled_->match = pcre2_match_data_create_from_pattern(compiled_->code, nullptr);
  if (compiled_->match == nullptr) throw std::bad_alloc();
  pcre2_jit_compile(compiled_->code, PCRE2_JIT_COMPLETE);  // the interpreter does without
}

UnicodePattern::~UnicodePattern() = default;

std::optional<UnicodePattern::Match> UnicodePattern::Find(std::string_view text, std::size_t from) {
  // With the UTF check off, invalid UTF-8, or a `from` inside a character, is undefined behaviour.
  const int found = pcre2_match(compiled_->code, reinterpret_cast<PCRE2_SPTR>(text.data()),
                                text.size(), from, PCRE2_NO_UTF_CHECK, compiled_->match, nullptr);
  if (found == PCRE2_ERROR_NOMATCH) return std::nullopt;
  if (found <= 0) {
    throw std::runtime_error("A caption could not be searched with the " + compiled_->what +
                             " pattern");
  }
  const PCRE2_SIZE* bounds = pcre2_get_ovector_pointer(compiled_->match);
  // `found` is the highest group set plus one, and each has two offsets: 3 gives 6 bounds, and
  // LastGroup 2.
  return Match{{bounds, static_cast<std::size_t>(found) * 2}};
}

}  // namespace tekora
