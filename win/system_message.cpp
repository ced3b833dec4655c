/*
 * Turns Windows error codes into readable text, and failed HRESULTs into exceptions that carry the
 * call's name, the code and that text.
 */
#include <cstdio>

#include "win/scoped_win.h"
#include "win/wide_text.h"

namespace tekora::win {

std::wstring SystemMessage(DWORD code) {
  wchar_t* text = nullptr;
  // The system allocates the buffer and stores its address in text, hence the cast; inserts such
  // as %1 stay as they are, since no arguments are passed.
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  const LocalPtr<wchar_t> owned(text);
  if (length == 0 || text == nullptr) return L"System error " + std::to_wstring(code);
  std::wstring message(text, length);
  // System messages usually end in a line break, which would split any line they are put into.
  while (!message.empty() &&
         (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' ')) {
    message.pop_back();
  }
  return message;
}

namespace {

std::string HResultText(const char* call, HRESULT result) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
  return std::string(call) + " failed (" + code +
         "): " + Utf8FromWide(SystemMessage(static_cast<DWORD>(result)));
}

}  // namespace

HResultError::HResultError(const char* call, HRESULT result)
    : std::runtime_error(HResultText(call, result)), result_(result) {}

}  // namespace tekora::win
