// Read access to the registry, with the semantics the start-up defaults rely on.
#pragma once

#include <windows.h>

#include "app/vcl/System.h"
#include "win/scoped_win.h"

namespace vcl {

class TRegistry {
 public:
  explicit TRegistry(REGSAM access) : access_(access) {}
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  HKEY RootKey = HKEY_CURRENT_USER;

  // Opens `key` under RootKey for reading; false when it is missing or not readable.
  bool OpenKeyReadOnly(const UnicodeString& key);
  // The text of a REG_SZ or REG_EXPAND_SZ value, as stored (not expanded), up to its first NUL;
  // empty when the value is missing or has no data. Any other type raises ERegistryException
  // "Invalid data type for '<name>'"; data that changes between the size query and the read
  // raises "Failed to get data for '<name>'".
  UnicodeString ReadString(const UnicodeString& name);
  void CloseKey();

 private:
  REGSAM access_;
  tekora::win::RegistryKey current_;
};

}  // namespace vcl
