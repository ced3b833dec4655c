#include "projects/projects_window.h"

#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <windowsx.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "export/texts/advice.h"
#include "export/batch/batch_texts.h"
#include "export/captions/caption_writers.h"
#include "export/base/platform.h"
#include "projects/window_texts.h"
#include "win/file_system.h"
#include "win/registry.h"
#include "win/wide_text.h"

namespace tekora::projects {
namespace {

enum ControlId : int {
  kSearchLabelId = 100,
  kSearchId,
  kAddId,
  kListId,
  kExplanationId,
  kFormatLabelId,
  kFormatId,
  kOutputLabelId,
  kOutputId,
  kChooseId,
  kExportId,
  kCancelId,
  kOpenOutputId,
  kProgressId,
  kStatusId,
  // Added later: the numbers above are those the window tests know.
  kPairTracksId,
  kReplaceId,
  kRefreshId,
  kOnlyLabelId,
  kOnlyId,
  kWordsLabelId,
  kWordsId,
};

// Posted by the threads when they have put events in the window's inbox.
constexpr UINT kEventsWaiting = WM_APP + 1;

enum Column : int { kName, kChanged, kCaptions, kForm, kFolder, kResult, kColumns };
constexpr Text kColumnTexts[kColumns] = {Text::kColumnName,     Text::kColumnChanged,
                                         Text::kColumnCaptions, Text::kColumnForm,
                                         Text::kColumnFolder,   Text::kColumnResult};
// At 96 DPI; the result's is its least: it takes the width the others leave.
constexpr int kColumnWidths[kColumns] = {170, 112, 64, 180, 170, 120};
static_assert(kResult == kColumns - 1, "the result column is the last, which takes the rest");

constexpr wchar_t kOptionsKey[] = L"Software\\Tekora";
constexpr wchar_t kFormatValue[] = L"ProjectsFormat";
constexpr wchar_t kPairTracksValue[] = L"ProjectsPairTracks";  // "1" or "0"
constexpr wchar_t kReplaceValue[] = L"ProjectsReplace";        // "1" or "0"
constexpr wchar_t kOutputFolderValue[] = L"ProjectsOutputFolder";
constexpr wchar_t kOnlyValue[] = L"ProjectsOnly";    // one of kOnlyChoices' names
constexpr wchar_t kWordsValue[] = L"ProjectsWords";  // one of kWordsChoices' names

// The choices of a combo box in its order: the name the registry keeps, and the setting.
template <typename Setting>
struct Choice {
  const wchar_t* name;
  Setting setting;
  Text text;
};
constexpr Choice<TextKinds> kOnlyChoices[] = {
    {L"all", TextKinds::All, Text::kOnlyAll},
    {L"captions", TextKinds::Captions, Text::kOnlyCaptions},
    {L"text", TextKinds::Text, Text::kOnlyText}};
constexpr Choice<WordTimings> kWordsChoices[] = {
    {L"none", WordTimings::None, Text::kWordsNone},
    {L"words", WordTimings::PerWord, Text::kWordsPerWord},
    {L"karaoke", WordTimings::Karaoke, Text::kWordsKaraoke}};

// The names of the formats that can show karaoke, as the window names formats: "ASS, VTT, LRC".
std::string KaraokeFormats() {
  std::string names;
  for (const FormatRow& row : Formats()) {
    if (!row.karaoke) continue;
    if (!names.empty()) names += ", ";
    for (const char c : row.name)
      names += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return names;
}

std::size_t Chosen(HWND combo) {
  const LRESULT chosen = ::SendMessageW(combo, CB_GETCURSEL, 0, 0);
  return chosen < 0 ? 0 : static_cast<std::size_t>(chosen);
}

// The choice whose name the registry keeps under `value`, selected in `combo`; a name of no
// choice leaves the combo box as it is.
template <typename Setting, std::size_t N>
void LoadChoice(HKEY key, const wchar_t* value, const Choice<Setting> (&choices)[N], HWND combo) {
  const win::RegistryText chosen = win::ReadRegistryText(key, value);
  if (chosen.status != win::RegistryTextStatus::Text) return;
  for (std::size_t at = 0; at < N; ++at) {
    if (chosen.text == choices[at].name) ::SendMessageW(combo, CB_SETCURSEL, at, 0);
  }
}

std::string DesktopFolder() {
  PWSTR path = nullptr;
  if (FAILED(::SHGetKnownFolderPath(FOLDERID_Desktop, 0, nullptr, &path))) return {};
  const win::CoTaskMemPtr<wchar_t> owned(path);
  return Utf8FromWide(owned.get());
}

std::wstring WindowText(HWND control) {
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      ::GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
  return text;
}

// A text shown on its own, as a sentence: its first letter a capital.
std::string Sentence(std::string text) {
  if (!text.empty() && text.front() >= 'a' && text.front() <= 'z') text.front() -= 'a' - 'A';
  return text;
}

bool SameProject(const Project& a, const Project& b) {
  return a.folder == b.folder && a.draft == b.draft;
}

// A row for `project` as it was read again: its check and result taken from the row in `before`
// for the same project, which is taken out; its draft read again.
Row Carried(Project project, std::string added, std::vector<Row>& before) {
  Row row(std::move(project), std::move(added));
  const auto same = std::find_if(before.begin(), before.end(), [&](const Row& old) {
    return SameProject(old.project, row.project);
  });
  if (same != before.end()) {
    row.checked = same->checked;
    row.outcome = std::move(same->outcome);
    row.result = std::move(same->result);
    row.file = std::move(same->file);
    before.erase(same);
  }
  return row;
}

bool Exists(const std::string& path) {
  return platform::IsFolder(path) || platform::IsExistingFile(path);
}

// A folder from the shell's picker, or nothing when the user cancels.
std::optional<std::string> PickFolder(HWND owner, const std::wstring& title,
                                      const std::string& start) {
  win::ComPtr<IFileOpenDialog> dialog;
  if (FAILED(::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(dialog.Receive())))) {
    return std::nullopt;
  }
  FILEOPENDIALOGOPTIONS options = 0;
  dialog->GetOptions(&options);
  dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
  dialog->SetTitle(title.c_str());
  win::ComPtr<IShellItem> folder;
  if (!start.empty() &&
      SUCCEEDED(::SHCreateItemFromParsingName(WideFromUtf8(start).c_str(), nullptr,
                                              IID_PPV_ARGS(folder.Receive())))) {
    dialog->SetFolder(folder.Get());
  }
  if (FAILED(dialog->Show(owner))) return std::nullopt;
  win::ComPtr<IShellItem> chosen;
  if (FAILED(dialog->GetResult(chosen.Receive()))) return std::nullopt;
  PWSTR path = nullptr;
  if (FAILED(chosen->GetDisplayName(SIGDN_FILESYSPATH, &path))) return std::nullopt;
  const win::CoTaskMemPtr<wchar_t> owned(path);
  return Utf8FromWide(owned.get());
}

}  // namespace

ProjectsWindow::ProjectsWindow(Language language, std::vector<std::string> paths)
    : language_(language) {
  const HINSTANCE instance = ::GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = &ProjectsWindow::Procedure;
  windowClass.hInstance = instance;
  windowClass.hIcon = ::LoadIconW(instance, L"MAINICON");
  windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kWindowClass;
  ::RegisterClassExW(&windowClass);

  const std::wstring title = WideFromUtf8(Say(language_, Text::kTitle));
  ::CreateWindowExW(WS_EX_CONTROLPARENT | WS_EX_ACCEPTFILES, kWindowClass, title.c_str(),
                    WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT,
                    CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, this);
  if (window_ == nullptr) return;
  {
    const std::lock_guard lock(eventsMutex_);
    eventsTarget_ = window_;
  }
  scale_.dpi = DpiOf(window_);
  CreateControls();
  ApplyFont();
  FillColumns();
  FillFormats();
  LoadOptions();
  PlaceOnMonitor();
  Layout();
  LoadEditorProjects();
  AddPaths(paths);
  ::SetFocus(list_);
}

ProjectsWindow::~ProjectsWindow() {
  StopThreads();
  if (window_ != nullptr) ::DestroyWindow(window_);
}

bool ProjectsWindow::TakeKey(const MSG& message) {
  if (message.message != WM_KEYDOWN || message.wParam != VK_F5) return false;
  if (message.hwnd != window_ && ::IsChild(window_, message.hwnd) == FALSE) return false;
  Refresh();
  return true;
}

LRESULT CALLBACK ProjectsWindow::Procedure(HWND window, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self =
        static_cast<ProjectsWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->window_ = window;
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<ProjectsWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);
  return self->Handle(message, wParam, lParam);
}

LRESULT ProjectsWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      ::SendMessageW(status_, WM_SIZE, 0, 0);
      Layout();
      return 0;
    case WM_GETMINMAXINFO: {
      auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
      limits->ptMinTrackSize = {scale_(640), scale_(400)};
      return 0;
    }
    case WM_COMMAND: OnCommand(LOWORD(wParam), HIWORD(wParam)); return 0;
    case WM_NOTIFY: return OnNotify(*reinterpret_cast<const NMHDR*>(lParam));
    case WM_DPICHANGED:
      OnDpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
      return 0;
    case WM_DROPFILES: {
      const HDROP drop = reinterpret_cast<HDROP>(wParam);
      std::vector<std::string> paths;
      const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
      for (UINT at = 0; at < count; ++at) {
        std::wstring path(::DragQueryFileW(drop, at, nullptr, 0) + 1, L'\0');
        path.resize(::DragQueryFileW(drop, at, path.data(), static_cast<UINT>(path.size())));
        paths.push_back(Utf8FromWide(path));
      }
      ::DragFinish(drop);
      AddPaths(paths);
      return 0;
    }
    case WM_COPYDATA: {
      const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      if (data->dwData != kPathsData) return FALSE;
      const std::string_view all(static_cast<const char*>(data->lpData), data->cbData);
      std::vector<std::string> paths;
      for (std::size_t at = 0; at < all.size();) {
        const std::size_t end = std::min(all.find('\0', at), all.size());
        if (end > at) paths.emplace_back(all.substr(at, end - at));
        at = end + 1;
      }
      AddPaths(paths);
      if (::IsIconic(window_)) ::ShowWindow(window_, SW_RESTORE);
      ::SetForegroundWindow(window_);
      return TRUE;
    }
    case kEventsWaiting: TakeEvents(); return 0;
    case WM_CLOSE: OnClose(); return 0;
    case WM_DESTROY:
      window_ = nullptr;
      ::PostQuitMessage(0);
      return 0;
  }
  return ::DefWindowProcW(window_, message, wParam, lParam);
}

void ProjectsWindow::CreateControls() {
  const HINSTANCE instance = ::GetModuleHandleW(nullptr);
  auto make = [&](DWORD exStyle, const wchar_t* cls, Text text, DWORD style, int id) {
    const std::wstring words = WideFromUtf8(Say(language_, text));
    return ::CreateWindowExW(exStyle, cls, words.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0,
                             window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance,
                             nullptr);
  };
  auto label = [&](Text text, int id) {
    return make(0, WC_STATICW, text, SS_LEFT | SS_CENTERIMAGE, id);
  };
  auto button = [&](Text text, int id, DWORD style = BS_PUSHBUTTON) {
    return make(0, WC_BUTTONW, text, WS_TABSTOP | style, id);
  };
  // Created in the tab order.
  searchLabel_ = label(Text::kSearch, kSearchLabelId);
  search_ = make(WS_EX_CLIENTEDGE, WC_EDITW, Text::kWaitingForCount, WS_TABSTOP | ES_AUTOHSCROLL,
                 kSearchId);
  ::SetWindowTextW(search_, L"");
  add_ = button(Text::kAdd, kAddId);
  refresh_ = button(Text::kRefresh, kRefreshId);
  list_ = make(WS_EX_CLIENTEDGE, WC_LISTVIEWW, Text::kTitle,
               WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SINGLESEL, kListId);
  ListView_SetExtendedListViewStyle(
      list_, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER | LVS_EX_LABELTIP);
  explanation_ = make(0, WC_STATICW, Text::kWaitingForCount, SS_LEFT | SS_NOPREFIX, kExplanationId);
  ::SetWindowTextW(explanation_, L"");
  formatLabel_ = label(Text::kFormat, kFormatLabelId);
  format_ =
      make(0, WC_COMBOBOXW, Text::kFormat, WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, kFormatId);
  pairTracks_ = button(Text::kPairTracks, kPairTracksId, BS_AUTOCHECKBOX);
  onlyLabel_ = label(Text::kOnly, kOnlyLabelId);
  only_ = make(0, WC_COMBOBOXW, Text::kOnly, WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, kOnlyId);
  wordsLabel_ = label(Text::kWords, kWordsLabelId);
  words_ =
      make(0, WC_COMBOBOXW, Text::kWords, WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, kWordsId);
  outputLabel_ = label(Text::kOutputFolder, kOutputLabelId);
  output_ = make(WS_EX_CLIENTEDGE, WC_EDITW, Text::kWaitingForCount,
                 WS_TABSTOP | ES_AUTOHSCROLL | ES_READONLY, kOutputId);
  choose_ = button(Text::kChoose, kChooseId);
  replace_ = button(Text::kReplace, kReplaceId, BS_AUTOCHECKBOX);
  export_ = button(Text::kExport, kExportId, BS_DEFPUSHBUTTON);
  cancel_ = button(Text::kCancel, kCancelId);
  openOutput_ = button(Text::kOpenOutputFolder, kOpenOutputId);
  progress_ = make(0, PROGRESS_CLASSW, Text::kWaitingForCount, 0, kProgressId);
  status_ = make(0, STATUSCLASSNAMEW, Text::kWaitingForCount, SBARS_SIZEGRIP, kStatusId);
  ::SetWindowTextW(status_, L"");
  ::EnableWindow(cancel_, FALSE);
}

void ProjectsWindow::ApplyFont() {
  const NONCLIENTMETRICSW metrics = MetricsAt(scale_.dpi);
  win::GdiObject<HFONT> font(::CreateFontIndirectW(&metrics.lfMessageFont));
  for (HWND child = ::GetWindow(window_, GW_CHILD); child != nullptr;
       child = ::GetWindow(child, GW_HWNDNEXT)) {
    ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), TRUE);
  }
  font_ = std::move(font);
}

void ProjectsWindow::Layout() {
  RECT client{};
  ::GetClientRect(window_, &client);
  RECT statusBox{};
  ::GetWindowRect(status_, &statusBox);
  const int margin = scale_(8), gap = scale_(6);
  const int line = LineHeight(window_, font_.get());
  const int height = line + scale_(10);
  auto fit = [&](HWND control) { return TextWidth(control, font_.get()) + scale_(24); };
  const int right = client.right - margin;
  const int bottom = client.bottom - (statusBox.bottom - statusBox.top) - margin;

  int top = margin;
  const Cell searchRow[] = {{searchLabel_, fit(searchLabel_)},
                            {search_, scale_(240)},
                            {add_, fit(add_)},
                            {refresh_, fit(refresh_)}};
  PlaceRow(searchRow, margin, top, margin + RowWidth(searchRow, gap), height, gap);
  top += height + gap;

  const int buttonsTop = bottom - height;
  const int outputTop = buttonsTop - gap - height;
  const int readTop = outputTop - gap - height;
  const int formatTop = readTop - gap - height;
  const int explanationHeight = 3 * line + scale_(4);
  const int explanationTop = formatTop - gap - explanationHeight;
  ::MoveWindow(list_, margin, top, right - margin, explanationTop - gap - top, TRUE);
  ::MoveWindow(explanation_, margin, explanationTop, right - margin, explanationHeight, TRUE);

  // The two boxes one above the other, each as wide as what it holds can want.
  const int labelWidth = std::max({fit(formatLabel_), fit(onlyLabel_), fit(outputLabel_)});
  const int pairWidth = fit(pairTracks_);
  const int formatWidth = std::min(ItemsWidth(format_, font_.get()) + scale_(40),
                                   std::max(0, right - margin - labelWidth - pairWidth - 2 * gap));
  const Cell formatRow[] = {
      {formatLabel_, labelWidth}, {format_, formatWidth}, {pairTracks_, pairWidth}};
  PlaceRow(formatRow, margin, formatTop, margin + RowWidth(formatRow, gap), height, gap);
  // A drop-down list's height includes its list.
  ::MoveWindow(format_, margin + labelWidth + gap, formatTop, formatWidth, height * 8, TRUE);
  // What is read and the word timings side by side, the first box below the format's.
  const int onlyWidth = ItemsWidth(only_, font_.get()) + scale_(40);
  const int wordsWidth = ItemsWidth(words_, font_.get()) + scale_(40);
  const Cell readRow[] = {{onlyLabel_, labelWidth},
                          {only_, onlyWidth},
                          {wordsLabel_, fit(wordsLabel_)},
                          {words_, wordsWidth}};
  PlaceRow(readRow, margin, readTop, margin + RowWidth(readRow, gap), height, gap);
  ::MoveWindow(only_, margin + labelWidth + gap, readTop, onlyWidth, height * 8, TRUE);
  ::MoveWindow(words_, margin + labelWidth + onlyWidth + fit(wordsLabel_) + 3 * gap, readTop,
               wordsWidth, height * 8, TRUE);
  const Cell outputRow[] = {
      {outputLabel_, labelWidth}, {output_, 0}, {choose_, fit(choose_)}, {replace_, fit(replace_)}};
  PlaceRow(outputRow, margin, outputTop, right, height, gap);

  const int buttonWidth = std::max({fit(export_), fit(cancel_), scale_(88)});
  const Cell buttons[] = {{export_, buttonWidth},
                          {cancel_, buttonWidth},
                          {openOutput_, fit(openOutput_)},
                          {progress_, 0}};
  PlaceRow(buttons, margin, buttonsTop, right, height, gap);
  FitResultColumn();
}

void ProjectsWindow::PlaceOnMonitor() {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  ::GetMonitorInfoW(::MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor);
  const RECT& work = monitor.rcWork;
  // As large as the layout wants, never larger than the screen, in its middle.
  const int width = std::min<int>(scale_(960), work.right - work.left);
  const int height = std::min<int>(scale_(600), work.bottom - work.top);
  ::SetWindowPos(window_, nullptr, work.left + (work.right - work.left - width) / 2,
                 work.top + (work.bottom - work.top - height) / 2, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void ProjectsWindow::OnDpiChanged(int dpi, const RECT& suggested) {
  scale_.dpi = dpi;
  ApplyFont();
  ::SetWindowPos(window_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  Layout();
}

void ProjectsWindow::OnCommand(int id, int code) {
  switch (id) {
    case kSearchId:
      if (code == EN_CHANGE) ShowRows();
      break;
    case kAddId: ChooseProjectFolder(); break;
    case kRefreshId: Refresh(); break;
    case kChooseId: ChooseOutputFolder(); break;
    case kFormatId:
      if (code == CBN_SELCHANGE) {
        OfferWords();
        SaveOptions();
      }
      break;
    case kOnlyId:
    case kWordsId:
      if (code == CBN_SELCHANGE) SaveOptions();
      break;
    case kPairTracksId:
    case kReplaceId:
      if (code == BN_CLICKED) SaveOptions();
      break;
    case kExportId: StartExport(); break;
    case kCancelId: batch_.request_stop(); break;
    case kOpenOutputId:
      ::ShellExecuteW(window_, L"open", WideFromUtf8(outputFolder_).c_str(), nullptr, nullptr,
                      SW_SHOWNORMAL);
      break;
    case IDCANCEL: break;  // Esc in the window: nothing to dismiss
  }
}

LRESULT ProjectsWindow::OnNotify(const NMHDR& header) {
  if (header.idFrom != kListId) return 0;
  switch (header.code) {
    case LVN_ITEMCHANGED: {
      const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
      if (change.iItem < 0) break;
      if ((change.uChanged & LVIF_STATE) != 0 && (change.uNewState & LVIS_STATEIMAGEMASK) != 0 &&
          !showing_) {
        if (const auto row = RowOfItem(change.iItem)) {
          rows_[*row].checked = ListView_GetCheckState(list_, change.iItem) != FALSE;
        }
      }
      if ((change.uNewState ^ change.uOldState) & LVIS_SELECTED) ExplainSelection();
      break;
    }
    case LVN_COLUMNCLICK: SortBy(reinterpret_cast<const NMLISTVIEW&>(header).iSubItem); break;
    case LVN_KEYDOWN: {
      const auto& key = reinterpret_cast<const NMLVKEYDOWN&>(header);
      if (key.wVKey == 'A' && (::GetKeyState(VK_CONTROL) & 0x8000) != 0) CheckAll();
      break;
    }
    case NM_DBLCLK: {
      const auto& activate = reinterpret_cast<const NMITEMACTIVATE&>(header);
      if (const auto row = RowOfItem(activate.iItem)) OpenOutputFile(*row);
      break;
    }
  }
  return 0;
}

void ProjectsWindow::OnClose() {
  StopThreads();
  SaveOptions();
  ::DestroyWindow(window_);
}

void ProjectsWindow::StopThreads() {
  {
    const std::lock_guard lock(eventsMutex_);
    eventsTarget_ = nullptr;
    events_.clear();
  }
  // The batch stops between two projects: no file is left half written.
  batch_.request_stop();
  if (batch_.joinable()) batch_.join();
  StopSurveys();
}

void ProjectsWindow::FillColumns() {
  for (int column = 0; column < kColumns; ++column) {
    std::wstring text = WideFromUtf8(Say(language_, kColumnTexts[column]));
    LVCOLUMNW entry{};
    entry.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM | LVCF_FMT;
    entry.fmt = column == kCaptions ? LVCFMT_RIGHT : LVCFMT_LEFT;
    entry.cx = scale_(kColumnWidths[column]);
    entry.pszText = text.data();
    entry.iSubItem = column;
    ListView_InsertColumn(list_, column, &entry);
  }
}

void ProjectsWindow::LoadEditorProjects() {
  std::vector<Row> none;
  rows_ = EditorRows(none);
  ShowRows();
  SayListed();
  StartSurvey(0);
}

std::vector<Row> ProjectsWindow::EditorRows(std::vector<Row>& before) {
  const NoteSink ignore = [](const Note&) {};
  draftFolders_ = FindDraftFolders({}, ignore).folders;
  std::vector<Row> rows;
  for (Project& project : ProjectsOf(draftFolders_, ignore)) {
    rows.push_back(Carried(std::move(project), {}, before));
  }
  return rows;
}

std::vector<Row> ProjectsWindow::AddedRows(std::vector<Row>& before,
                                           const std::vector<Row>& listed) const {
  const NoteSink ignore = [](const Note&) {};
  std::vector<std::string> paths;
  for (const Row& row : before) {
    if (!row.added.empty() && Exists(row.added)) paths.push_back(row.added);
  }
  std::vector<Row> rows;
  for (std::string& path : paths) {
    Project project = ProjectAt(path, ignore);
    const auto listedToo = [&](const Row& row) { return SameProject(row.project, project); };
    if (std::any_of(listed.begin(), listed.end(), listedToo) ||
        std::any_of(rows.begin(), rows.end(), listedToo)) {
      continue;
    }
    rows.push_back(Carried(std::move(project), std::move(path), before));
  }
  return rows;
}

void ProjectsWindow::Refresh() {
  if (batch_.joinable()) return;  // its rows are those it reports on
  StopSurveys();
  ++listing_;
  const std::optional<std::size_t> selected = SelectedRow();
  const std::optional<Project> selectedProject =
      selected ? std::optional<Project>(rows_[*selected].project) : std::nullopt;
  shown_.clear();
  ListView_DeleteAllItems(list_);
  std::vector<Row> before = std::move(rows_);
  rows_ = EditorRows(before);
  for (Row& row : AddedRows(before, rows_)) rows_.push_back(std::move(row));
  ShowRows();
  if (selectedProject) {
    const auto same = std::find_if(rows_.begin(), rows_.end(), [&](const Row& row) {
      return SameProject(row.project, *selectedProject);
    });
    if (same != rows_.end()) Select(static_cast<std::size_t>(same - rows_.begin()));
  }
  ExplainSelection();
  SayListed();
  StartSurvey(0);
}

void ProjectsWindow::SayListed() {
  SetStatus(draftFolders_.empty() && rows_.empty()
                ? Say(language_, Text::kNoDraftFolder)
                : Say(language_, Text::kListed, {std::to_string(rows_.size())}));
}

void ProjectsWindow::Select(std::size_t row) {
  const int item = ItemOf(row);
  if (item < 0) return;
  ListView_SetItemState(list_, item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  ListView_EnsureVisible(list_, item, FALSE);
}

void ProjectsWindow::AddPaths(const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  const std::size_t from = rows_.size();
  const NoteSink ignore = [](const Note&) {};
  for (const std::string& path : paths) {
    Project project = ProjectAt(path, ignore);
    const auto same = std::find_if(rows_.begin(), rows_.end(), [&](const Row& row) {
      return row.project.folder == project.folder && row.project.draft == project.draft;
    });
    if (same != rows_.end()) {
      same->checked = true;
      continue;
    }
    rows_.emplace_back(std::move(project), path);
    rows_.back().checked = true;
  }
  ShowRows();
  SayListed();
  StartSurvey(from);
}

void ProjectsWindow::StartSurvey(std::size_t from) {
  std::vector<std::pair<std::size_t, std::string>> drafts;
  for (std::size_t row = from; row < rows_.size(); ++row) {
    if (rows_[row].project.draft.empty()) {
      rows_[row].survey = DraftSurvey{};
      ShowRow(row);
    } else {
      drafts.emplace_back(row, rows_[row].project.draft);
    }
  }
  if (drafts.empty()) return;
  surveys_.emplace_back(
      [this, listing = listing_, drafts = std::move(drafts)](std::stop_token stop) {
        for (const auto& [row, draft] : drafts) {
          if (stop.stop_requested()) return;
          Post(Surveyed{listing, row, SurveyDraft(draft)});
        }
      });
}

void ProjectsWindow::StopSurveys() {
  for (std::jthread& survey : surveys_) survey.request_stop();
  surveys_.clear();  // each joins as it goes, once its draft is read
}

void ProjectsWindow::Post(Event event) {
  const std::lock_guard lock(eventsMutex_);
  if (eventsTarget_ == nullptr) return;
  events_.push_back(std::move(event));
  ::PostMessageW(eventsTarget_, kEventsWaiting, 0, 0);
}

void ProjectsWindow::TakeEvents() {
  std::vector<Event> events;
  {
    const std::lock_guard lock(eventsMutex_);
    events.swap(events_);
  }
  for (const Event& event : events) {
    std::visit([this](const auto& happened) { Apply(happened); }, event);
  }
}

void ProjectsWindow::Apply(const Surveyed& surveyed) {
  if (surveyed.listing != listing_ || surveyed.row >= rows_.size()) return;
  rows_[surveyed.row].survey = surveyed.survey;
  ShowRow(surveyed.row);
  if (SelectedRow() == surveyed.row) ExplainSelection();
}

void ProjectsWindow::Apply(const Exported& exported) {
  Row& row = rows_[exported.row];
  row.outcome = exported.outcome;
  row.result = OutcomeText(language_, row.project, exported.outcome);
  if (exported.outcome.kind == ProjectOutcome::Kind::Exported) row.file = exported.outcome.path;
  ShowRow(exported.row);
  ++exportDone_;
  ::SendMessageW(progress_, PBM_SETPOS, exportDone_, 0);
  SetStatus(
      Say(language_, Text::kExporting,
          {std::to_string(std::min(exportDone_ + 1, exportTotal_)), std::to_string(exportTotal_)}));
  if (SelectedRow() == exported.row) ExplainSelection();
}

void ProjectsWindow::Apply(const Finished& finished) {
  if (batch_.joinable()) batch_.join();
  SetExporting(false);
  if (finished.tally.forbidden) {
    const std::string refusal =
        ForbiddenOutputText(language_, exportFolder_, *finished.tally.forbidden);
    SetStatus(refusal);
    ShowError(refusal);
    return;
  }
  std::string summary = SummaryText(language_, finished.tally);
  if (finished.stopped) summary += Say(language_, Text::kCancelled);
  SetStatus(summary);
}

std::wstring ProjectsWindow::CellText(const Row& row, int column) const {
  switch (column) {
    case kName: return WideFromUtf8(row.project.name);
    case kChanged:
      return row.project.modified > 0 ? WideFromUtf8(LastChangeShown(row.project.modified)) : L"";
    case kCaptions:
      if (!row.survey) return WideFromUtf8(Say(language_, Text::kWaitingForCount));
      return row.survey->captions ? std::to_wstring(*row.survey->captions) : L"-";
    case kForm: return row.survey ? WideFromUtf8(FormShown(*row.survey, language_, true)) : L"";
    case kFolder: return WideFromUtf8(row.project.folder);
    case kResult: return WideFromUtf8(row.result);
  }
  return {};
}

bool ProjectsWindow::Matches(const Row& row) const {
  const std::wstring wanted = WindowText(search_);
  if (wanted.empty()) return true;
  const std::wstring name = WideFromUtf8(row.project.name);
  return ::FindNLSStringEx(LOCALE_NAME_USER_DEFAULT, FIND_FROMSTART | LINGUISTIC_IGNORECASE,
                           name.c_str(), static_cast<int>(name.size()), wanted.c_str(),
                           static_cast<int>(wanted.size()), nullptr, nullptr, nullptr, 0) >= 0;
}

void ProjectsWindow::ShowRows() {
  shown_.clear();
  for (std::size_t row = 0; row < rows_.size(); ++row) {
    if (Matches(rows_[row])) shown_.push_back(row);
  }
  if (sortColumn_ >= 0) {
    auto key = [&](std::size_t row) -> std::pair<std::int64_t, std::wstring> {
      const Row& r = rows_[row];
      switch (sortColumn_) {
        case kChanged: return {r.project.modified, {}};
        case kCaptions:
          return {
              r.survey && r.survey->captions ? static_cast<std::int64_t>(*r.survey->captions) : -1,
              {}};
        default: return {0, CellText(r, sortColumn_)};
      }
    };
    std::stable_sort(shown_.begin(), shown_.end(), [&](std::size_t a, std::size_t b) {
      const auto ka = key(a), kb = key(b);
      if (ka.first != kb.first) return sortDescending_ ? ka.first > kb.first : ka.first < kb.first;
      const int order =
          ::CompareStringEx(LOCALE_NAME_USER_DEFAULT, NORM_IGNORECASE | SORT_DIGITSASNUMBERS,
                            ka.second.c_str(), -1, kb.second.c_str(), -1, nullptr, nullptr, 0);
      return sortDescending_ ? order == CSTR_GREATER_THAN : order == CSTR_LESS_THAN;
    });
  }
  const std::optional<std::size_t> selected = SelectedRow();
  showing_ = true;
  ::SendMessageW(list_, WM_SETREDRAW, FALSE, 0);
  ListView_DeleteAllItems(list_);
  for (std::size_t at = 0; at < shown_.size(); ++at) {
    const std::size_t row = shown_[at];
    std::wstring name = CellText(rows_[row], kName);
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = static_cast<int>(at);
    item.pszText = name.data();
    item.lParam = static_cast<LPARAM>(row);
    ListView_InsertItem(list_, &item);
    ShowRow(row);
    if (selected == row) {
      ListView_SetItemState(list_, item.iItem, LVIS_SELECTED | LVIS_FOCUSED,
                            LVIS_SELECTED | LVIS_FOCUSED);
    }
  }
  ::SendMessageW(list_, WM_SETREDRAW, TRUE, 0);
  showing_ = false;
  FitResultColumn();  // the rows may have brought a scroll bar
}

void ProjectsWindow::FitResultColumn() {
  RECT inside{};
  ::GetClientRect(list_, &inside);
  int others = 0;
  for (int column = 0; column < kResult; ++column) {
    others += ListView_GetColumnWidth(list_, column);
  }
  ListView_SetColumnWidth(list_, kResult,
                          std::max<int>(scale_(kColumnWidths[kResult]), inside.right - others));
}

void ProjectsWindow::ShowRow(std::size_t row) {
  const int item = ItemOf(row);
  if (item < 0) return;
  for (int column = 0; column < kColumns; ++column) {
    std::wstring text = CellText(rows_[row], column);
    ListView_SetItemText(list_, item, column, text.data());
  }
  const bool wasShowing = std::exchange(showing_, true);
  ListView_SetCheckState(list_, item, rows_[row].checked);
  showing_ = wasShowing;
}

int ProjectsWindow::ItemOf(std::size_t row) const {
  const auto at = std::find(shown_.begin(), shown_.end(), row);
  return at == shown_.end() ? -1 : static_cast<int>(at - shown_.begin());
}

std::optional<std::size_t> ProjectsWindow::RowOfItem(int item) const {
  if (item < 0 || static_cast<std::size_t>(item) >= shown_.size()) return std::nullopt;
  return shown_[static_cast<std::size_t>(item)];
}

std::optional<std::size_t> ProjectsWindow::SelectedRow() const {
  return RowOfItem(ListView_GetNextItem(list_, -1, LVNI_SELECTED));
}

void ProjectsWindow::SortBy(int column) {
  sortDescending_ = column == sortColumn_ ? !sortDescending_ : column == kChanged;
  sortColumn_ = column;
  ShowRows();
}

void ProjectsWindow::CheckAll() {
  for (std::size_t row : shown_) rows_[row].checked = true;
  showing_ = true;
  ListView_SetCheckState(list_, -1, TRUE);
  showing_ = false;
}

void ProjectsWindow::ExplainSelection() {
  const auto selected = SelectedRow();
  const std::string text = selected ? Explanation(rows_[*selected]) : std::string();
  ::SetWindowTextW(explanation_, WideFromUtf8(text).c_str());
}

// The selected row's whole result, with the whole path of the file written; before an export,
// what keeps the project from being read.
std::string ProjectsWindow::Explanation(const Row& row) const {
  if (row.outcome) {
    if (row.outcome->kind != ProjectOutcome::Kind::Exported) return Sentence(row.result);
    return Sentence(row.result) + "\r\n" + row.outcome->path;
  }
  if (row.project.draft.empty()) return Say(language_, Text::kNoDraftExplained);
  if (!row.survey) return {};
  if (row.survey->copy) {
    return Sentence(
        tekora::Say(language_, Message::kPlaintextCopyUsed,
                    {row.survey->copy->path, LastChangeShown(row.survey->copy->modified)}));
  }
  if (row.survey->form == "encrypted")
    return Sentence(std::string(advice::kEncrypted.In(language_)));
  if (row.survey->form == "unreadable") return Say(language_, Text::kUnreadableExplained);
  return {};
}

void ProjectsWindow::FillFormats() {
  for (const FormatRow& row : Formats()) {
    std::string name(row.name);
    std::transform(name.begin(), name.end(), name.begin(), [](char c) {
      return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    });
    const std::wstring text = WideFromUtf8(name + " — " + std::string(row.help.In(language_)));
    ::SendMessageW(format_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  ::SendMessageW(format_, CB_SETCURSEL, 0, 0);
  const auto add = [](HWND combo, const std::string& text) {
    ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WideFromUtf8(text).c_str()));
  };
  for (const auto& choice : kOnlyChoices) add(only_, Say(language_, choice.text));
  for (const auto& choice : kWordsChoices) {
    add(words_, Say(language_, choice.text, {KaraokeFormats()}));
  }
  ::SendMessageW(only_, CB_SETCURSEL, 0, 0);
  ::SendMessageW(words_, CB_SETCURSEL, 0, 0);
}

void ProjectsWindow::LoadOptions() {
  outputFolder_ = DesktopFolder();
  if (const win::RegistryKey key = win::OpenRegistryKey(HKEY_CURRENT_USER, kOptionsKey, KEY_READ)) {
    const win::RegistryText format = win::ReadRegistryText(key.get(), kFormatValue);
    if (format.status == win::RegistryTextStatus::Text) {
      if (const auto known = FormatNamed(Utf8FromWide(format.text))) {
        ::SendMessageW(format_, CB_SETCURSEL, static_cast<WPARAM>(*known), 0);
      }
    }
    for (const auto& [box, value] :
         {std::pair{pairTracks_, kPairTracksValue}, std::pair{replace_, kReplaceValue}}) {
      const win::RegistryText checked = win::ReadRegistryText(key.get(), value);
      if (checked.status == win::RegistryTextStatus::Text && checked.text == L"1") {
        ::SendMessageW(box, BM_SETCHECK, BST_CHECKED, 0);
      }
    }
    LoadChoice(key.get(), kOnlyValue, kOnlyChoices, only_);
    LoadChoice(key.get(), kWordsValue, kWordsChoices, words_);
    const win::RegistryText folder = win::ReadRegistryText(key.get(), kOutputFolderValue);
    if (folder.status == win::RegistryTextStatus::Text && !folder.text.empty()) {
      outputFolder_ = Utf8FromWide(folder.text);
    }
  }
  ::SetWindowTextW(output_, WideFromUtf8(outputFolder_).c_str());
  OfferWords();
}

bool ProjectsWindow::PairsTracks() const {
  return ::SendMessageW(pairTracks_, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

bool ProjectsWindow::ReplacesFiles() const {
  return ::SendMessageW(replace_, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

TextKinds ProjectsWindow::OnlyKinds() const {
  return kOnlyChoices[std::min(Chosen(only_), std::size(kOnlyChoices) - 1)].setting;
}

// A format without times has no word timings.
WordTimings ProjectsWindow::Words() const {
  if (!FormatOf(ChosenFormat()).timed) return WordTimings::None;
  return kWordsChoices[std::min(Chosen(words_), std::size(kWordsChoices) - 1)].setting;
}

OutputFormat ProjectsWindow::ChosenFormat() const {
  return Formats()[std::min(Chosen(format_), Formats().size() - 1)].format;
}

void ProjectsWindow::OfferWords() {
  ::EnableWindow(words_, FormatOf(ChosenFormat()).timed && !batch_.joinable());
}

void ProjectsWindow::SaveOptions() const {
  const win::RegistryKey key = win::CreateRegistryKey(HKEY_CURRENT_USER, kOptionsKey);
  if (!key) return;
  const auto chosen = static_cast<std::size_t>(::SendMessageW(format_, CB_GETCURSEL, 0, 0));
  if (chosen < Formats().size()) {
    win::WriteRegistryText(key.get(), kFormatValue, WideFromUtf8(Formats()[chosen].name));
  }
  win::WriteRegistryText(key.get(), kPairTracksValue, PairsTracks() ? L"1" : L"0");
  win::WriteRegistryText(key.get(), kReplaceValue, ReplacesFiles() ? L"1" : L"0");
  win::WriteRegistryText(key.get(), kOnlyValue,
                         kOnlyChoices[std::min(Chosen(only_), std::size(kOnlyChoices) - 1)].name);
  win::WriteRegistryText(
      key.get(), kWordsValue,
      kWordsChoices[std::min(Chosen(words_), std::size(kWordsChoices) - 1)].name);
  win::WriteRegistryText(key.get(), kOutputFolderValue, WideFromUtf8(outputFolder_));
}

void ProjectsWindow::ChooseOutputFolder() {
  const auto chosen =
      PickFolder(window_, WideFromUtf8(Say(language_, Text::kChooseOutputTitle)), outputFolder_);
  if (!chosen || RefusesOutput(*chosen, {})) return;
  outputFolder_ = *chosen;
  ::SetWindowTextW(output_, WideFromUtf8(outputFolder_).c_str());
  SaveOptions();
}

void ProjectsWindow::ChooseProjectFolder() {
  const auto chosen = PickFolder(window_, WideFromUtf8(Say(language_, Text::kAddTitle)), {});
  if (chosen) AddPaths({*chosen});
}

void ProjectsWindow::StartExport() {
  if (batch_.joinable()) return;
  std::vector<std::size_t> chosen = ChosenRows();
  if (chosen.empty()) {
    SetStatus(Say(language_, Text::kNothingToExport));
    return;
  }
  if (Words() == WordTimings::Karaoke && !FormatOf(ChosenFormat()).karaoke) {
    const std::string refusal = Say(language_, Text::kKaraokeNotForFormat, {KaraokeFormats()});
    SetStatus(refusal);
    ShowError(refusal);
    return;
  }
  std::vector<Project> projects;
  for (std::size_t row : chosen) projects.push_back(rows_[row].project);
  if (RefusesOutput(outputFolder_, projects)) return;
  for (std::size_t row : chosen) {
    rows_[row].result.clear();
    rows_[row].outcome.reset();
    rows_[row].file.clear();
    ShowRow(row);
  }
  ExplainSelection();
  BatchSettings settings = Settings();
  exportFolder_ = settings.outputFolder;
  exportTotal_ = projects.size();
  exportDone_ = 0;
  ::SendMessageW(progress_, PBM_SETRANGE32, 0, static_cast<LPARAM>(exportTotal_));
  ::SendMessageW(progress_, PBM_SETPOS, 0, 0);
  SetStatus(Say(language_, Text::kExporting, {"1", std::to_string(exportTotal_)}));
  SetExporting(true);
  SaveOptions();
  batch_ = std::jthread([this, projects = std::move(projects), settings = std::move(settings),
                         chosen = std::move(chosen)](std::stop_token stop) {
    const BatchTally tally = ExportBatch(
        projects, settings,
        [&](std::size_t index, const Project&, const ProjectOutcome& outcome) {
          Post(Exported{chosen[index], outcome});
        },
        stop);
    Post(Finished{tally, stop.stop_requested()});
  });
}

// The checked rows the list shows, else the selected one.
std::vector<std::size_t> ProjectsWindow::ChosenRows() const {
  std::vector<std::size_t> chosen;
  for (std::size_t row : shown_) {
    if (rows_[row].checked) chosen.push_back(row);
  }
  if (chosen.empty()) {
    if (const auto selected = SelectedRow()) chosen.push_back(*selected);
  }
  return chosen;
}

BatchSettings ProjectsWindow::Settings() const {
  BatchSettings settings;
  settings.options.format = ChosenFormat();
  settings.options.captions = CaptionRule::Auto;
  settings.options.only = OnlyKinds();
  settings.options.shaping.pairTracks = PairsTracks();
  settings.options.shaping.words = Words();
  settings.outputFolder = outputFolder_;
  settings.existing = ReplacesFiles() ? ExistingFiles::Replace : ExistingFiles::Number;
  settings.draftFolders = draftFolders_;
  for (const Row& row : rows_) {
    if (!row.project.folder.empty()) settings.projectFolders.push_back(row.project.folder);
  }
  return settings;
}

bool ProjectsWindow::RefusesOutput(const std::string& folder,
                                   const std::vector<Project>& exported) {
  BatchSettings settings = Settings();
  settings.outputFolder = folder;
  const std::optional<ForbiddenOutput> forbidden = ForbiddenOutputOf(exported, settings);
  if (!forbidden) return false;
  const std::string refusal = ForbiddenOutputText(language_, folder, *forbidden);
  SetStatus(refusal);
  ShowError(refusal);
  return true;
}

void ProjectsWindow::SetExporting(bool exporting) {
  ::EnableWindow(export_, !exporting);
  ::EnableWindow(cancel_, exporting);
  ::EnableWindow(format_, !exporting);
  ::EnableWindow(pairTracks_, !exporting);
  ::EnableWindow(only_, !exporting);
  ::EnableWindow(words_, !exporting && FormatOf(ChosenFormat()).timed);
  ::EnableWindow(choose_, !exporting);
  ::EnableWindow(replace_, !exporting);
  ::EnableWindow(refresh_, !exporting);
  if (!exporting && ::GetFocus() == nullptr) ::SetFocus(list_);
}

void ProjectsWindow::OpenOutputFile(std::size_t row) const {
  if (rows_[row].file.empty()) return;
  ::ShellExecuteW(window_, L"open", WidePath(rows_[row].file).c_str(), nullptr, nullptr,
                  SW_SHOWNORMAL);
}

void ProjectsWindow::SetStatus(const std::string& text) {
  ::SetWindowTextW(status_, WideFromUtf8(Sentence(text)).c_str());
}

void ProjectsWindow::ShowError(const std::string& text) {
  ::MessageBoxW(window_, WideFromUtf8(Sentence(text)).c_str(),
                WideFromUtf8(Say(language_, Text::kTitle)).c_str(), MB_OK | MB_ICONERROR);
}

}  // namespace tekora::projects
