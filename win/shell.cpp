/*
 * Wraps shell calls so that callers deal in UTF-8 and get an empty or missing result instead of an
 * error code. SendPaths and PathsSent are the two ends of one format: the first joins paths into a
 * block of bytes, the second cuts it up in the receiving window, so they must change together.
 * PickFolder needs COM initialised on the calling thread, or it returns nothing.
 */
#include "win/shell.h"

#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <string_view>

#include "win/scoped_win.h"
#include "win/wide_text.h"

namespace tekora::win {

std::string DesktopFolder() {
  PWSTR path = nullptr;
  if (FAILED(::SHGetKnownFolderPath(FOLDERID_Desktop, 0, nullptr, &path))) return {};
  const CoTaskMemPtr<wchar_t> owned(path);
  return Utf8FromWide(owned.get());
}

std::optional<std::string> PickFolder(HWND owner, const std::wstring& title,
                                      const std::string& start) {
  ComPtr<IFileOpenDialog> dialog;
  if (FAILED(::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(dialog.Receive())))) {
    return std::nullopt;
  }
  FILEOPENDIALOGOPTIONS options = 0;
  dialog->GetOptions(&options);
  // Added to the dialog's own defaults; FOS_FORCEFILESYSTEM keeps the choice to items that have
  // the file system path asked for below.
  dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
  dialog->SetTitle(title.c_str());
  ComPtr<IShellItem> folder;
  // A start that no longer parses, such as a deleted folder, is skipped and the dialog still
  // opens.
  if (!start.empty() &&
      SUCCEEDED(::SHCreateItemFromParsingName(WideFromUtf8(start).c_str(), nullptr,
                                              IID_PPV_ARGS(folder.Receive())))) {
    dialog->SetFolder(folder.Get());
  }
  if (FAILED(dialog->Show(owner))) return std::nullopt;
  ComPtr<IShellItem> chosen;
  if (FAILED(dialog->GetResult(chosen.Receive()))) return std::nullopt;
  PWSTR path = nullptr;
  if (FAILED(chosen->GetDisplayName(SIGDN_FILESYSPATH, &path))) return std::nullopt;
  const CoTaskMemPtr<wchar_t> owned(path);
  return Utf8FromWide(owned.get());
}

std::vector<std::string> TakeDroppedPaths(HDROP drop) {
  std::vector<std::string> paths;
  const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT at = 0; at < count; ++at) {
    // The measured length leaves out the NUL but the copy needs room for it: four characters take
    // a buffer of five, cut back to four.
    std::wstring path(::DragQueryFileW(drop, at, nullptr, 0) + 1, L'\0');
    path.resize(::DragQueryFileW(drop, at, path.data(), static_cast<UINT>(path.size())));
    paths.push_back(Utf8FromWide(path));
  }
  ::DragFinish(drop);
  return paths;
}

bool SendPaths(HWND window, ULONG_PTR kind, const std::vector<std::string>& paths) {
  std::string data;
  for (const std::string& path : paths) data.append(path).push_back('\0');
  COPYDATASTRUCT copy{kind, static_cast<DWORD>(data.size()), data.data()};
  DWORD_PTR answer = 0;
  ::AllowSetForegroundWindow(ASFW_ANY);
  // Two results count: the send must finish in time, and the window's procedure must return
  // nonzero, so a window that ignores the message counts as a refusal.
  return ::SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy),
                               SMTO_ABORTIFHUNG, 10000, &answer) != 0 &&
         answer != 0;
}

std::optional<std::vector<std::string>> PathsSent(const COPYDATASTRUCT& data, ULONG_PTR kind) {
  if (data.dwData != kind) return std::nullopt;
  const std::string_view all(static_cast<const char*>(data.lpData), data.cbData);
  std::vector<std::string> paths;
  for (std::size_t at = 0; at < all.size();) {
    // For "a", NUL, "b", NUL the pieces start at 0 and 2 and the loop ends at 4; a last piece
    // without its NUL runs to the end, and empty pieces are dropped.
    const std::size_t end = std::min(all.find('\0', at), all.size());
    if (end > at) paths.emplace_back(all.substr(at, end - at));
    at = end + 1;
  }
  return paths;
}

}  // namespace tekora::win
