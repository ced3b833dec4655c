/*
 * Asks Windows for the command line, a full path and the interface language and returns them as
 * UTF-8, falling back to an empty result or the given path on failure.
 */
#include "win/session.h"

#include <windows.h>
#include <shellapi.h>

#include "win/scoped_win.h"
#include "win/wide_text.h"

namespace tekora::win {

std::vector<std::string> CommandLineArguments() {
  int count = 0;
  const LocalPtr<wchar_t*> arguments(::CommandLineToArgvW(::GetCommandLineW(), &count));
  std::vector<std::string> utf8;
  // Index 0 is the program's name, hence the start at 1; a failed split gives an empty list.
  for (int at = 1; arguments && at < count; ++at) utf8.push_back(Utf8FromWide(arguments.get()[at]));
  return utf8;
}

std::string FullPath(const std::string& path) {
  const std::wstring given = WideFromUtf8(path);
  std::wstring full(MAX_PATH, L'\0');
  DWORD length =
      ::GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  // A short buffer makes the call return the size with the NUL, success the length without it: 300
  // characters give 301, then 300, which passes the check below.
  if (length >= full.size()) {
    full.resize(length);
    length = ::GetFullPathNameW(given.c_str(), length, full.data(), nullptr);
  }
  if (length == 0 || length >= full.size()) return path;
  full.resize(length);
  return Utf8FromWide(full);
}

std::string UserInterfaceLocale() {
  wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
  if (::LCIDToLocaleName(MAKELCID(::GetUserDefaultUILanguage(), SORT_DEFAULT), name,
                         LOCALE_NAME_MAX_LENGTH, 0) == 0) {
    return {};
  }
  return Utf8FromWide(name);
}

}  // namespace tekora::win
