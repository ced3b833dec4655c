// TekoraProjects.exe: the project window. Paths on the command line are added to its list and
// checked; a second start hands them to the window already open and ends.
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "projects/projects_window.h"
#include "win/scoped_win.h"
#include "win/session.h"
#include "win/shell.h"

namespace {

using tekora::projects::kPathsData;
using tekora::projects::kWindowClass;

// One per user session: Explorer starts the program once for each chosen folder.
constexpr wchar_t kInstanceMutex[] = L"Local\\TekoraProjects-5b1e2c7a";

std::vector<std::string> CommandLinePaths() {
  std::vector<std::string> paths;
  for (const std::string& argument : tekora::win::CommandLineArguments()) {
    paths.push_back(tekora::win::FullPath(argument));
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
  return running != nullptr && tekora::win::SendPaths(running, kPathsData, paths);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show) {
  const std::vector<std::string> paths = CommandLinePaths();
  const tekora::win::UniqueHandle instance(::CreateMutexW(nullptr, FALSE, kInstanceMutex));
  if (::GetLastError() == ERROR_ALREADY_EXISTS && HandOver(paths)) return 0;

  const tekora::win::ComApartment com;
  const INITCOMMONCONTROLSEX controls{
      sizeof(INITCOMMONCONTROLSEX),
      ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS | ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
  ::InitCommonControlsEx(&controls);

  tekora::projects::ProjectsWindow window(
      tekora::LanguageOfLocale(tekora::win::UserInterfaceLocale()), paths);
  if (window.Window() == nullptr) return 1;
  ::ShowWindow(window.Window(), show);
  MSG message{};
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (window.TakeKey(message) || ::IsDialogMessageW(window.Window(), &message)) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}
