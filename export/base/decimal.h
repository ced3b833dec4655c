// Whole numbers written in decimal digits, as options and times give them: digits only, no sign,
// no spaces, a bounded count of them (so that no value can overflow).
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tekora {

// The number the digits at the start of `text` make, `text` then left after them; nothing (and
// `text` as it was) when it does not start with a digit or has more than `mostDigits` of them.
inline std::optional<std::uint64_t> TakeDigits(std::string_view& text, std::size_t mostDigits) {
  std::size_t count = 0;
  while (count < text.size() && text[count] >= '0' && text[count] <= '9') ++count;
  if (count == 0 || count > mostDigits || mostDigits > 19) return std::nullopt;
  std::uint64_t value = 0;
  std::from_chars(text.data(), text.data() + count, value);
  text.remove_prefix(count);
  return value;
}

// The number `text` is when it is only digits, at most `mostDigits` of them.
inline std::optional<std::uint64_t> DigitsValue(std::string_view text, std::size_t mostDigits) {
  const std::optional<std::uint64_t> value = TakeDigits(text, mostDigits);
  if (!value || !text.empty()) return std::nullopt;
  return value;
}

}  // namespace tekora
