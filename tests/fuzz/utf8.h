// Strict UTF-8 reading for the harnesses: the code under test is only ever given valid UTF-8
// (the draft reader checks it first), so other inputs are rejected before they reach it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tekora::fuzz {

struct CodePoint {
  char32_t value;
  std::size_t length;  // bytes
};

// The code point at `at`, or nothing for an overlong form, a surrogate, a value past U+10FFFF
// or a cut sequence.
inline std::optional<CodePoint> DecodeAt(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned lead = byte(at);
  if (lead < 0x80) return CodePoint{lead, 1};
  std::size_t length = 0;
  char32_t value = 0;
  char32_t smallest = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1F, smallest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F, smallest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07, smallest = 0x10000;
  } else {
    return std::nullopt;
  }
  if (text.size() - at < length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return std::nullopt;
    value = (value << 6) | (byte(at + i) & 0x3F);
  }
  if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return std::nullopt;
  }
  return CodePoint{value, length};
}

inline bool IsValidUtf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const auto point = DecodeAt(text, at);
    if (!point) return false;
    at += point->length;
  }
  return true;
}

// The text as wide characters (one per code point, as wchar_t is 32 bits on Linux).
inline std::optional<std::wstring> WideFromUtf8(std::string_view text) {
  std::wstring wide;
  for (std::size_t at = 0; at < text.size();) {
    const auto point = DecodeAt(text, at);
    if (!point) return std::nullopt;
    wide += static_cast<wchar_t>(point->value);
    at += point->length;
  }
  return wide;
}

}  // namespace tekora::fuzz
