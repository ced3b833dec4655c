/*
 * Builds the main window and directs everything that reaches it: commands, list notifications,
 * dropped or handed-over paths, DPI changes and the threads' events. Procedure ties the window to
 * its object and passes messages to OnMessage, which hands each to the method for it. Worker
 * threads do not touch the controls from here: their events wait in the inbox until TakeEvents
 * applies them on the window's thread. Closing goes through StopThreads, which shuts the inbox
 * before it waits for the threads.
 */
#include "projects/projects_window.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <utility>

#include "projects/settings_registry.h"
#include "projects/window_texts.h"
#include "win/shell.h"
#include "win/wide_text.h"

namespace tekora::projects {
namespace {

// Posted by the threads when they have put events in the window's inbox.
constexpr UINT kEventsWaiting = WM_APP + 1;

// The preview's columns; the text's takes the width the times leave.
constexpr ColumnSpec kPreviewColumns[] = {
    {Text::kPreviewStart, 96, Alignment::Left, SortKind::Text},
    {Text::kPreviewEnd, 96, Alignment::Left, SortKind::Text},
    {Text::kPreviewText, 240, Alignment::Left, SortKind::Text},
};

// The user's language's order and search, as Windows has them.
TextRules SystemTextRules() {
  return {[](std::string_view a, std::string_view b) {
            const std::wstring first = WideFromUtf8(a), second = WideFromUtf8(b);
            // Digits compare as numbers, so "Cut 2" comes before "Cut 10". The call answers 1, 2
            // or 3 for less, equal or greater; taking away CSTR_EQUAL gives -1, 0 or 1. Its 0 for
            // failure counts as equal.
            const int order =
                ::CompareStringEx(LOCALE_NAME_USER_DEFAULT, NORM_IGNORECASE | SORT_DIGITSASNUMBERS,
                                  first.c_str(), -1, second.c_str(), -1, nullptr, nullptr, 0);
            return order == 0 ? 0 : order - CSTR_EQUAL;
          },
          [](std::string_view text, std::string_view wanted) {
            // The search gives the position found, 0 being a match at the start, and a negative
            // number when there is none.
            const std::wstring in = WideFromUtf8(text), words = WideFromUtf8(wanted);
            return ::FindNLSStringEx(
                       LOCALE_NAME_USER_DEFAULT, FIND_FROMSTART | LINGUISTIC_IGNORECASE, in.c_str(),
                       static_cast<int>(in.size()), words.c_str(), static_cast<int>(words.size()),
                       nullptr, nullptr, nullptr, 0) >= 0;
          }};
}

std::wstring WindowText(HWND control) {
  // The extra character is for the terminator; the resize then cuts the text to what was copied.
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      ::GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
  return text;
}

}  // namespace

// The steps build on each other: the scale comes before the font and the columns, the controls
// before anything that fills them, the settings before they are shown. Projects and paths come
// last, when there is a list to take them.
ProjectsWindow::ProjectsWindow(Language language, const std::vector<std::string>& paths)
    : language_(language), model_(language, SystemTextRules()), list_(model_) {
  const HINSTANCE instance = ::GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = &ProjectsWindow::Procedure;
  windowClass.hInstance = instance;
  windowClass.hIcon = ::LoadIconW(instance, L"MAINICON");
  windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  // A system colour's index plus one serves as its brush, which nobody has to delete.
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kWindowClass;
  ::RegisterClassExW(&windowClass);

  const std::wstring title = WideFromUtf8(Say(language_, Text::kTitle));
  ::CreateWindowExW(WS_EX_CONTROLPARENT | WS_EX_ACCEPTFILES, kWindowClass, title.c_str(),
                    WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT,
                    CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, this);
  // Procedure sets window_ during the call above, so it is still null if the window was never
  // made. The caller has to test Window() before using the object.
  if (window_ == nullptr) return;
  // Must come before any thread is started: a closed inbox drops what is posted to it.
  inbox_.Open(window_, kEventsWaiting);
  scale_.dpi = DpiOf(window_);
  controls_.Create(window_, language_);
  list_.Attach(controls_[kListId]);
  ApplyFont();
  AddColumns(controls_[kListId], kColumns, language_, scale_);
  AddColumns(controls_[kPreviewId], kPreviewColumns, language_, scale_);
  FillChoices();
  settings_ = LoadSettings();
  // The desktop is where output goes until a folder has been chosen.
  if (settings_.outputFolder.empty()) settings_.outputFolder = win::DesktopFolder();
  ShowSettings();
  PlaceOnMonitor();
  // Asked for directly, since moving the window brings a WM_SIZE only if its size changed.
  Layout();
  LoadEditorProjects();
  AddPaths(paths);
  ::SetFocus(controls_[kListId]);
}

ProjectsWindow::~ProjectsWindow() {
  StopThreads();
  // WM_DESTROY sets window_ to null, so a window the user has closed is not destroyed a second
  // time.
  if (window_ != nullptr) ::DestroyWindow(window_);
}

// Called from the message loop before dispatch, because a key press goes to the control with the
// focus and the window itself would not see it. Messages for other windows are left alone.
bool ProjectsWindow::TakeKey(const MSG& message) {
  if (message.message != WM_KEYDOWN || message.wParam != VK_F5) return false;
  if (message.hwnd != window_ && ::IsChild(window_, message.hwnd) == FALSE) return false;
  Refresh();
  return true;
}

LRESULT CALLBACK ProjectsWindow::Procedure(HWND window, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
  // The first message that carries the object given to CreateWindowExW. Windows sends
  // WM_GETMINMAXINFO even earlier; with no object stored yet it gets the default handling.
  if (message == WM_NCCREATE) {
    auto* self =
        static_cast<ProjectsWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->window_ = window;
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<ProjectsWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);
  return self->OnMessage(message, wParam, lParam);
}

LRESULT ProjectsWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // Any WM_SIZE makes the status bar fit itself to its parent, so the zeros do no harm.
    case WM_SIZE:
      ::SendMessageW(controls_[kStatusId], WM_SIZE, 0, 0);
      Layout();
      return 0;
    case WM_GETMINMAXINFO: {
      auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
      // At 144 DPI the least size is 960 by 720 device pixels.
      limits->ptMinTrackSize = {scale_(640), scale_(480)};
      return 0;
    }
    case WM_COMMAND: OnCommand(LOWORD(wParam), HIWORD(wParam)); return 0;
    case WM_NOTIFY: return OnNotify(*reinterpret_cast<const NMHDR*>(lParam));
    case WM_DPICHANGED:
      OnDpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
      return 0;
    case WM_DROPFILES: AddPaths(win::TakeDroppedPaths(reinterpret_cast<HDROP>(wParam))); return 0;
    case WM_COPYDATA: {
      const auto paths =
          win::PathsSent(*reinterpret_cast<const COPYDATASTRUCT*>(lParam), kPathsData);
      // Data of another kind is turned down, which the sender sees as FALSE.
      if (!paths) return FALSE;
      AddPaths(*paths);
      if (::IsIconic(window_)) ::ShowWindow(window_, SW_RESTORE);
      ::SetForegroundWindow(window_);
      return TRUE;
    }
    case kEventsWaiting: TakeEvents(); return 0;
    case WM_CLOSE: OnClose(); return 0;
    case WM_DESTROY:
      // However the window goes, no thread outlives it.
      StopThreads();
      // Tells the destructor that the window is already gone.
      window_ = nullptr;
      ::PostQuitMessage(0);
      return 0;
  }
  return ::DefWindowProcW(window_, message, wParam, lParam);
}

void ProjectsWindow::OnCommand(int id, int code) {
  // The codes for a choice in a combo box and a click on a button, so one test serves both kinds
  // of control below.
  const bool chosen = code == CBN_SELCHANGE || code == BN_CLICKED;
  switch (id) {
    case kSearchId:
      // Filters anew at every change of the text, without waiting for Enter.
      if (code == EN_CHANGE) {
        model_.SetFilter(Utf8FromWide(WindowText(controls_[kSearchId])));
        ShowRows();
      }
      break;
    case kAddId: ChooseProjectFolder(); break;
    case kRefreshId: Refresh(); break;
    case kChooseId: ChooseOutputFolder(); break;
    case kFormatId:
    case kOnlyId:
    case kWordsId:
    case kPairTracksId:
    case kReplaceId:
      if (!chosen) break;
      // The controls are read first, so that what is remembered is the new choice.
      TakeChoices();
      if (id == kFormatId) OfferWords();
      RememberSettings();
      AskPreview();
      break;
    case kMoreSettingsId: OpenMoreSettings(); break;
    case kExportId: StartExport(); break;
    // Only asks and does not wait, so the window goes on answering while the batch comes to its
    // end.
    case kCancelId: batch_.request_stop(); break;
    case kOpenOutputId:
      ::ShellExecuteW(window_, L"open", WideFromUtf8(settings_.outputFolder).c_str(), nullptr,
                      nullptr, SW_SHOWNORMAL);
      break;
    case kCopyId: StartCopy(); break;
    case IDCANCEL: break;  // Esc in the window: nothing to dismiss
  }
}

LRESULT ProjectsWindow::OnNotify(const NMHDR& header) {
  if (header.idFrom != kListId) return 0;
  switch (header.code) {
    case LVN_ITEMCHANGED: {
      const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
      // A negative index means the change concerns all items at once. Changes made while the list
      // is being filled come from the model and must not be written back to it.
      if (change.iItem < 0 || list_.Filling()) break;
      // The check box is the item's state image, so only a change that brings a new image is a
      // tick set or cleared.
      if ((change.uChanged & LVIF_STATE) != 0 && (change.uNewState & LVIS_STATEIMAGEMASK) != 0) {
        if (const auto row = list_.RowOfItem(change.iItem)) {
          model_.At(*row).checked = ListView_GetCheckState(controls_[kListId], change.iItem);
        }
      }
      // True only when the selected bit itself flipped; moving the focus alone does not ask for
      // another preview.
      if ((change.uNewState ^ change.uOldState) & LVIS_SELECTED) OnSelectionChanged();
      break;
    }
    case LVN_COLUMNCLICK:
      // The column's index, as AddColumns stored it.
      model_.SortBy(reinterpret_cast<const NMLISTVIEW&>(header).iSubItem);
      ShowRows();
      break;
    case LVN_KEYDOWN: {
      const auto& key = reinterpret_cast<const NMLVKEYDOWN&>(header);
      // The high bit says that Ctrl is held down.
      if ((::GetKeyState(VK_CONTROL) & 0x8000) == 0) break;
      if (key.wVKey == 'A') {
        // Both have to be told: the list raises its filling flag while it checks its items, so
        // those changes do not reach the model through this handler.
        model_.CheckShown();
        list_.CheckShown();
      } else if (key.wVKey == 'C') {
        StartCopy();
      }
      break;
    }
    case NM_DBLCLK: {
      const auto& activate = reinterpret_cast<const NMITEMACTIVATE&>(header);
      // A double click beside the items gives no row and opens nothing.
      if (const auto row = list_.RowOfItem(activate.iItem)) OpenOutputFile(*row);
      break;
    }
  }
  return 0;
}

void ProjectsWindow::OnClose() {
  StopThreads();
  RememberSettings();
  ::DestroyWindow(window_);
}

void ProjectsWindow::StopThreads() {
  // Closed before waiting, so that whatever the threads still report while they end is dropped.
  inbox_.Close();
  // The batch stops between two projects: no file is left half written.
  batch_.request_stop();
  // Joining a thread that was never started or has already been joined would throw. The test also
  // lets this method run again, as it does on WM_DESTROY after OnClose and once more in the
  // destructor.
  if (batch_.joinable()) batch_.join();
  StopSurveys();
  preview_.Stop();
  copy_.Stop();
}

void ProjectsWindow::TakeEvents() {
  // Takes all that waits at once. After three quick posts the first message may bring all three
  // events, and the other two messages find the inbox empty.
  for (const Event& event : inbox_.Take()) {
    // The event's type picks the overload of Apply.
    std::visit([this](const auto& happened) { Apply(happened); }, event);
  }
}

void ProjectsWindow::ApplyFont() {
  const NONCLIENTMETRICSW metrics = MetricsAt(scale_.dpi);
  win::GdiObject<HFONT> font(::CreateFontIndirectW(&metrics.lfMessageFont));
  controls_.SetFont(font.get());
  // Kept only after the controls have the new font: they do not own it, and the old one must last
  // until none of them uses it.
  font_ = std::move(font);
}

void ProjectsWindow::Layout() {
  controls_.Place(window_, font_.get(), scale_);
  // After the controls are placed, since the width to fill is read from the list views themselves.
  FitLastColumn(controls_[kListId], scale_(kColumns[kResult].width));
  FitLastColumn(controls_[kPreviewId], scale_(kPreviewColumns[2].width));
}

void ProjectsWindow::PlaceOnMonitor() {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  ::GetMonitorInfoW(::MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor);
  const RECT& work = monitor.rcWork;
  // As large as the layout wants, never larger than the screen, in its middle.
  const int width = std::min<int>(scale_(960), work.right - work.left);
  // On a work area of 1366 by 728 the window is 960 by 720 at 96 DPI; at 144 it would want 1440 by
  // 1080 and gets 1366 by 728.
  const int height = std::min<int>(scale_(720), work.bottom - work.top);
  ::SetWindowPos(window_, nullptr, work.left + (work.right - work.left - width) / 2,
                 work.top + (work.bottom - work.top - height) / 2, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void ProjectsWindow::OnDpiChanged(int dpi, const RECT& suggested) {
  // The scale and the font must be new before the window is resized, because the resize itself
  // lays out the controls with them. The layout afterwards covers a suggested size equal to the
  // present one.
  scale_.dpi = dpi;
  ApplyFont();
  ::SetWindowPos(window_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  Layout();
}

void ProjectsWindow::SetStatus(const std::string& text) {
  ::SetWindowTextW(controls_[kStatusId], WideFromUtf8(Sentence(text)).c_str());
}

// The message box runs its own message loop, so the threads' events can still be applied while it
// is open.
void ProjectsWindow::ShowError(const std::string& text) {
  ::MessageBoxW(window_, WideFromUtf8(Sentence(text)).c_str(),
                WideFromUtf8(Say(language_, Text::kTitle)).c_str(), MB_OK | MB_ICONERROR);
}

}  // namespace tekora::projects
