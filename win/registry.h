// Reading and writing text values of the registry: the one Win32 path behind the window's and the
// command line's reads of the editor's draft folder. Each caller decides what a missing value, a
// value of another type or one that changed under it means to its user.
#pragma once

#include <windows.h>

#include <string>

#include "win/scoped_win.h"

namespace tekora::win {

// Opens `subkey` under `root` with `access` (the callers only read); an empty key when it is
// missing or not open to that access.
RegistryKey OpenRegistryKey(HKEY root, const wchar_t* subkey, REGSAM access);

enum class RegistryTextStatus {
  Text,              // REG_SZ or REG_EXPAND_SZ
  Missing,           // no such value, one that cannot be queried, or one without data
  OtherType,         // a value with data of any other type
  ChangedWhileRead,  // it grew, went or changed type between the size query and the read
};

struct RegistryText {
  RegistryTextStatus status = RegistryTextStatus::Missing;
  // With Text: the value as stored (REG_EXPAND_SZ not expanded) up to its first NUL, whether or
  // not the data ends with one. Empty otherwise.
  std::wstring text;
};

RegistryText ReadRegistryText(HKEY key, const wchar_t* name);

// Opens `subkey` under `root` for writing, making it when it is missing; an empty key when that
// is refused.
RegistryKey CreateRegistryKey(HKEY root, const wchar_t* subkey);

// Stores `text` as a REG_SZ value; false when the registry refuses it.
bool WriteRegistryText(HKEY key, const wchar_t* name, const std::wstring& text);

}  // namespace tekora::win
