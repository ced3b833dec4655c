// Text on the clipboard, as every Windows program takes it.
#pragma once

#include <windows.h>

#include <string_view>

namespace tekora::win {

// Puts `text` on the clipboard as Unicode text (CF_UNICODETEXT), `owner` its owner; false when
// the clipboard is not to be had (another program has it open) or refuses it.
bool SetClipboardText(HWND owner, std::wstring_view text);

}  // namespace tekora::win
