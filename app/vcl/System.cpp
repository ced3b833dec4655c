/*
 * Small text helpers for messages and the program's title; each works on its own copy of the
 * input.
 */
#include "app/vcl/System.h"

#include <cwctype>

namespace vcl {

UnicodeString Format(std::wstring_view format, std::wstring_view argument) {
  UnicodeString text(format);
  const std::size_t at = text.find(L"%s");
  // The inserted argument is not searched again, so a "%s" inside it stays.
  if (at != UnicodeString::npos) text.replace(at, 2, argument);
  return text;
}

UnicodeString TitleFromFileName(std::wstring_view path) {
  const std::size_t folderEnd = path.find_last_of(L"\\/:");
  std::wstring_view name = folderEnd == std::wstring_view::npos ? path : path.substr(folderEnd + 1);
  // "Tool.v2.exe" gives "Tool"; without a dot the whole name stays.
  name = name.substr(0, name.find(L'.'));
  UnicodeString title(name);
  for (std::size_t i = 1; i < title.size(); ++i)
    title[i] = static_cast<wchar_t>(std::towlower(title[i]));
  return title;
}

UnicodeString ErrorReportText(std::wstring_view message) {
  UnicodeString text(message);
  // The empty test must come first, as back() needs a character.
  if (!text.empty() && text.back() > L'.') text += L'.';
  return text;
}

}  // namespace vcl
