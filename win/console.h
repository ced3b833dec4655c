// Text to the process's standard output or error, the way a Windows program writes it.
#pragma once

#include <windows.h>

#include <string_view>

namespace tekora::win {

// A console gets the text as UTF-16, which it shows whatever its code page; a pipe or file gets
// it as bytes in `codePage` (CP_UTF8: the bytes as they are). False when not all of it went out
// (the process has no such handle, or a write failed), with GetLastError telling why.
bool WriteStandard(DWORD which, std::string_view utf8, UINT codePage);

}  // namespace tekora::win
