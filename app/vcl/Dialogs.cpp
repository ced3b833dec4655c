#include "app/vcl/Dialogs.h"

#include <commdlg.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <uxtheme.h>

#include <memory>
#include <vector>

#include "app/vcl/ComPtr.h"
#include "app/vcl/Forms.h"
#include "export/platform.h"
#include "export/wide_text.h"

namespace vcl {
namespace {

struct CoTaskMemDeleter {
  void operator()(void* block) const noexcept { ::CoTaskMemFree(block); }
};

// "label|pattern|label|pattern" as pairs.
std::vector<std::pair<UnicodeString, UnicodeString>> FilterPairs(const UnicodeString& filter) {
  std::vector<UnicodeString> parts;
  std::size_t start = 0;
  for (std::size_t bar; (bar = filter.find(L'|', start)) != UnicodeString::npos; start = bar + 1) {
    parts.push_back(filter.substr(start, bar - start));
  }
  parts.push_back(filter.substr(start));
  std::vector<std::pair<UnicodeString, UnicodeString>> pairs;
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) pairs.emplace_back(parts[i], parts[i + 1]);
  return pairs;
}

UnicodeString WithoutLeadingDot(const UnicodeString& extension) {
  return extension.starts_with(L'.') ? extension.substr(1) : extension;
}

bool Has(const TOpenOptions& options, TOpenOption option) { return options.count(option) != 0; }

struct FolderBrowserStart {
  const UnicodeString* directory;
  HWND mainWindow;
};

// Once the browser is open: centred on the main window's monitor, the current folder selected.
int CALLBACK FolderBrowserCallback(HWND browser, UINT message, LPARAM, LPARAM data) {
  if (message != BFFM_INITIALIZED) return 0;
  const auto* start = reinterpret_cast<const FolderBrowserStart*>(data);
  MONITORINFO monitor{sizeof monitor, {}, {}, 0};
  if (::GetMonitorInfoW(::MonitorFromWindow(start->mainWindow, MONITOR_DEFAULTTONEAREST), &monitor)) {
    RECT box{};
    ::GetWindowRect(browser, &box);
    const RECT& area = monitor.rcWork;
    const int left = area.left + ((area.right - area.left) - (box.right - box.left)) / 2;
    const int top = area.top + ((area.bottom - area.top) - (box.bottom - box.top)) / 2;
    ::SetWindowPos(browser, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (!start->directory->empty()) {
    ::SendMessageW(browser, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(start->directory->c_str()));
  }
  return 0;
}

}  // namespace

bool TOpenDialog::SetProperty(const UnicodeString& name, const PropertyValue& value, HandlerLookup& handlers) {
  if (name == L"DefaultExt") DefaultExt = value.AsString(name);
  else if (name == L"Filter") Filter = value.AsString(name);
  else if (name == L"Title") Title = value.AsString(name);
  else if (name == L"Left" || name == L"Top") value.AsInteger(name);  // its place in the designer
  else return TComponent::SetProperty(name, value, handlers);
  return true;
}

bool TOpenDialog::Execute() {
  const HWND owner = ::GetActiveWindow();
  // The item-based dialog belongs with visual styles; without them, the classic one.
  if (::IsAppThemed()) {
    if (const std::optional<bool> confirmed = ExecuteItemDialog(owner)) return *confirmed;
  }
  return ExecuteClassicDialog(owner);
}

std::optional<bool> TOpenDialog::ExecuteItemDialog(HWND owner) {
  ComPtr<IFileOpenDialog> dialog;
  if (FAILED(::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                dialog.ReceiveVoid()))) {
    return std::nullopt;  // no item-based dialog here
  }
  FILEOPENDIALOGOPTIONS options = FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR;
  if (Has(Options, TOpenOption::ofPathMustExist)) options |= FOS_PATHMUSTEXIST;
  if (Has(Options, TOpenOption::ofFileMustExist)) options |= FOS_FILEMUSTEXIST;
  dialog->SetOptions(options);
  if (!Title.empty()) dialog->SetTitle(Title.c_str());
  const auto pairs = FilterPairs(Filter);
  std::vector<COMDLG_FILTERSPEC> types;
  for (const auto& [label, pattern] : pairs) types.push_back({label.c_str(), pattern.c_str()});
  if (!types.empty()) dialog->SetFileTypes(static_cast<UINT>(types.size()), types.data());
  if (!DefaultExt.empty()) dialog->SetDefaultExtension(WithoutLeadingDot(DefaultExt).c_str());
  if (DirectoryExists(InitialDir)) {
    ComPtr<IShellItem> folder;
    if (SUCCEEDED(::SHCreateItemFromParsingName(InitialDir.c_str(), nullptr, IID_IShellItem, folder.ReceiveVoid()))) {
      dialog->SetFolder(folder.Get());
    }
  }
  dialog->SetFileName(FileName.c_str());
  if (FAILED(dialog->Show(owner))) return false;  // cancelled, or the dialog failed
  ComPtr<IShellItem> result;
  PWSTR path = nullptr;
  if (FAILED(dialog->GetResult(result.Receive())) || FAILED(result->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
    return false;
  }
  const std::unique_ptr<wchar_t, CoTaskMemDeleter> owned(path);
  FileName = path;
  return true;
}

bool TOpenDialog::ExecuteClassicDialog(HWND owner) {
  UnicodeString filter;
  for (const auto& [label, pattern] : FilterPairs(Filter)) filter += label + L'\0' + pattern + L'\0';
  filter += L'\0';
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
  if (Has(Options, TOpenOption::ofHideReadOnly)) dialog.Flags |= OFN_HIDEREADONLY;
  if (Has(Options, TOpenOption::ofEnableSizing)) dialog.Flags |= OFN_ENABLESIZING;
  if (Has(Options, TOpenOption::ofReadOnly)) dialog.Flags |= OFN_READONLY;
  if (!::GetOpenFileNameW(&dialog)) return false;
  FileName = name.data();
  return true;
}

bool SelectDirectory(const UnicodeString& caption, const UnicodeString& root, UnicodeString& directory,
                     const std::set<TSelectDirOption>& options) {
  if (!DirectoryExists(directory)) directory.clear();
  std::unique_ptr<ITEMIDLIST, CoTaskMemDeleter> rootItems;
  if (!root.empty()) {
    PIDLIST_ABSOLUTE items = nullptr;
    if (SUCCEEDED(::SHParseDisplayName(root.c_str(), nullptr, &items, 0, nullptr))) rootItems.reset(items);
  }
  const HWND owner = ::GetActiveWindow();
  FolderBrowserStart start{&directory, owner};
  BROWSEINFOW browse{};
  browse.hwndOwner = owner;
  browse.pidlRoot = rootItems.get();
  browse.lpszTitle = caption.c_str();
  browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NONEWFOLDERBUTTON;
  if (options.count(TSelectDirOption::sdNewUI) != 0) browse.ulFlags |= BIF_NEWDIALOGSTYLE;
  browse.lpfn = &FolderBrowserCallback;
  browse.lParam = reinterpret_cast<LPARAM>(&start);
  const std::unique_ptr<ITEMIDLIST, CoTaskMemDeleter> chosen(::SHBrowseForFolderW(&browse));
  if (!chosen) return false;
  wchar_t path[MAX_PATH + 1] = {};
  if (!::SHGetPathFromIDListW(chosen.get(), path)) return false;
  directory = path;
  return true;
}

bool FileExists(const UnicodeString& path) { return tekora::platform::IsExistingFile(tekora::Utf8FromWide(path)); }

bool DirectoryExists(const UnicodeString& path) {
  if (path.empty()) return false;
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const HANDLE target = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (target == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool isFolder = ::GetFileInformationByHandle(target, &info) &&
                        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  ::CloseHandle(target);
  return isFolder;
}

}  // namespace vcl
