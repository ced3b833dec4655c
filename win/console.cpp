/*
 * Chooses the form of the output by what the handle is: GetConsoleMode succeeds only on a console,
 * which gets UTF-16, while anything else gets bytes, written piece by piece until none are left.
 */
#include "win/console.h"

#include <string>

#include "win/wide_text.h"

namespace tekora::win {
namespace {

bool Failed(DWORD error) {
  ::SetLastError(error);
  return false;
}

bool WriteAll(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD put = 0;
    if (!::WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr)) {
      return false;
    }
    // A successful write that took nothing would repeat forever, and it leaves no error code for
    // the caller.
    if (put == 0) return Failed(ERROR_WRITE_FAULT);
    bytes.remove_prefix(put);
  }
  return true;
}

}  // namespace

bool WriteStandard(DWORD which, std::string_view utf8, UINT codePage) {
  if (utf8.empty()) return true;
  const HANDLE handle = ::GetStdHandle(which);
  // GetStdHandle sets no error when it returns nullptr, so one is set here.
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return Failed(ERROR_INVALID_HANDLE);
  DWORD mode = 0;
  if (::GetConsoleMode(handle, &mode)) {
    const std::wstring wide = WideFromUtf8(utf8);
    DWORD written = 0;
    return ::WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written,
                           nullptr) != FALSE;
  }
  if (codePage == CP_UTF8) return WriteAll(handle, utf8);
  return WriteAll(handle, InCodePage(WideFromUtf8(utf8), codePage));
}

}  // namespace tekora::win
