// The shell's part in a window of Tekora's: the Desktop folder, the folder picker, paths dropped
// on a window, and paths handed from one start of a program to the window of another.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <optional>
#include <string>
#include <vector>

namespace tekora::win {

// The user's Desktop folder; empty when the shell cannot tell.
std::string DesktopFolder();

// A folder chosen in the shell's picker, `title` over it, opened at `start` when that is given;
// nothing when the user cancels.
std::optional<std::string> PickFolder(HWND owner, const std::wstring& title,
                                      const std::string& start);

// The paths of a drop on a window (WM_DROPFILES), which is then done with.
std::vector<std::string> TakeDroppedPaths(HDROP drop);

// Hands `paths` to `window` in a WM_COPYDATA of `kind` (UTF-8, each ended by NUL); false when it
// did not take them within ten seconds.
bool SendPaths(HWND window, ULONG_PTR kind, const std::vector<std::string>& paths);

// The paths of a WM_COPYDATA that SendPaths sent; nothing when it is of another kind.
std::optional<std::vector<std::string>> PathsSent(const COPYDATASTRUCT& data, ULONG_PTR kind);

}  // namespace tekora::win
