#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shellapi.h>

#include <memory>

#include "cli/console.h"
#include "export/platform.h"
#include "export/wide_text.h"

namespace tekora::cli {
namespace {

struct LocalFreeDeleter {
  void operator()(wchar_t** block) const noexcept { ::LocalFree(block); }
};

bool Failed(std::string* failure, DWORD error) {
  ::SetLastError(error);
  if (failure != nullptr) *failure = platform::LastSystemError();
  return false;
}

// A console shows UTF-16 text as it is; anything else (a pipe, a file) gets the UTF-8 bytes.
bool Write(DWORD which, std::string_view text, std::string* failure) {
  const HANDLE handle = ::GetStdHandle(which);
  if (text.empty()) return true;
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return Failed(failure, ERROR_INVALID_HANDLE);
  DWORD mode = 0;
  if (::GetConsoleMode(handle, &mode)) {
    const std::wstring wide = WideFromUtf8(text);
    DWORD written = 0;
    if (!::WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr)) {
      return Failed(failure, ::GetLastError());
    }
    return true;
  }
  while (!text.empty()) {
    DWORD put = 0;
    if (!::WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &put, nullptr)) {
      return Failed(failure, ::GetLastError());
    }
    if (put == 0) return Failed(failure, ERROR_WRITE_FAULT);
    text.remove_prefix(put);
  }
  return true;
}

}  // namespace

// Windows hands out handles, not the lowest free number: a file the program opens never becomes
// its standard output, and a closed pipe makes a write fail rather than end the program.
void PrepareStandardStreams() {}

// The arguments as the system holds them (UTF-16), not as the ANSI code page mangles them.
std::vector<std::string> Utf8Arguments(int, char**) {
  int count = 0;
  std::unique_ptr<wchar_t*, LocalFreeDeleter> argv(::CommandLineToArgvW(::GetCommandLineW(), &count));
  std::vector<std::string> args;
  for (int i = 1; argv && i < count; ++i) args.push_back(Utf8FromWide(argv.get()[i]));
  return args;
}

std::string CurrentFolder() {
  const DWORD needed = ::GetCurrentDirectoryW(0, nullptr);
  if (needed == 0) return {};
  std::wstring folder(needed, L'\0');
  const DWORD length = ::GetCurrentDirectoryW(needed, folder.data());
  if (length == 0 || length >= needed) return {};
  folder.resize(length);
  return Utf8FromWide(folder);
}

bool WriteOut(std::string_view text, std::string* failure) {
  return Write(STD_OUTPUT_HANDLE, text, failure);
}
bool WriteError(std::string_view text, std::string* failure) {
  return Write(STD_ERROR_HANDLE, text, failure);
}

}  // namespace tekora::cli
