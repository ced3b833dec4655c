/*
 * Converts between UTF-16 and byte encodings in two passes, the first measuring the result and the
 * second filling a string of that size.
 */
#include "win/wide_text.h"

#include <windows.h>

#include <climits>
#include <stdexcept>

namespace tekora {

std::wstring WideFromUtf8(std::string_view utf8) {
  // Windows treats a length of 0 as an error, so empty text never reaches it.
  if (utf8.empty()) return {};
  if (utf8.size() > INT_MAX) throw std::length_error("text too long to convert");
  const int length = static_cast<int>(utf8.size());
  const int needed = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(needed), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, wide.data(), needed);
  return wide;
}

std::string InCodePage(std::wstring_view wide, unsigned codePage) {
  if (wide.empty()) return {};
  // The API counts in int, so a longer text would change its length in the cast.
  if (wide.size() > INT_MAX) throw std::length_error("text too long to convert");
  const int length = static_cast<int>(wide.size());
  // With an explicit length no NUL is counted: "é" needs two bytes in UTF-8.
  const int needed =
      ::WideCharToMultiByte(codePage, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(needed), '\0');
  ::WideCharToMultiByte(codePage, 0, wide.data(), length, bytes.data(), needed, nullptr, nullptr);
  return bytes;
}

std::string Utf8FromWide(std::wstring_view wide) { return InCodePage(wide, CP_UTF8); }

}  // namespace tekora
