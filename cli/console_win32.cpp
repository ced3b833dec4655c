#include <windows.h>

#include "cli/console.h"
#include "export/base/platform.h"
#include "win/console.h"
#include "win/session.h"
#include "win/wide_text.h"

namespace tekora::cli {
namespace {

// UTF-8 bytes into a pipe or file, so that what a script captures is exactly the log.
bool Write(DWORD which, std::string_view text, std::string* failure) {
  if (win::WriteStandard(which, text, CP_UTF8)) return true;
  if (failure != nullptr) *failure = platform::LastSystemError();
  return false;
}

}  // namespace

// Windows hands out handles, not the lowest free number: a file the program opens never becomes
// its standard output, and a closed pipe makes a write fail rather than end the program.
void PrepareStandardStreams() {}

// The arguments as the system holds them (UTF-16), not as the ANSI code page mangles them.
std::vector<std::string> Utf8Arguments(int, char**) { return win::CommandLineArguments(); }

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

bool OutputIsTerminal() {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

Language UserLanguage() { return LanguageOfLocale(win::UserInterfaceLocale()); }

bool OwnsItsConsole() {
  DWORD processes[2] = {};
  return ::GetConsoleProcessList(processes, 2) == 1;
}

void WaitForKey() {
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  ::FlushConsoleInputBuffer(input);
  INPUT_RECORD record{};
  DWORD read = 0;
  while (::ReadConsoleInputW(input, &record, 1, &read) && read == 1) {
    if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) return;
  }
}

}  // namespace tekora::cli
