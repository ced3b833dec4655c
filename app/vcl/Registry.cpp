#include "app/vcl/Registry.h"

namespace vcl {

bool TRegistry::OpenKeyReadOnly(const UnicodeString& key) {
  CloseKey();
  HKEY opened = nullptr;
  if (::RegOpenKeyExW(RootKey, key.c_str(), 0, access_, &opened) != ERROR_SUCCESS) return false;
  current_.reset(opened);
  return true;
}

UnicodeString TRegistry::ReadString(const UnicodeString& name) {
  DWORD type = 0;
  DWORD size = 0;
  if (::RegQueryValueExW(current_.get(), name.c_str(), nullptr, &type, nullptr, &size) !=
          ERROR_SUCCESS ||
      size == 0) {
    return {};
  }
  if (type != REG_SZ && type != REG_EXPAND_SZ) {
    throw ERegistryException(Format(L"Invalid data type for '%s'", name));
  }
  UnicodeString text(size / sizeof(wchar_t) + 1, L'\0');
  DWORD read = size;
  if (::RegQueryValueExW(current_.get(), name.c_str(), nullptr, &type,
                         reinterpret_cast<BYTE*>(text.data()), &read) !=
          ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ)) {
    throw ERegistryException(Format(L"Failed to get data for '%s'", name));
  }
  text.resize(read / sizeof(wchar_t));
  return text.substr(0, text.find(L'\0'));
}

void TRegistry::CloseKey() { current_.reset(); }

}  // namespace vcl
