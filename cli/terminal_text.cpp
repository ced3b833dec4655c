/*
 * Makes text fit for one terminal line and lays out rows in columns. Shown and DisplayWidth walk
 * the text through NextCodePoint, which takes one byte when decoding fails, so invalid input
 * cannot stall them. AlignedColumns measures cells but does not clean them: text that may hold
 * control characters has to go through Shown first.
 */
#include "cli/terminal_text.h"

#include <algorithm>
#include <optional>

#include "export/base/utf8.h"

namespace tekora::cli {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The next code point of `text` from `at`, moving `at` past it; U+FFFD for a byte that does not
// start a valid sequence (one byte is then taken).
char32_t NextCodePoint(std::string_view text, std::size_t& at) {
  const std::optional<utf8::Decoded> decoded = utf8::Decode(text, at);
  at += decoded ? decoded->length : 1;
  return decoded ? decoded->code : kReplacement;
}

bool IsWide(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) ||
         (c >= 0x3041 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
         (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) ||
         (c >= 0x1F300 && c <= 0x1F64F) || (c >= 0x1F900 && c <= 0x1F9FF) ||
         (c >= 0x20000 && c <= 0x3FFFD);
}

}  // namespace

std::string Shown(std::string_view text, std::size_t longest) {
  std::string shown;
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size();) {
    // Tested only while text remains, so a text of exactly `longest` code points is not given an
    // ellipsis.
    if (count == longest) {
      shown += "…";
      break;
    }
    char32_t code = NextCodePoint(text, at);
    // Tested before IsControl, which would otherwise turn these control characters into U+FFFD
    // instead of a space.
    if (code == '\t' || code == '\n' || code == '\r') {
      code = ' ';
    } else if (utf8::IsControl(code) || utf8::IsBidirectionalControl(code)) {
      code = kReplacement;
    }
    utf8::Append(shown, code);
    ++count;
  }
  return shown;
}

std::size_t DisplayWidth(std::string_view text) {
  std::size_t width = 0;
  for (std::size_t at = 0; at < text.size();) {
    const char32_t code = NextCodePoint(text, at);
    width += utf8::IsCombining(code) ? 0 : IsWide(code) ? 2 : 1;
  }
  return width;
}

std::string AlignedColumns(const std::vector<std::vector<std::string>>& rows) {
  std::vector<std::size_t> widths;
  for (const auto& row : rows) {
    // Rows may differ in length; a column first met in a later row starts at width 0.
    widths.resize(std::max(widths.size(), row.size()), 0);
    for (std::size_t i = 0; i < row.size(); ++i) {
      widths[i] = std::max(widths[i], DisplayWidth(row[i]));
    }
  }
  std::string text;
  for (const auto& row : rows) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      text += row[i];
      // A cell of width 4 in a column of width 7 gets 7 - 4 + 2 = 5 spaces. The subtraction cannot
      // wrap, as widths[i] is the largest of these same widths.
      if (i + 1 < row.size()) text.append(widths[i] - DisplayWidth(row[i]) + 2, ' ');
    }
    text += '\n';
  }
  return text;
}

}  // namespace tekora::cli
