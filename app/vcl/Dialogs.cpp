/*
 * Shows the system's file and folder choosers and writes the choice back into the caller's data.
 * Execute tries the item-based dialog when the program is themed and goes on to the classic one if
 * that gives no answer; both work from the same title, filter, extension, start folder and
 * options. FileName is input and output: it prefills the dialog, receives the chosen path on
 * success and stays as it was on cancel. SelectDirectory uses its directory argument in a similar
 * two-way manner.
 */
#include "app/vcl/Dialogs.h"

#include <commdlg.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <uxtheme.h>

#include <algorithm>
#include <vector>

#include "win/file_system.h"
#include "win/scoped_win.h"

namespace vcl {
namespace {

using tekora::win::Check;
using tekora::win::ComPtr;
using tekora::win::CoTaskMemPtr;

// "label|pattern|label|pattern" as pairs.
std::vector<std::pair<UnicodeString, UnicodeString>> FilterPairs(const UnicodeString& filter) {
  std::vector<UnicodeString> parts;
  std::size_t start = 0;
  // "Text|*.txt|All|*" is cut into four parts; the piece after the last bar is added below the
  // loop.
  for (std::size_t bar; (bar = filter.find(L'|', start)) != UnicodeString::npos; start = bar + 1) {
    parts.push_back(filter.substr(start, bar - start));
  }
  parts.push_back(filter.substr(start));
  std::vector<std::pair<UnicodeString, UnicodeString>> pairs;
  // The bound i + 1 drops a last label that has no pattern. An empty filter gives one empty part
  // and so no pairs.
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) pairs.emplace_back(parts[i], parts[i + 1]);
  return pairs;
}

// Both system dialogs expect the default extension without its dot, so ".json" and "json" come out
// the same.
UnicodeString WithoutLeadingDot(const UnicodeString& extension) {
  return extension.starts_with(L'.') ? extension.substr(1) : extension;
}

bool Has(const TOpenOptions& options, TOpenOption option) { return options.count(option) != 0; }

// Clearing matters as much as setting: the options start from the dialog's defaults, where a flag
// may already be on.
FILEOPENDIALOGOPTIONS WithFlag(FILEOPENDIALOGOPTIONS options, FILEOPENDIALOGOPTIONS flag, bool on) {
  return on ? (options | flag) : (options & ~flag);
}

// Points at locals of SelectDirectory, which stay alive because SHBrowseForFolderW returns only
// after the browser has closed.
struct FolderBrowserStart {
  const UnicodeString* directory;
  HWND mainWindow;
};

// Once the browser is open: centred on the main window's monitor, the current folder selected.
int CALLBACK FolderBrowserCallback(HWND browser, UINT message, LPARAM, LPARAM data) {
  if (message != BFFM_INITIALIZED) return 0;
  const auto* start = reinterpret_cast<const FolderBrowserStart*>(data);
  MONITORINFO monitor{sizeof monitor, {}, {}, 0};
  const HMONITOR nearest = ::MonitorFromWindow(start->mainWindow, MONITOR_DEFAULTTONEAREST);
  if (::GetMonitorInfoW(nearest, &monitor)) {
    RECT box{};
    ::GetWindowRect(browser, &box);
    const RECT& area = monitor.rcWork;
    // On a work area from 0 to 1920 a box 400 wide gets left = 0 + (1920 - 400) / 2 = 760. Adding
    // area.left keeps this right on a monitor whose coordinates do not start at 0.
    const int left = area.left + ((area.right - area.left) - (box.right - box.left)) / 2;
    const int top = area.top + ((area.bottom - area.top) - (box.bottom - box.top)) / 2;
    ::SetWindowPos(browser, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // TRUE tells the browser that the selection is a path string and not an item list.
  if (!start->directory->empty()) {
    ::SendMessageW(browser, BFFM_SETSELECTIONW, TRUE,
                   reinterpret_cast<LPARAM>(start->directory->c_str()));
  }
  return 0;
}

}  // namespace

bool TOpenDialog::SetProperty(const UnicodeString& name, const PropertyValue& value,
                              HandlerLookup& handlers) {
  if (name == L"DefaultExt") DefaultExt = value.AsString(name);
  else if (name == L"Filter") Filter = value.AsString(name);
  else if (name == L"Title") Title = value.AsString(name);
  else return TComponent::SetProperty(name, value, handlers);
  return true;
}

bool TOpenDialog::Execute() {
  const HWND owner = ::GetActiveWindow();
  // The item-based dialog belongs with visual styles; without them, the classic one.
  if (::IsAppThemed()) {
    // The condition asks whether there is an answer, not what it is: a cancelled dialog gives an
    // optional holding false, which ends here and does not open a second dialog.
    if (const std::optional<bool> confirmed = ExecuteItemDialog(owner)) return *confirmed;
  }
  return ExecuteClassicDialog(owner);
}

// Nothing when the item-based dialog cannot be made, set up or shown: the caller shows the
// classic one instead. A dialog that was confirmed but cannot name its file is an error.
std::optional<bool> TOpenDialog::ExecuteItemDialog(HWND owner) {
  ComPtr<IFileOpenDialog> dialog;
  if (FAILED(::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(dialog.Receive())))) {
    return std::nullopt;
  }
  try {
    SetUp(*dialog.Get());
  } catch (const tekora::win::HResultError&) {
    return std::nullopt;
  }
  const HRESULT shown = dialog->Show(owner);
  // Cancelling is reported as a failure code, so it must be tested before FAILED, which would send
  // the user on to the classic dialog.
  if (shown == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return false;
  if (FAILED(shown)) return std::nullopt;
  ComPtr<IShellItem> result;
  Check(dialog->GetResult(result.Receive()), "IFileOpenDialog::GetResult");
  PWSTR path = nullptr;
  Check(result->GetDisplayName(SIGDN_FILESYSPATH, &path), "IShellItem::GetDisplayName");
  // The shell allocated the string for the caller; `owned` releases it on return, after FileName
  // has taken its copy.
  const CoTaskMemPtr<wchar_t> owned(path);
  FileName = path;
  return true;
}

// The options the dialog has by default, changed only where this dialog's settings say so.
void TOpenDialog::SetUp(IFileOpenDialog& dialog) const {
  FILEOPENDIALOGOPTIONS options = 0;
  Check(dialog.GetOptions(&options), "IFileOpenDialog::GetOptions");
  // Limiting the choice to file system items is what lets ExecuteItemDialog ask for a
  // SIGDN_FILESYSPATH name. The other flag keeps the process's current folder unchanged.
  options |= FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR;
  options = WithFlag(options, FOS_PATHMUSTEXIST, Has(Options, TOpenOption::ofPathMustExist));
  options = WithFlag(options, FOS_FILEMUSTEXIST, Has(Options, TOpenOption::ofFileMustExist));
  Check(dialog.SetOptions(options), "IFileOpenDialog::SetOptions");
  if (!Title.empty()) Check(dialog.SetTitle(Title.c_str()), "IFileOpenDialog::SetTitle");
  const auto pairs = FilterPairs(Filter);
  std::vector<COMDLG_FILTERSPEC> types;
  types.reserve(pairs.size());
  // The entries hold bare pointers into `pairs`, so the loop binds by reference and `pairs` must
  // outlive the SetFileTypes call.
  for (const auto& [label, pattern] : pairs) types.push_back({label.c_str(), pattern.c_str()});
  if (!types.empty()) {
    Check(dialog.SetFileTypes(static_cast<UINT>(types.size()), types.data()),
          "IFileOpenDialog::SetFileTypes");
  }
  if (!DefaultExt.empty()) {
    Check(dialog.SetDefaultExtension(WithoutLeadingDot(DefaultExt).c_str()),
          "IFileOpenDialog::SetDefaultExtension");
  }
  // A start folder that is gone leaves the dialog where the system would open it.
  ComPtr<IShellItem> folder;
  if (DirectoryExists(InitialDir) &&
      SUCCEEDED(::SHCreateItemFromParsingName(InitialDir.c_str(), nullptr,
                                              IID_PPV_ARGS(folder.Receive())))) {
    Check(dialog.SetFolder(folder.Get()), "IFileOpenDialog::SetFolder");
  }
  Check(dialog.SetFileName(FileName.c_str()), "IFileOpenDialog::SetFileName");
}

bool TOpenDialog::ExecuteClassicDialog(HWND owner) {
  UnicodeString filter;
  for (const auto& [label, pattern] : FilterPairs(Filter)) {
    // Builds the zero-separated list the classic dialog reads: "Text|*.txt" becomes Text, zero,
    // *.txt, zero, and one more zero after the loop ends the list.
    filter.append(label).append(1, L'\0').append(pattern).append(1, L'\0');
  }
  filter += L'\0';
  // The buffer carries the suggested name in and the chosen path out. At most 32767 characters are
  // copied, so the last element stays zero and ends the string.
  std::vector<wchar_t> name(32768, L'\0');
  FileName.copy(name.data(), std::min(FileName.size(), name.size() - 1));
  const UnicodeString extension = WithoutLeadingDot(DefaultExt);

  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = filter.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = name.data();
  dialog.nMaxFile = static_cast<DWORD>(name.size());
  dialog.lpstrInitialDir = InitialDir.empty() ? nullptr : InitialDir.c_str();
  dialog.lpstrTitle = Title.empty() ? nullptr : Title.c_str();
  dialog.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
  dialog.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR;
  if (Has(Options, TOpenOption::ofPathMustExist)) dialog.Flags |= OFN_PATHMUSTEXIST;
  if (Has(Options, TOpenOption::ofFileMustExist)) dialog.Flags |= OFN_FILEMUSTEXIST;
  // Zero means cancelled or failed; both are reported as no choice, with FileName untouched.
  if (!::GetOpenFileNameW(&dialog)) return false;
  FileName = name.data();
  return true;
}

bool SelectDirectory(const UnicodeString& caption, UnicodeString& directory) {
  // An empty directory makes FolderBrowserCallback leave the selection to the browser.
  if (!DirectoryExists(directory)) directory.clear();
  const HWND owner = ::GetActiveWindow();
  FolderBrowserStart start{&directory, owner};
  BROWSEINFOW browse{};
  browse.hwndOwner = owner;
  browse.lpszTitle = caption.c_str();
  browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NONEWFOLDERBUTTON | BIF_NEWDIALOGSTYLE;
  browse.lpfn = &FolderBrowserCallback;
  browse.lParam = reinterpret_cast<LPARAM>(&start);
  const CoTaskMemPtr<ITEMIDLIST> chosen(::SHBrowseForFolderW(&browse));
  // A null item list means that no folder was chosen.
  if (!chosen) return false;
  wchar_t path[MAX_PATH + 1] = {};
  if (!::SHGetPathFromIDListW(chosen.get(), path)) return false;
  directory = path;
  return true;
}

// As the export core asks: a path longer than MAX_PATH is looked at in its long form.
bool FileExists(const UnicodeString& path) {
  // A folder at this path gives false, just as a file does in DirectoryExists.
  return tekora::win::KindOf(tekora::win::LongPath(path)) == tekora::win::PathKind::File;
}

bool DirectoryExists(const UnicodeString& path) {
  return tekora::win::KindOf(tekora::win::LongPath(path)) == tekora::win::PathKind::Folder;
}

}  // namespace vcl
