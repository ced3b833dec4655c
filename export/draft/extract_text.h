// Finds the caption in the editor's rich-text markup: the words in square brackets directly
// inside the first size tag, as in <size=5.000000>[words]</size>.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

namespace tekora {

class CaptionMatcher {
 public:
  // Compiles the markup pattern once, with JIT where the platform has it.
  CaptionMatcher();
  ~CaptionMatcher();
  CaptionMatcher(CaptionMatcher&&) noexcept;
  CaptionMatcher& operator=(CaptionMatcher&&) noexcept;

  // `html` is one `content` string, valid UTF-8 (JSON escapes already resolved). Returns the
  // caption as a view into `html`, or an empty view when no size tag matches.
  std::string_view ExtractText(std::string_view html) { return FindCaption(html).value_or(""); }

  // The same, telling a size tag with empty brackets (an empty caption) from no match at all.
  std::optional<std::string_view> FindCaption(std::string_view html);

 private:
  struct Compiled;
  std::unique_ptr<Compiled> compiled_;
};

// One-off extraction, for callers that have a single string.
std::string_view ExtractText(std::string_view html);

}  // namespace tekora
