#include "win/wide_text.h"

#include <windows.h>

#include <climits>
#include <stdexcept>

namespace tekora {

std::wstring WideFromUtf8(std::string_view utf8) {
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
  if (wide.size() > INT_MAX) throw std::length_error("text too long to convert");
  const int length = static_cast<int>(wide.size());
  const int needed =
      ::WideCharToMultiByte(codePage, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(needed), '\0');
  ::WideCharToMultiByte(codePage, 0, wide.data(), length, bytes.data(), needed, nullptr, nullptr);
  return bytes;
}

std::string Utf8FromWide(std::wstring_view wide) { return InCodePage(wide, CP_UTF8); }

std::wstring WidePath(std::string_view utf8) {
  std::wstring path = WideFromUtf8(utf8);
  // Folders must leave room for an 8.3 name below them, so their limit is 12 shorter.
  constexpr std::size_t kLongest = MAX_PATH - 12;
  if (path.size() < kLongest || path.starts_with(L"\\\\?\\")) return path;
  const DWORD needed = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return path;
  std::wstring full(needed, L'\0');
  const DWORD length = ::GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return path;
  full.resize(length);
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

}  // namespace tekora
