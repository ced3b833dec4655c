// The caption matcher against the rule read plainly, on any valid UTF-8 `content`:
// <size=[^>]*>\[(.*?)\]</size>, the first tag that matches, "." stopping at any line break.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <string_view>

#include "export/draft/extract_text.h"
#include "tests/fuzz/utf8.h"

namespace {

using tekora::fuzz::DecodeAt;

constexpr std::string_view kOpen = "<size=";
constexpr std::string_view kClose = "]</size>";

// What "." does not match with any Unicode line ending counting as a newline.
bool IsLineBreak(char32_t c) {
  return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// From the caption's first byte: the caption up to the first "]</size>", or nothing when a line
// break or the end of the text comes first.
bool FindCaptionEnd(std::string_view text, std::size_t start, std::size_t& end) {
  for (std::size_t at = start;; at += DecodeAt(text, at)->length) {
    if (text.substr(at).starts_with(kClose)) {
      end = at;
      return true;
    }
    if (at == text.size() || IsLineBreak(DecodeAt(text, at)->value)) return false;
  }
}

// Each "<size=" in turn: its attribute runs to the first ">", which must be followed by "[".
std::string_view RuleCaption(std::string_view text) {
  for (std::size_t tag = text.find(kOpen); tag != std::string_view::npos;
       tag = text.find(kOpen, tag + 1)) {
    const std::size_t greater = text.find('>', tag + kOpen.size());
    if (greater == std::string_view::npos) return {};
    if (greater + 1 == text.size() || text[greater + 1] != '[') continue;
    std::size_t end = 0;
    if (FindCaptionEnd(text, greater + 2, end)) {
      return text.substr(greater + 2, end - (greater + 2));
    }
  }
  return {};
}

[[noreturn]] void Mismatch(std::string_view expected, std::string_view got) {
  std::fprintf(stderr, "caption mismatch: rule gives %zu bytes \"%.*s\", matcher %zu \"%.*s\"\n",
               expected.size(), static_cast<int>(expected.size()), expected.data(), got.size(),
               static_cast<int>(got.size()), got.data());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string content(reinterpret_cast<const char*>(data), size);
  if (!tekora::fuzz::IsValidUtf8(content)) return -1;
  static tekora::CaptionMatcher matcher;
  const std::string_view got = matcher.ExtractText(content);
  const std::string_view expected = RuleCaption(content);
  // Same words from the same place: the caption is a view into the content.
  if (got != expected || (!got.empty() && got.data() != expected.data())) {
    Mismatch(expected, got);
  }
  return 0;
}
