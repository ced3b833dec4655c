/*
 * Reads text values from one registry key at a time: OpenKeyReadOnly puts the key in current_,
 * ReadString reads from it, and CloseKey or the next opening releases it.
 */
#include "app/vcl/Registry.h"

#include <utility>

#include "win/registry.h"

namespace vcl {

bool TRegistry::OpenKeyReadOnly(const UnicodeString& key) {
  // The old key goes first, so after a failed opening no reads reach it.
  CloseKey();
  current_ = tekora::win::OpenRegistryKey(RootKey, key.c_str(), access_);
  return static_cast<bool>(current_);
}

UnicodeString TRegistry::ReadString(const UnicodeString& name) {
  using tekora::win::RegistryTextStatus;
  tekora::win::RegistryText value = tekora::win::ReadRegistryText(current_.get(), name.c_str());
  switch (value.status) {
    case RegistryTextStatus::Text: return std::move(value.text);
    case RegistryTextStatus::OtherType:
      throw ERegistryException(Format(L"Invalid data type for '%s'", name));
    case RegistryTextStatus::ChangedWhileRead:
      throw ERegistryException(Format(L"Failed to get data for '%s'", name));
    // Not an error: the caller gets an empty string.
    case RegistryTextStatus::Missing: break;
  }
  return {};
}

void TRegistry::CloseKey() { current_.reset(); }

}  // namespace vcl
