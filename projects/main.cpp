// TekoraProjects.exe: the project window. Paths on the command line are added to its list and
// checked; a second start hands them to the window already open and ends.
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "projects/projects_window.h"
#include "win/scoped_win.h"
#include "win/wide_text.h"

namespace {

using tekora::projects::kPathsData;
using tekora::projects::kWindowClass;

// One per user session: Explorer starts the program once for each chosen folder.
constexpr wchar_t kInstanceMutex[] = L"Local\\TekoraProjects-5b1e2c7a";

tekora::Language UserLanguage() {
  return PRIMARYLANGID(::GetUserDefaultUILanguage()) == LANG_CHINESE ? tekora::Language::Chinese
                                                                     : tekora::Language::English;
}

std::vector<std::string> CommandLinePaths() {
  int count = 0;
  const tekora::win::LocalPtr<LPWSTR> arguments(::CommandLineToArgvW(::GetCommandLineW(), &count));
  std::vector<std::string> paths;
  for (int at = 1; arguments && at < count; ++at) {
    std::wstring full(MAX_PATH, L'\0');
    DWORD length = ::GetFullPathNameW(arguments.get()[at], static_cast<DWORD>(full.size()),
                                      full.data(), nullptr);
    if (length >= full.size()) {
      full.resize(length);
      length = ::GetFullPathNameW(arguments.get()[at], length, full.data(), nullptr);
    }
    full.resize(length);
    paths.push_back(tekora::Utf8FromWide(length > 0 ? full : arguments.get()[at]));
  }
  return paths;
}

// Hands the paths to the running window; false when there is none to take them.
bool HandOver(const std::vector<std::string>& paths) {
  HWND running = nullptr;
  // The first start may still be making its window.
  for (int attempt = 0; attempt < 50 && running == nullptr; ++attempt) {
    running = ::FindWindowW(kWindowClass, nullptr);
    if (running == nullptr) ::Sleep(100);
  }
  if (running == nullptr) return false;
  std::string data;
  for (const std::string& path : paths) data.append(path).push_back('\0');
  COPYDATASTRUCT copy{kPathsData, static_cast<DWORD>(data.size()), data.data()};
  DWORD_PTR answer = 0;
  ::AllowSetForegroundWindow(ASFW_ANY);
  return ::SendMessageTimeoutW(running, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy),
                               SMTO_ABORTIFHUNG, 10000, &answer) != 0 &&
         answer != 0;
}

class ComApartment {
 public:
  ComApartment() : ok_(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
  ~ComApartment() {
    if (ok_) ::CoUninitialize();
  }

 private:
  bool ok_;
};

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show) {
  const std::vector<std::string> paths = CommandLinePaths();
  const tekora::win::UniqueHandle instance(::CreateMutexW(nullptr, FALSE, kInstanceMutex));
  if (::GetLastError() == ERROR_ALREADY_EXISTS && HandOver(paths)) return 0;

  const ComApartment com;
  const INITCOMMONCONTROLSEX controls{
      sizeof(INITCOMMONCONTROLSEX),
      ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS | ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
  ::InitCommonControlsEx(&controls);

  tekora::projects::ProjectsWindow window(UserLanguage(), paths);
  if (window.Handle() == nullptr) return 1;
  ::ShowWindow(window.Handle(), show);
  MSG message{};
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (window.TakeKey(message) || ::IsDialogMessageW(window.Handle(), &message)) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}
