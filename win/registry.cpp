/*
 * Opens and creates registry keys, handing them back as owners that close them, and reads and
 * writes their text values. A read asks twice, first for type and size, then for the data; the
 * value can change in between, so the second answer is checked afresh.
 */
#include "win/registry.h"

#include <cwchar>
#include <utility>

namespace tekora::win {
namespace {

bool IsText(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

}  // namespace

RegistryKey OpenRegistryKey(HKEY root, const wchar_t* subkey, REGSAM access) {
  HKEY opened = nullptr;
  if (::RegOpenKeyExW(root, subkey, 0, access, &opened) != ERROR_SUCCESS) return {};
  return RegistryKey(opened);
}

RegistryText ReadRegistryText(HKEY key, const wchar_t* name) {
  DWORD type = 0;
  DWORD size = 0;
  if (::RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || size == 0) {
    return {RegistryTextStatus::Missing, {}};
  }
  if (!IsText(type)) return {RegistryTextStatus::OtherType, {}};
  // One unit more than the data needs, so that an odd byte count still fits.
  std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
  // The size found before, not the buffer's larger one, so that a value grown since then fails the
  // call and counts as changed.
  DWORD read = size;
  if (::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &read) !=
          ERROR_SUCCESS ||
      !IsText(type)) {
    return {RegistryTextStatus::ChangedWhileRead, {}};
  }
  // The division drops an odd last byte: 7 bytes give 3 units.
  text.resize(read / sizeof(wchar_t));
  // Stored data may end in one NUL, several or none; the search stops at the end of what was read.
  text.resize(::wcsnlen(text.c_str(), text.size()));
  return {RegistryTextStatus::Text, std::move(text)};
}

RegistryKey CreateRegistryKey(HKEY root, const wchar_t* subkey) {
  HKEY created = nullptr;
  if (::RegCreateKeyExW(root, subkey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE,
                        nullptr, &created, nullptr) != ERROR_SUCCESS) {
    return {};
  }
  return RegistryKey(created);
}

bool WriteRegistryText(HKEY key, const wchar_t* name, const std::wstring& text) {
  // In bytes, with the terminating NUL counted: "ab" gives 6.
  const DWORD bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
  return ::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          bytes) == ERROR_SUCCESS;
}

}  // namespace tekora::win
