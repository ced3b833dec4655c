// The window's settings in the registry, under HKEY_CURRENT_USER\Software\Tekora, by the names
// window_settings.cpp gives them.
#pragma once

#include "projects/window_settings.h"

namespace tekora::projects {

// The settings the registry keeps; a value missing, or not text, leaves its default.
WindowSettings LoadSettings();

// Keeps `settings` for the next start; quietly not where the registry refuses.
void SaveSettings(const WindowSettings& settings);

}  // namespace tekora::projects
