/*
 * Loads and saves the window's settings by looping over the names and values window_settings
 * gives, converting between its UTF-8 and the registry's UTF-16.
 */
#include "projects/settings_registry.h"

#include "win/registry.h"
#include "win/wide_text.h"

namespace tekora::projects {

WindowSettings LoadSettings() {
  WindowSettings settings;
  const win::RegistryKey key =
      win::OpenRegistryKey(HKEY_CURRENT_USER, WideFromUtf8(kSettingsKey).c_str(), KEY_READ);
  // Before anything has been saved there is no key, and the defaults go back unchanged.
  if (!key) return settings;
  for (std::string_view name : StoredNames()) {
    const win::RegistryText value = win::ReadRegistryText(key.get(), WideFromUtf8(name).c_str());
    if (value.status == win::RegistryTextStatus::Text) {
      RestoreValue(settings, name, Utf8FromWide(value.text));
    }
  }
  return settings;
}

void SaveSettings(const WindowSettings& settings) {
  const win::RegistryKey key =
      win::CreateRegistryKey(HKEY_CURRENT_USER, WideFromUtf8(kSettingsKey).c_str());
  if (!key) return;
  // Each value is written on its own, so one that fails does not stop the rest.
  for (const auto& [name, text] : StoredValues(settings)) {
    win::WriteRegistryText(key.get(), WideFromUtf8(name).c_str(), WideFromUtf8(text));
  }
}

}  // namespace tekora::projects
