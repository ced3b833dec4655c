// probe.exe: inspects and drives another process's windows with window messages, for the GUI tests.
// It prints one JSON object on stdout per run, in UTF-8. Exit status: 0 done, 1 failed (the JSON
// then has "error"), 2 bad usage.
//
//   probe COMMAND [OPTIONS] ARGS...      (options may stand anywhere; no argument starts with --)
//
// Window selection, for every command that names a window by TITLE (the exact caption of a
// visible top-level window; "hwnd:0x1A2B" names one by handle):
//   --class NAME     only windows of that class (e.g. #32770, the class of dialogs)
//   --msgbox         only message boxes (a dialog with a message text and push buttons)
//   --no-msgbox      no message boxes
//   --timeout MS     how long to wait for the window to appear (default 10000)
//
// Commands:
//   wait TITLE                 wait until the window exists; prints it
//   gone TITLE                 wait until no such window exists
//   ended PID                  wait until the process of that ID has ended (--timeout as for a
//                              window); a process whose window is gone may still be ending
//   dump TITLE                 the window, its controls (recursively, in Z order; a button's
//                              check state, the height a static text needs), focus, desktop
//   text TITLE                 a message box's caption, text, buttons and icon
//   click TITLE CONTROL        click a control: BM_CLICK for a button, else a mouse click at its
//                              centre. CONTROL is its exact text or #ID
//   press TITLE BUTTON         click a push button by its text (&-prefixes ignored), e.g. OK
//   pressdeleting TITLE BUTTON FILE
//                              press, and delete FILE inside the window's process as the window is
//                              destroyed: a file gone before its program looks at it again
//   clickat TITLE X Y          a left click at a point of the window's client area
//   key [--post] TITLE KEYS    type keys into the window: KEYS as TAB, SHIFT+TAB, RETURN, 0x41...
//                              With SendInput after making the window the foreground one (what a
//                              keyboard does); --post posts WM_KEYDOWN/UP to the focused control.
//   focus TITLE CONTROL        put the keyboard focus on a control (CONTROL as for click)
//   settext TITLE CONTROL TEXT put TEXT in a control (WM_SETTEXT); a combo box's goes to its edit
//   filedialog TITLE           an open dialog: its kind (item-based or classic), file name box,
//                              file types, the names its file list shows, its push buttons
//   tree TITLE [ITEM...]       a tree view's selected item as the texts from the top down to it;
//                              with ITEMs, first opens each in turn from the top and selects the
//                              last, as a user clicking through the tree does
//   rows TITLE                 a report list view's rows: cells, check box, selection
//   row TITLE INDEX STATE      checks, unchecks or selects a list view's row (check, uncheck,
//                              select), as a click would
//   close TITLE                post WM_CLOSE
//   setreg KEY NAME TYPE HEX   write a registry value from raw bytes in hex (so that REG_SZ data
//                              may hold a NUL); KEY starts with HKCU\ or HKLM\; TYPE is REG_SZ,
//                              REG_EXPAND_SZ, REG_MULTI_SZ, REG_BINARY, REG_DWORD or a number
//   delreg KEY [NAME]          delete a value, or the key with everything under it
//   info                       this session's desktop folder, system DPI, virtual screen
//   message CODE               the system's text for an error code (FormatMessage)
//   record FILE [ARG...]       appends {"args": [ARG...]} as a line to FILE: a program for the
//   shell
//                              to start, which tells what it was started with
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include "probe_hook.h"
#include "win/scoped_win.h"

#include <concepts>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------
// Text

std::string Utf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

bool EqualNoCase(std::wstring_view a, std::wstring_view b) {
  return a.size() == b.size() &&
         CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// ---------------------------------------------------------------------------------------------
// JSON output

std::string Quote(std::string_view utf8) {
  std::string out = "\"";
  for (const char c : utf8) {
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (u < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

std::string Quote(std::wstring_view text) { return Quote(Utf8(text)); }

// Builds one JSON object: Object().Add("a", 1).Add("b", Quote("x")).Text().
class Object {
 public:
  Object& Raw(std::string_view key, std::string_view json) {
    text_ += text_.empty() ? "{" : ",";
    text_ += Quote(key);
    text_ += ":";
    text_ += json;
    return *this;
  }
  Object& Add(std::string_view key, const std::string& utf8) { return Raw(key, Quote(utf8)); }
  Object& Add(std::string_view key, const char* utf8) { return Raw(key, Quote(utf8)); }
  Object& Add(std::string_view key, std::wstring_view text) { return Raw(key, Quote(text)); }
  // Only a real bool: a character array must not turn into one.
  template <typename T>
  requires std::same_as<T, bool> Object& Add(std::string_view key, T value) {
    return Raw(key, value ? "true" : "false");
  }
  Object& Add(std::string_view key, long long value) { return Raw(key, std::to_string(value)); }
  Object& Add(std::string_view key, int value) { return Add(key, static_cast<long long>(value)); }
  Object& Add(std::string_view key, unsigned value) {
    return Add(key, static_cast<long long>(value));
  }
  Object& Add(std::string_view key, long value) { return Add(key, static_cast<long long>(value)); }
  Object& Add(std::string_view key, unsigned long value) {
    return Add(key, static_cast<long long>(value));
  }
  std::string Text() const { return text_.empty() ? "{}" : text_ + "}"; }

 private:
  std::string text_;
};

std::string Array(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + items[i];
  return out + "]";
}

std::string Hex(std::uintptr_t value) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
  return text;
}

std::string HandleText(HWND hwnd) { return Hex(reinterpret_cast<std::uintptr_t>(hwnd)); }

void Print(const std::string& json) {
  const std::string line = json + "\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line.data(), static_cast<DWORD>(line.size()), &written,
            nullptr);
}

int Fail(const std::string& message) {
  Print(Object().Add("error", message).Text());
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Windows of other processes

constexpr UINT kSendTimeoutMs = 3000;

std::wstring ClassOf(HWND hwnd) {
  wchar_t name[256] = {};
  GetClassNameW(hwnd, name, 256);
  return name;
}

// WM_GETTEXT, which Windows copies across processes; never waits on a hung window for long.
std::wstring TextOf(HWND hwnd) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs, &length))
    return {};
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                           SMTO_ABORTIFHUNG, kSendTimeoutMs, &copied))
    return {};
  text.resize(copied < text.size() ? copied : text.size() - 1);
  return text;
}

// The caption as the window manager knows it: no message to the window, so a window whose
// thread is busy (e.g. in a modal loop it runs itself) is still found.
std::wstring TitleOf(HWND hwnd) {
  wchar_t title[512] = {};
  InternalGetWindowText(hwnd, title, 512);
  return title;
}

int ControlId(HWND hwnd) { return static_cast<int>(GetWindowLongPtrW(hwnd, GWLP_ID)); }

std::vector<HWND> ChildrenInZOrder(HWND parent) {
  std::vector<HWND> children;
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    children.push_back(child);
  return children;
}

// Every descendant, depth first, each parent before its children.
void Descendants(HWND parent, std::vector<HWND>& out) {
  for (HWND child : ChildrenInZOrder(parent)) {
    out.push_back(child);
    Descendants(child, out);
  }
}

// A message box: a dialog whose children are static texts or icons and push buttons, with at
// least one text and one button (Windows' and Wine's own MessageBox).
bool IsMessageBox(HWND hwnd) {
  if (ClassOf(hwnd) != L"#32770") return false;
  bool text = false, button = false;
  for (HWND child : ChildrenInZOrder(hwnd)) {
    const std::wstring cls = ClassOf(child);
    if (EqualNoCase(cls, L"Static")) {
      if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) != SS_ICON && !TextOf(child).empty())
        text = true;
    } else if (EqualNoCase(cls, L"Button")) {
      const LONG type = GetWindowLongW(child, GWL_STYLE) & BS_TYPEMASK;
      if (type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON) return false;
      button = true;
    } else {
      return false;
    }
  }
  return text && button;
}

struct Selector {
  std::wstring title;
  std::optional<std::wstring> windowClass;
  std::optional<bool> messageBox;
  DWORD timeoutMs = 10000;
};

std::vector<HWND> Matches(const Selector& selector) {
  if (selector.title.starts_with(L"hwnd:")) {
    const auto value = std::wcstoull(selector.title.c_str() + 5, nullptr, 0);
    HWND hwnd = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(value));
    return IsWindow(hwnd) ? std::vector<HWND>{hwnd} : std::vector<HWND>{};
  }
  struct Search {
    const Selector* selector;
    std::vector<HWND> found;
  } search{&selector, {}};
  EnumWindows(
      [](HWND hwnd, LPARAM param) -> BOOL {
        auto& s = *reinterpret_cast<Search*>(param);
        if (!IsWindowVisible(hwnd) || TitleOf(hwnd) != s.selector->title) return TRUE;
        if (s.selector->windowClass && ClassOf(hwnd) != *s.selector->windowClass) return TRUE;
        if (s.selector->messageBox && IsMessageBox(hwnd) != *s.selector->messageBox) return TRUE;
        s.found.push_back(hwnd);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::string Describe(const Selector& selector) {
  std::string text = "window \"" + Utf8(selector.title) + "\"";
  if (selector.windowClass) text += " of class " + Utf8(*selector.windowClass);
  if (selector.messageBox) text += *selector.messageBox ? " (message box)" : " (no message box)";
  return text;
}

// The one window the selector names, waiting up to its time-out; nullptr (and a message in
// `error`) when there is none, or more than one.
HWND FindWindowFor(const Selector& selector, std::string& error) {
  const ULONGLONG deadline = GetTickCount64() + selector.timeoutMs;
  for (;;) {
    const std::vector<HWND> found = Matches(selector);
    if (found.size() == 1) return found.front();
    if (found.size() > 1) {
      error = std::to_string(found.size()) + " windows match " + Describe(selector);
      return nullptr;
    }
    if (GetTickCount64() >= deadline) {
      error = "no " + Describe(selector) + " within " + std::to_string(selector.timeoutMs) + " ms";
      return nullptr;
    }
    Sleep(50);
  }
}

// Lets the window's process handle what it was sent; bounded.
void WaitForIdle(HWND hwnd) {
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (const tekora::win::UniqueHandle process{
          OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, pid)}) {
    WaitForInputIdle(process.Get(), 2000);
  }
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(hwnd, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs, &ignored);
}

// ---------------------------------------------------------------------------------------------
// What only the window's own process knows: fonts and icons, through probe_hook.dll

using tekora_gui::Icon;
using tekora_gui::Record;

class Inside {
 public:
  // Puts the hook on `window`'s thread, asks, takes it off. False (and a message) on failure.
  bool Ask(HWND window, std::string& error);
  const Record* Find(HWND hwnd) const {
    const auto found = records_.find(hwnd);
    return found == records_.end() ? nullptr : &found->second;
  }

 private:
  std::map<HWND, Record> records_;
};

std::wstring BesideProbe(const wchar_t* name) {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder = path;
  folder.resize(folder.find_last_of(L"\\/") + 1);
  return folder + name;
}

// probe_hook.dll's hook on the thread of `window`, or nullptr (and a message).
HHOOK HookThreadOf(HWND window, std::string& error) {
  const std::wstring dllPath = BesideProbe(L"probe_hook.dll");
  HMODULE dll = LoadLibraryW(dllPath.c_str());
  const auto hookProc = dll ? reinterpret_cast<HOOKPROC>(reinterpret_cast<void (*)()>(
                                  GetProcAddress(dll, "TekoraGuiProbeHook")))
                            : nullptr;
  if (!hookProc) {
    error = "cannot load " + Utf8(dllPath);
    return nullptr;
  }
  HHOOK hook =
      SetWindowsHookExW(WH_CALLWNDPROC, hookProc, dll, GetWindowThreadProcessId(window, nullptr));
  if (!hook) error = "SetWindowsHookEx failed with error " + std::to_string(GetLastError());
  return hook;
}

bool Inside::Ask(HWND window, std::string& error) {
  const std::wstring name = tekora_gui::kMappingPrefix + std::to_wstring(GetCurrentProcessId());
  const tekora::win::UniqueHandle mapping(CreateFileMappingW(
      INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(tekora_gui::Answer), name.c_str()));
  auto* answer = mapping ? static_cast<tekora_gui::Answer*>(
                               MapViewOfFile(mapping.Get(), FILE_MAP_ALL_ACCESS, 0, 0, 0))
                         : nullptr;
  if (!answer) {
    error = "cannot make the file mapping for the hook's answer";
    return false;
  }
  answer->done = 0;
  HHOOK hook = HookThreadOf(window, error);
  if (hook) {
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(window, RegisterWindowMessageW(tekora_gui::kQueryMessage),
                        GetCurrentProcessId(), 0, SMTO_ABORTIFHUNG, 5000, &ignored);
    UnhookWindowsHookEx(hook);
  }
  MemoryBarrier();
  const bool done = answer->done != 0;
  if (done) {
    for (std::uint32_t i = 0; i < answer->count && i < tekora_gui::kMaxRecords; ++i) {
      const Record& record = answer->records[i];
      records_[reinterpret_cast<HWND>(static_cast<std::uintptr_t>(record.hwnd))] = record;
    }
  } else if (hook) {
    error = "the hook in the window's process did not answer";
  }
  UnmapViewOfFile(answer);
  return done;
}

const char* IconName(Icon icon) {
  switch (icon) {
    case Icon::kNone: return "none";
    case Icon::kError: return "error";
    case Icon::kWarning: return "warning";
    case Icon::kInformation: return "information";
    case Icon::kQuestion: return "question";
    case Icon::kApplication: return "application";
    case Icon::kOther: return "other";
    case Icon::kEmpty: return "empty";
  }
  return "unknown";
}

// ---------------------------------------------------------------------------------------------
// Describing windows

std::string RectJson(const RECT& r) {
  return Object()
      .Add("left", r.left)
      .Add("top", r.top)
      .Add("width", r.right - r.left)
      .Add("height", r.bottom - r.top)
      .Text();
}

// The font a window draws its text with (WM_GETFONT in its own process); null for the system
// font.
std::string FontJson(const Inside& inside, HWND hwnd) {
  const Record* record = inside.Find(hwnd);
  if (!record) return Object().Add("error", "not seen by the hook").Text();
  if (!record->hasFont) return "null";
  return Object()
      .Add("face", std::wstring_view(record->face))
      .Add("height", record->height)
      .Add("weight", record->weight)
      .Add("italic", record->italic != 0)
      .Text();
}

struct StyleName {
  LONG_PTR bits;
  const char* name;
};

// Style names that matter for what a user sees and can do, by window class.
std::vector<std::string> StyleNames(HWND hwnd, const std::wstring& cls) {
  const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
  const LONG_PTR exStyle = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
  std::vector<std::string> names;
  auto flags = [&](LONG_PTR value, std::initializer_list<StyleName> table) {
    for (const StyleName& entry : table)
      if ((value & entry.bits) == entry.bits) names.push_back(Quote(entry.name));
  };
  flags(style, {{WS_TABSTOP, "WS_TABSTOP"},
                {WS_GROUP, "WS_GROUP"},
                {WS_BORDER, "WS_BORDER"},
                {WS_VSCROLL, "WS_VSCROLL"},
                {WS_HSCROLL, "WS_HSCROLL"},
                {WS_DISABLED, "WS_DISABLED"},
                {WS_VISIBLE, "WS_VISIBLE"}});
  flags(exStyle, {{WS_EX_CLIENTEDGE, "WS_EX_CLIENTEDGE"},
                  {WS_EX_STATICEDGE, "WS_EX_STATICEDGE"},
                  {WS_EX_TRANSPARENT, "WS_EX_TRANSPARENT"}});
  if (EqualNoCase(cls, L"Edit")) {
    flags(style, {{ES_MULTILINE, "ES_MULTILINE"},
                  {ES_READONLY, "ES_READONLY"},
                  {ES_AUTOHSCROLL, "ES_AUTOHSCROLL"},
                  {ES_AUTOVSCROLL, "ES_AUTOVSCROLL"},
                  {ES_CENTER, "ES_CENTER"},
                  {ES_RIGHT, "ES_RIGHT"},
                  {ES_PASSWORD, "ES_PASSWORD"},
                  {ES_NUMBER, "ES_NUMBER"},
                  {ES_WANTRETURN, "ES_WANTRETURN"}});
  } else if (EqualNoCase(cls, L"Button")) {
    static constexpr const char* kTypes[] = {
        "BS_PUSHBUTTON",  "BS_DEFPUSHBUTTON",   "BS_CHECKBOX",    "BS_AUTOCHECKBOX",
        "BS_RADIOBUTTON", "BS_3STATE",          "BS_AUTO3STATE",  "BS_GROUPBOX",
        "BS_USERBUTTON",  "BS_AUTORADIOBUTTON", "BS_PUSHBOX",     "BS_OWNERDRAW",
        "BS_SPLITBUTTON", "BS_DEFSPLITBUTTON",  "BS_COMMANDLINK", "BS_DEFCOMMANDLINK"};
    names.push_back(Quote(kTypes[style & BS_TYPEMASK]));
    flags(style, {{BS_FLAT, "BS_FLAT"}, {BS_MULTILINE, "BS_MULTILINE"}});
  } else if (EqualNoCase(cls, L"Static")) {
    switch (style & SS_TYPEMASK) {
      case SS_LEFT: names.push_back(Quote("SS_LEFT")); break;
      case SS_CENTER: names.push_back(Quote("SS_CENTER")); break;
      case SS_RIGHT: names.push_back(Quote("SS_RIGHT")); break;
      case SS_ICON: names.push_back(Quote("SS_ICON")); break;
      case SS_SIMPLE: names.push_back(Quote("SS_SIMPLE")); break;
      case SS_LEFTNOWORDWRAP: names.push_back(Quote("SS_LEFTNOWORDWRAP")); break;
      case SS_OWNERDRAW: names.push_back(Quote("SS_OWNERDRAW")); break;
      case SS_BITMAP: names.push_back(Quote("SS_BITMAP")); break;
      default: names.push_back(Quote("SS_TYPE_" + std::to_string(style & SS_TYPEMASK))); break;
    }
    flags(style, {{SS_CENTERIMAGE, "SS_CENTERIMAGE"},
                  {SS_NOTIFY, "SS_NOTIFY"},
                  {SS_NOPREFIX, "SS_NOPREFIX"},
                  {SS_SUNKEN, "SS_SUNKEN"}});
    if ((style & SS_ELLIPSISMASK) == SS_ENDELLIPSIS) names.push_back(Quote("SS_ENDELLIPSIS"));
    if ((style & SS_ELLIPSISMASK) == SS_PATHELLIPSIS) names.push_back(Quote("SS_PATHELLIPSIS"));
    if ((style & SS_ELLIPSISMASK) == SS_WORDELLIPSIS) names.push_back(Quote("SS_WORDELLIPSIS"));
  } else if (EqualNoCase(cls, STATUSCLASSNAMEW)) {
    flags(style, {{SBARS_SIZEGRIP, "SBARS_SIZEGRIP"}});
  }
  return names;
}

// A control, in short: what the focus is on, for instance.
std::string ControlRef(HWND hwnd) {
  if (!hwnd) return "null";
  return Object()
      .Add("hwnd", HandleText(hwnd))
      .Add("class", ClassOf(hwnd))
      .Add("id", ControlId(hwnd))
      .Add("text", TextOf(hwnd))
      .Text();
}

std::string ControlJson(const Inside& inside, HWND hwnd) {
  const std::wstring cls = ClassOf(hwnd);
  RECT rect = {};
  GetWindowRect(hwnd, &rect);
  MapWindowPoints(HWND_DESKTOP, GetParent(hwnd), reinterpret_cast<POINT*>(&rect), 2);
  std::vector<std::string> children;
  for (HWND child : ChildrenInZOrder(hwnd)) children.push_back(ControlJson(inside, child));
  const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
  const Record* record = inside.Find(hwnd);
  Object control;
  control.Add("hwnd", HandleText(hwnd))
      .Add("class", cls)
      .Add("id", ControlId(hwnd))
      .Add("text", TextOf(hwnd))
      .Add("text_height", record ? record->textHeight : 0)
      .Raw("rect", RectJson(rect))
      .Raw("font", FontJson(inside, hwnd))
      .Add("enabled", IsWindowEnabled(hwnd) != FALSE)
      .Add("visible", IsWindowVisible(hwnd) != FALSE)
      .Add("tabstop", (style & WS_TABSTOP) != 0)
      .Add("style", Hex(static_cast<std::uint32_t>(style)))
      .Add("exstyle", Hex(static_cast<std::uint32_t>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE))))
      .Raw("styles", Array(StyleNames(hwnd, cls)))
      .Raw("children", Array(children));
  // A button's check mark; BM_GETCHECK means something else to other classes.
  if (EqualNoCase(cls, L"Button"))
    control.Add("checked", SendMessageW(hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED);
  return control.Text();
}

std::string DesktopJson() {
  const RECT desktop = {GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                        GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                        GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
  return RectJson(desktop);
}

std::string WindowJson(const Inside& inside, HWND hwnd) {
  DWORD pid = 0;
  const DWORD tid = GetWindowThreadProcessId(hwnd, &pid);
  RECT outer = {}, client = {};
  GetWindowRect(hwnd, &outer);
  GetClientRect(hwnd, &client);
  POINT origin = {0, 0};
  ClientToScreen(hwnd, &origin);
  const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
  const LONG_PTR exStyle = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);

  GUITHREADINFO thread = {};
  thread.cbSize = sizeof thread;
  const bool haveThread = GetGUIThreadInfo(tid, &thread) != FALSE;

  return Object()
      .Add("hwnd", HandleText(hwnd))
      .Add("title", TitleOf(hwnd))
      .Add("class", ClassOf(hwnd))
      .Add("pid", pid)
      .Add("message_box", IsMessageBox(hwnd))
      .Raw("rect", RectJson(outer))
      .Raw("client", Object()
                         .Add("width", client.right - client.left)
                         .Add("height", client.bottom - client.top)
                         .Add("x", origin.x)
                         .Add("y", origin.y)
                         .Text())
      .Add("style", Hex(static_cast<std::uint32_t>(style)))
      .Add("exstyle", Hex(static_cast<std::uint32_t>(exStyle)))
      .Raw("frame", Object()
                        .Add("caption", (style & WS_CAPTION) == WS_CAPTION)
                        .Add("sysmenu", (style & WS_SYSMENU) != 0)
                        .Add("minimizebox", (style & WS_MINIMIZEBOX) != 0)
                        .Add("maximizebox", (style & WS_MAXIMIZEBOX) != 0)
                        .Add("thickframe", (style & WS_THICKFRAME) != 0)
                        .Add("topmost", (exStyle & WS_EX_TOPMOST) != 0)
                        .Text())
      .Add("enabled", IsWindowEnabled(hwnd) != FALSE)
      .Add("foreground", GetForegroundWindow() == hwnd)
      .Raw("font", FontJson(inside, hwnd))
      .Raw("dpi",
           Object().Add("window", GetDpiForWindow(hwnd)).Add("system", GetDpiForSystem()).Text())
      .Raw("focus", haveThread ? ControlRef(thread.hwndFocus) : "null")
      .Raw("active", haveThread ? ControlRef(thread.hwndActive) : "null")
      .Raw("desktop", DesktopJson())
      .Text();
}

// ---------------------------------------------------------------------------------------------
// Finding and driving controls

std::wstring WithoutAccelerators(std::wstring_view text) {
  std::wstring out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'&' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

// A control by "#ID" or by its exact text; `buttonsOnly` also matches text without & marks. Of a
// control whose own children match too, the control.
HWND FindControl(HWND window, const std::wstring& name, bool buttonsOnly, std::string& error) {
  std::vector<HWND> all, found;
  Descendants(window, all);
  const bool byId = name.size() > 1 && name[0] == L'#';
  const int id = byId ? static_cast<int>(std::wcstol(name.c_str() + 1, nullptr, 0)) : 0;
  for (HWND control : all) {
    if (buttonsOnly && !EqualNoCase(ClassOf(control), L"Button")) continue;
    const bool match = byId ? ControlId(control) == id
                            : TextOf(control) == name ||
                                  (buttonsOnly && WithoutAccelerators(TextOf(control)) == name);
    if (match) found.push_back(control);
  }
  // A control and the parts of it that carry its ID too (a ComboBoxEx's combo box and edit).
  bool parts = found.size() > 1;
  for (std::size_t i = 1; i < found.size(); ++i) parts = parts && IsChild(found.front(), found[i]);
  if (found.size() == 1 || parts) return found.front();
  error = (found.empty() ? "no control \"" : std::to_string(found.size()) + " controls \"") +
          Utf8(name) + "\" in " + Utf8(TitleOf(window));
  return nullptr;
}

// A left click at a point of `target`'s client area, as the mouse would deliver it.
void PostClick(HWND target, POINT point) {
  const LPARAM where = MAKELPARAM(point.x, point.y);
  PostMessageW(target, WM_MOUSEMOVE, 0, where);
  PostMessageW(target, WM_LBUTTONDOWN, MK_LBUTTON, where);
  PostMessageW(target, WM_LBUTTONUP, 0, where);
}

// The deepest visible, enabled window under a point of `parent`'s client area, as the mouse
// would find it, and the point in that window's client coordinates.
HWND WindowAt(HWND parent, POINT& point) {
  for (;;) {
    HWND child = ChildWindowFromPointEx(parent, point,
                                        CWP_SKIPINVISIBLE | CWP_SKIPDISABLED | CWP_SKIPTRANSPARENT);
    if (!child || child == parent) return parent;
    MapWindowPoints(parent, child, &point, 1);
    parent = child;
  }
}

struct Key {
  WORD vk;
  bool shift = false, control = false, alt = false;
};

std::optional<Key> ParseKeys(const std::wstring& text) {
  static const std::pair<const wchar_t*, WORD> kNames[] = {
      {L"TAB", VK_TAB},    {L"RETURN", VK_RETURN}, {L"ENTER", VK_RETURN}, {L"ESCAPE", VK_ESCAPE},
      {L"ESC", VK_ESCAPE}, {L"SPACE", VK_SPACE},   {L"LEFT", VK_LEFT},    {L"RIGHT", VK_RIGHT},
      {L"UP", VK_UP},      {L"DOWN", VK_DOWN},     {L"HOME", VK_HOME},    {L"END", VK_END},
      {L"F1", VK_F1},      {L"F4", VK_F4},         {L"F5", VK_F5},        {L"DELETE", VK_DELETE}};
  Key key{0};
  std::wstring_view rest = text;
  for (;;) {
    const std::size_t plus = rest.find(L'+');
    const std::wstring part(rest.substr(0, plus));
    if (plus == std::wstring_view::npos) {
      for (const auto& [name, vk] : kNames)
        if (EqualNoCase(part, name)) key.vk = vk;
      if (!key.vk && part.size() == 1 && iswalnum(part[0])) key.vk = towupper(part[0]);
      if (!key.vk && part.starts_with(L"0x"))
        key.vk = static_cast<WORD>(std::wcstoul(part.c_str(), nullptr, 16));
      return key.vk ? std::optional<Key>(key) : std::nullopt;
    }
    if (EqualNoCase(part, L"SHIFT")) key.shift = true;
    else if (EqualNoCase(part, L"CTRL")) key.control = true;
    else if (EqualNoCase(part, L"ALT")) key.alt = true;
    else return std::nullopt;
    rest.remove_prefix(plus + 1);
  }
}

INPUT KeyInput(WORD vk, bool up) {
  INPUT input = {};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = vk;
  input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  return input;
}

HWND FocusOf(HWND window) {
  GUITHREADINFO thread = {};
  thread.cbSize = sizeof thread;
  GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &thread);
  return thread.hwndFocus;
}

// ---------------------------------------------------------------------------------------------
// Registry

bool SplitKey(const std::wstring& path, HKEY& root, std::wstring& subKey) {
  static const std::pair<const wchar_t*, HKEY> kRoots[] = {
      {L"HKCU\\", HKEY_CURRENT_USER},
      {L"HKEY_CURRENT_USER\\", HKEY_CURRENT_USER},
      {L"HKLM\\", HKEY_LOCAL_MACHINE},
      {L"HKEY_LOCAL_MACHINE\\", HKEY_LOCAL_MACHINE}};
  for (const auto& [prefix, key] : kRoots) {
    const std::size_t length = std::wcslen(prefix);
    if (path.size() > length && EqualNoCase(std::wstring_view(path).substr(0, length), prefix)) {
      root = key;
      subKey = path.substr(length);
      return true;
    }
  }
  return false;
}

std::optional<DWORD> ParseType(const std::wstring& text) {
  static const std::pair<const wchar_t*, DWORD> kTypes[] = {{L"REG_SZ", REG_SZ},
                                                            {L"REG_EXPAND_SZ", REG_EXPAND_SZ},
                                                            {L"REG_MULTI_SZ", REG_MULTI_SZ},
                                                            {L"REG_BINARY", REG_BINARY},
                                                            {L"REG_DWORD", REG_DWORD},
                                                            {L"REG_QWORD", REG_QWORD},
                                                            {L"REG_NONE", REG_NONE}};
  for (const auto& [name, type] : kTypes)
    if (EqualNoCase(text, name)) return type;
  wchar_t* end = nullptr;
  const unsigned long number = std::wcstoul(text.c_str(), &end, 0);
  if (!text.empty() && *end == 0) return static_cast<DWORD>(number);
  return std::nullopt;
}

std::optional<std::vector<BYTE>> ParseHex(const std::wstring& text) {
  if (text.size() % 2) return std::nullopt;
  std::vector<BYTE> bytes;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const std::wstring pair = text.substr(i, 2);
    if (!iswxdigit(pair[0]) || !iswxdigit(pair[1])) return std::nullopt;
    bytes.push_back(static_cast<BYTE>(std::wcstoul(pair.c_str(), nullptr, 16)));
  }
  return bytes;
}

std::string Win32Error(const char* what, LSTATUS status) {
  return std::string(what) + " failed with error " + std::to_string(status);
}

// ---------------------------------------------------------------------------------------------
// Lists, trees and combo boxes of other processes

// Memory in a window's process, for the messages whose pointers Windows does not carry from one
// process to another (list views', tree views' and the folder browser's own messages).
class RemoteBuffer {
 public:
  RemoteBuffer(HWND window, std::size_t size) : size_(size) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    process_.Reset(
        OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid));
    if (process_) {
      base_ = static_cast<char*>(
          VirtualAllocEx(process_.Get(), nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    }
  }
  ~RemoteBuffer() {
    if (base_) VirtualFreeEx(process_.Get(), base_, 0, MEM_RELEASE);
  }
  RemoteBuffer(const RemoteBuffer&) = delete;
  RemoteBuffer& operator=(const RemoteBuffer&) = delete;

  explicit operator bool() const { return base_ != nullptr; }
  // An address in the other process, for a message's parameter or a structure's pointer.
  char* At(std::size_t offset) const { return base_ + offset; }
  bool Write(std::size_t offset, const void* data, std::size_t size) {
    SIZE_T written = 0;
    return offset + size <= size_ &&
           WriteProcessMemory(process_.Get(), base_ + offset, data, size, &written) &&
           written == size;
  }
  bool Read(std::size_t offset, void* data, std::size_t size) const {
    SIZE_T read = 0;
    return offset + size <= size_ &&
           ReadProcessMemory(process_.Get(), base_ + offset, data, size, &read) && read == size;
  }
  // A NUL-terminated text of at most `chars` characters at `offset`.
  std::wstring Text(std::size_t offset, std::size_t chars) const {
    std::wstring text(chars, L'\0');
    if (!Read(offset, text.data(), chars * sizeof(wchar_t))) return {};
    text.resize(std::wcslen(text.c_str()));
    return text;
  }

 private:
  tekora::win::UniqueHandle process_;
  char* base_ = nullptr;
  std::size_t size_;
};

// The layout of a RemoteBuffer used for item texts: the item structure, then its text.
constexpr std::size_t kItemTextOffset = 512;
constexpr std::size_t kItemTextChars = 1024;
constexpr std::size_t kItemBufferSize = kItemTextOffset + kItemTextChars * sizeof(wchar_t);

LRESULT SendBounded(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  DWORD_PTR result = 0;
  SendMessageTimeoutW(hwnd, message, wParam, lParam, SMTO_ABORTIFHUNG, kSendTimeoutMs, &result);
  return static_cast<LRESULT>(result);
}

// The first visible descendant of that class, depth first.
HWND DescendantOfClass(HWND window, const wchar_t* cls) {
  std::vector<HWND> all;
  Descendants(window, all);
  for (HWND hwnd : all)
    if (EqualNoCase(ClassOf(hwnd), cls) && IsWindowVisible(hwnd)) return hwnd;
  return nullptr;
}

// The texts of one column (`subItem`) of a list view, row by row.
std::vector<std::wstring> ListViewTexts(HWND list, std::string& error, int subItem = 0) {
  std::vector<std::wstring> texts;
  RemoteBuffer buffer(list, kItemBufferSize);
  if (!buffer) {
    error = "cannot reach the list view's memory";
    return texts;
  }
  const auto count = SendBounded(list, LVM_GETITEMCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    LVITEMW item = {};
    item.iSubItem = subItem;
    item.pszText = reinterpret_cast<LPWSTR>(buffer.At(kItemTextOffset));
    item.cchTextMax = static_cast<int>(kItemTextChars);
    const wchar_t nothing = 0;
    if (!buffer.Write(0, &item, sizeof item) ||
        !buffer.Write(kItemTextOffset, &nothing, sizeof nothing)) {
      error = "cannot write to the list view's memory";
      return texts;
    }
    SendBounded(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(i),
                reinterpret_cast<LPARAM>(buffer.At(0)));
    texts.push_back(buffer.Text(kItemTextOffset, kItemTextChars));
  }
  return texts;
}

// A list view's column headings, left to right.
std::vector<std::wstring> HeadingTexts(HWND list, std::string& error) {
  std::vector<std::wstring> texts;
  RemoteBuffer buffer(list, kItemBufferSize);
  if (!buffer) {
    error = "cannot reach the list view's memory";
    return texts;
  }
  const HWND header = reinterpret_cast<HWND>(SendBounded(list, LVM_GETHEADER, 0, 0));
  const auto count = header ? SendBounded(header, HDM_GETITEMCOUNT, 0, 0) : 0;
  for (LRESULT i = 0; i < count; ++i) {
    HDITEMW item = {};
    item.mask = HDI_TEXT;
    item.pszText = reinterpret_cast<LPWSTR>(buffer.At(kItemTextOffset));
    item.cchTextMax = static_cast<int>(kItemTextChars);
    const wchar_t nothing = 0;
    if (!buffer.Write(0, &item, sizeof item) ||
        !buffer.Write(kItemTextOffset, &nothing, sizeof nothing)) {
      error = "cannot write to the list view's memory";
      return texts;
    }
    SendBounded(header, HDM_GETITEMW, static_cast<WPARAM>(i),
                reinterpret_cast<LPARAM>(buffer.At(0)));
    texts.push_back(buffer.Text(kItemTextOffset, kItemTextChars));
  }
  return texts;
}

// CB_GETLBTEXT is one of the messages Windows copies between processes.
std::vector<std::wstring> ComboTexts(HWND combo) {
  std::vector<std::wstring> texts;
  const auto count = SendBounded(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    const auto length = SendBounded(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
    if (length < 0) break;
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    SendBounded(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
    text.resize(std::wcslen(text.c_str()));
    texts.push_back(text);
  }
  return texts;
}

class Tree {
 public:
  explicit Tree(HWND tree) : tree_(tree), buffer_(tree, kItemBufferSize) {}
  explicit operator bool() const { return static_cast<bool>(buffer_); }

  HTREEITEM Next(HTREEITEM item, UINT how) const {
    return reinterpret_cast<HTREEITEM>(
        SendBounded(tree_, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(item)));
  }
  std::wstring Text(HTREEITEM item) {
    TVITEMW data = {};
    data.mask = TVIF_TEXT | TVIF_HANDLE;
    data.hItem = item;
    data.pszText = reinterpret_cast<LPWSTR>(buffer_.At(kItemTextOffset));
    data.cchTextMax = static_cast<int>(kItemTextChars);
    const wchar_t nothing = 0;
    if (!buffer_.Write(0, &data, sizeof data) ||
        !buffer_.Write(kItemTextOffset, &nothing, sizeof nothing))
      return {};
    if (!SendBounded(tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(buffer_.At(0)))) return {};
    return buffer_.Text(kItemTextOffset, kItemTextChars);
  }
  // The texts from the top of the tree down to the item.
  std::vector<std::wstring> Path(HTREEITEM item) {
    std::vector<std::wstring> path;
    for (; item; item = Next(item, TVGN_PARENT)) path.insert(path.begin(), Text(item));
    return path;
  }
  // The child of `parent` (nullptr: the top of the tree) with that text; `seen` gets the texts
  // of all of them when there is none.
  HTREEITEM Child(HTREEITEM parent, const std::wstring& text, std::vector<std::wstring>& seen) {
    for (HTREEITEM item = parent ? Next(parent, TVGN_CHILD) : Next(nullptr, TVGN_ROOT); item;
         item = Next(item, TVGN_NEXT)) {
      const std::wstring itemText = Text(item);
      if (itemText == text) return item;
      seen.push_back(itemText);
    }
    return nullptr;
  }
  void Expand(HTREEITEM item) {
    SendBounded(tree_, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
  }
  void Select(HTREEITEM item) {
    SendBounded(tree_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
    SendBounded(tree_, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
  }

 private:
  HWND tree_;
  RemoteBuffer buffer_;
};

std::string TextArray(const std::vector<std::wstring>& texts) {
  std::vector<std::string> quoted;
  for (const std::wstring& text : texts) quoted.push_back(Quote(text));
  return Array(quoted);
}

// The file name box of an open or save dialog: an edit (edt1) or a combo box (cmb13) with an
// edit inside.
constexpr int kNameEditId = 1152;
constexpr int kNameComboId = 1148;
constexpr int kFileTypeComboId = 1136;

HWND NameBox(HWND dialog) {
  std::vector<HWND> all;
  Descendants(dialog, all);
  for (HWND hwnd : all) {
    const int id = ControlId(hwnd);
    if ((id == kNameEditId || id == kNameComboId) && IsWindowVisible(hwnd) &&
        GetParent(hwnd) == dialog)
      return hwnd;
  }
  return nullptr;
}

// Where typed text goes: a combo box's edit, else the control itself.
HWND EditOf(HWND control) {
  const std::wstring cls = ClassOf(control);
  if (EqualNoCase(cls, WC_COMBOBOXEXW)) {
    if (HWND edit = reinterpret_cast<HWND>(SendBounded(control, CBEM_GETEDITCONTROL, 0, 0)))
      return edit;
  }
  if (EqualNoCase(cls, WC_COMBOBOXEXW) || EqualNoCase(cls, L"ComboBox")) {
    std::vector<HWND> all;
    Descendants(control, all);
    for (HWND hwnd : all)
      if (EqualNoCase(ClassOf(hwnd), L"Edit")) return hwnd;
  }
  return control;
}

// ---------------------------------------------------------------------------------------------
// Commands

int Usage();

// What a command is given: the arguments after its name (for a window command, the first is the
// window's title), the options, and the window a window command names, already found.
struct Request {
  std::vector<std::wstring> args;
  Selector selector;
  bool post = false;
  HWND window = nullptr;
};

int Info(const Request&) {
  wchar_t desktop[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, desktop);
  wchar_t user[256] = {};
  GetEnvironmentVariableW(L"USERNAME", user, 256);
  Print(Object()
            .Add("desktop_folder", desktop)
            .Add("user", user)
            .Add("system_dpi", GetDpiForSystem())
            .Raw("desktop", DesktopJson())
            .Text());
  return 0;
}

int SetRegistryValue(const Request& request) {
  const std::vector<std::wstring>& rest = request.args;
  HKEY root;
  std::wstring subKey;
  if (!SplitKey(rest[0], root, subKey))
    return Fail("registry key must start with HKCU\\ or HKLM\\");
  const auto type = ParseType(rest[2]);
  const auto data = ParseHex(rest[3]);
  if (!type || !data) return Usage();
  HKEY key;
  LSTATUS status =
      RegCreateKeyExW(root, subKey.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) return Fail(Win32Error("RegCreateKeyEx", status));
  const tekora::win::RegistryKey owned(key);
  status = RegSetValueExW(key, rest[1].c_str(), 0, *type, data->data(),
                          static_cast<DWORD>(data->size()));
  if (status != ERROR_SUCCESS) return Fail(Win32Error("RegSetValueEx", status));
  Print(Object().Add("written", static_cast<long long>(data->size())).Text());
  return 0;
}

int DeleteRegistryKeyOrValue(const Request& request) {
  const std::vector<std::wstring>& rest = request.args;
  HKEY root;
  std::wstring subKey;
  if (!SplitKey(rest[0], root, subKey))
    return Fail("registry key must start with HKCU\\ or HKLM\\");
  LSTATUS status;
  if (rest.size() == 2) {
    HKEY key;
    status = RegOpenKeyExW(root, subKey.c_str(), 0, KEY_SET_VALUE, &key);
    if (status == ERROR_SUCCESS) {
      const tekora::win::RegistryKey owned(key);
      status = RegDeleteValueW(key, rest[1].c_str());
    }
  } else {
    // RegDeleteTree leaves the key itself on some systems: delete it too.
    status = RegDeleteTreeW(root, subKey.c_str());
    if (status == ERROR_SUCCESS) {
      const LSTATUS key = RegDeleteKeyW(root, subKey.c_str());
      if (key != ERROR_FILE_NOT_FOUND) status = key;
    }
  }
  if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
    return Fail(Win32Error("registry delete", status));
  Print(Object().Add("deleted", status == ERROR_SUCCESS).Text());
  return 0;
}

int Message(const Request& request) {
  const std::vector<std::wstring>& rest = request.args;
  // The system's text for an error code, as FormatMessage gives it.
  const DWORD code = std::wcstoul(rest[0].c_str(), nullptr, 0);
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  const tekora::win::LocalPtr<wchar_t> owned(text);
  const std::wstring message(text ? text : L"", length);
  Print(Object().Add("code", code).Add("text", message).Text());
  return 0;
}

int RecordArguments(const Request& request) {
  const std::vector<std::wstring>& rest = request.args;
  // A stand-in for a program the shell starts: appends the arguments it was given to a file.
  std::vector<std::wstring> given(rest.begin() + 1, rest.end());
  const std::string line = Object().Raw("args", TextArray(given)).Text() + "\n";
  const tekora::win::UniqueHandle file(CreateFileW(rest[0].c_str(), FILE_APPEND_DATA,
                                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                   OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return Fail("cannot open " + Utf8(rest[0]));
  DWORD written = 0;
  const bool stored =
      WriteFile(file.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
      written == line.size();
  if (!stored) return Fail("cannot write to " + Utf8(rest[0]));
  Print(Object().Raw("recorded", TextArray(given)).Text());
  return 0;
}

int Gone(const Request& request) {
  const Selector& selector = request.selector;
  const ULONGLONG deadline = GetTickCount64() + selector.timeoutMs;
  while (!Matches(selector).empty()) {
    if (GetTickCount64() >= deadline) return Fail("still there: " + Describe(selector));
    Sleep(50);
  }
  Print(Object().Add("gone", true).Text());
  return 0;
}

int Ended(const Request& request) {
  const DWORD pid = static_cast<DWORD>(std::wcstoul(request.args[0].c_str(), nullptr, 0));
  const tekora::win::UniqueHandle process{OpenProcess(SYNCHRONIZE, FALSE, pid)};
  // No such process (any more): it has ended.
  if (process && WaitForSingleObject(process.Get(), request.selector.timeoutMs) != WAIT_OBJECT_0) {
    return Fail("process " + std::to_string(pid) + " still runs");
  }
  Print(Object().Add("ended", pid).Text());
  return 0;
}

int Wait(const Request& request) {
  const HWND window = request.window;
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  Print(Object()
            .Add("hwnd", HandleText(window))
            .Add("title", TitleOf(window))
            .Add("class", ClassOf(window))
            .Add("pid", pid)
            .Add("message_box", IsMessageBox(window))
            .Text());
  return 0;
}

int Dump(const Request& request) {
  const HWND window = request.window;
  std::string error;
  Inside inside;
  if (!inside.Ask(window, error)) return Fail(error);
  std::vector<std::string> controls;
  for (HWND child : ChildrenInZOrder(window)) controls.push_back(ControlJson(inside, child));
  Print(Object().Raw("window", WindowJson(inside, window)).Raw("controls", Array(controls)).Text());
  return 0;
}

int MessageBoxText(const Request& request) {
  const HWND window = request.window;
  std::string error;
  Inside inside;
  if (!inside.Ask(window, error)) return Fail(error);
  std::vector<std::string> texts, buttons, icons;
  for (HWND child : ChildrenInZOrder(window)) {
    const std::wstring cls = ClassOf(child);
    RECT rect = {};
    GetWindowRect(child, &rect);
    MapWindowPoints(HWND_DESKTOP, window, reinterpret_cast<POINT*>(&rect), 2);
    if (EqualNoCase(cls, L"Button")) {
      buttons.push_back(Quote(TextOf(child)));
    } else if (EqualNoCase(cls, L"Static") &&
               (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
      const Record* record = inside.Find(child);
      icons.push_back(
          Object()
              .Add("icon", record ? IconName(static_cast<Icon>(record->icon)) : "unknown")
              .Raw("rect", RectJson(rect))
              .Add("visible", IsWindowVisible(child) != FALSE)
              .Text());
    } else if (EqualNoCase(cls, L"Static") && IsWindowVisible(child)) {
      texts.push_back(Quote(TextOf(child)));
    }
  }
  std::string text;
  for (std::size_t t = 0; t < texts.size(); ++t) text += (t ? "\n" : "") + texts[t];
  POINT origin = {0, 0};
  ClientToScreen(window, &origin);
  Print(Object()
            .Add("caption", TitleOf(window))
            .Add("message_box", IsMessageBox(window))
            .Raw("texts", Array(texts))
            .Raw("buttons", Array(buttons))
            .Raw("icons", Array(icons))
            .Raw("client", Object().Add("x", origin.x).Add("y", origin.y).Text())
            .Text());
  return 0;
}

int ClickControl(const Request& request, bool buttonsOnly) {
  const std::vector<std::wstring>& rest = request.args;
  const HWND window = request.window;
  std::string error;
  HWND control = FindControl(window, rest[1], buttonsOnly, error);
  if (!control) return Fail(error);
  const bool button = EqualNoCase(ClassOf(control), L"Button");
  if (button) {
    // Posted, not sent: a click that opens a modal window would not return until it closed.
    PostMessageW(control, BM_CLICK, 0, 0);
  } else {
    RECT client = {};
    GetClientRect(control, &client);
    PostClick(control, {client.right / 2, client.bottom / 2});
  }
  WaitForIdle(window);
  Print(Object()
            .Add("clicked", HandleText(control))
            .Add("method", button ? "BM_CLICK" : "mouse messages")
            .Text());
  return 0;
}

int Click(const Request& request) { return ClickControl(request, false); }
int Press(const Request& request) { return ClickControl(request, true); }

int ClickAt(const Request& request) {
  const std::vector<std::wstring>& rest = request.args;
  const HWND window = request.window;
  POINT point = {static_cast<LONG>(std::wcstol(rest[1].c_str(), nullptr, 10)),
                 static_cast<LONG>(std::wcstol(rest[2].c_str(), nullptr, 10))};
  HWND target = WindowAt(window, point);
  PostClick(target, point);
  WaitForIdle(window);
  Print(Object().Raw("clicked", ControlRef(target)).Add("x", point.x).Add("y", point.y).Text());
  return 0;
}

int SendKeys(const Request& request) {
  const std::vector<std::wstring>& rest = request.args;
  const Selector& selector = request.selector;
  const bool post = request.post;
  const HWND window = request.window;
  const auto key = ParseKeys(rest[1]);
  if (!key) return Usage();
  HWND before = FocusOf(window);
  bool foreground = false;
  if (post) {
    // Without the modifier state a real keyboard would set: plain keys only.
    if (key->shift || key->control || key->alt) return Fail("--post sends plain keys only");
    HWND target = before ? before : window;
    const UINT scan = MapVirtualKeyW(key->vk, MAPVK_VK_TO_VSC);
    PostMessageW(target, WM_KEYDOWN, key->vk, 1 | (scan << 16));
    PostMessageW(target, WM_KEYUP, key->vk, 1 | (scan << 16) | (3u << 30));
  } else {
    if (GetForegroundWindow() != window) SetForegroundWindow(window);
    for (int tries = 0; tries < 40 && GetForegroundWindow() != window; ++tries) Sleep(25);
    foreground = GetForegroundWindow() == window;
    if (!foreground) return Fail("could not make " + Describe(selector) + " the foreground window");
    std::vector<INPUT> inputs;
    if (key->control) inputs.push_back(KeyInput(VK_CONTROL, false));
    if (key->alt) inputs.push_back(KeyInput(VK_MENU, false));
    if (key->shift) inputs.push_back(KeyInput(VK_SHIFT, false));
    inputs.push_back(KeyInput(key->vk, false));
    inputs.push_back(KeyInput(key->vk, true));
    if (key->shift) inputs.push_back(KeyInput(VK_SHIFT, true));
    if (key->alt) inputs.push_back(KeyInput(VK_MENU, true));
    if (key->control) inputs.push_back(KeyInput(VK_CONTROL, true));
    if (SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) != inputs.size())
      return Fail("SendInput failed");
  }
  WaitForIdle(window);
  Print(Object()
            .Add("method", post ? "PostMessage" : "SendInput")
            .Raw("focus_before", ControlRef(before))
            .Raw("focus", ControlRef(FocusOf(window)))
            .Text());
  return 0;
}

int PressDeleting(const Request& request) {
  const std::vector<std::wstring>& rest = request.args;
  const Selector& selector = request.selector;
  const HWND window = request.window;
  std::string error;
  // A file gone between a dialog's end and what its program does next: the hook deletes it
  // inside the dialog's process as the dialog window is destroyed.
  HWND button = FindControl(window, rest[1], true, error);
  if (!button) return Fail(error);
  const std::wstring name = tekora_gui::kDeletePrefix + std::to_wstring(GetCurrentProcessId());
  const tekora::win::UniqueHandle mapping(
      CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                         sizeof(tekora_gui::DeleteRequest), name.c_str()));
  auto* deletion = mapping ? static_cast<tekora_gui::DeleteRequest*>(
                                 MapViewOfFile(mapping.Get(), FILE_MAP_ALL_ACCESS, 0, 0, 0))
                           : nullptr;
  if (!deletion) return Fail("cannot make the file mapping for the deletion");
  const std::size_t room = sizeof deletion->path / sizeof(wchar_t) - 1;
  rest[2].copy(deletion->path, room);
  deletion->path[std::min(rest[2].size(), room)] = 0;
  HHOOK hook = HookThreadOf(window, error);
  bool armed = false;
  std::uint32_t deleted = 0;
  if (hook) {
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(window, RegisterWindowMessageW(tekora_gui::kDeleteOnDestroyMessage),
                        GetCurrentProcessId(), 0, SMTO_ABORTIFHUNG, 5000, &ignored);
    MemoryBarrier();
    armed = deletion->armed != 0;
    if (armed) {
      PostMessageW(button, BM_CLICK, 0, 0);
      const ULONGLONG deadline = GetTickCount64() + selector.timeoutMs;
      while ((deleted = deletion->deleted) == 0 && GetTickCount64() < deadline) Sleep(20);
    }
    UnhookWindowsHookEx(hook);
  }
  const DWORD deleteError = deletion->error;
  UnmapViewOfFile(deletion);
  if (!hook) return Fail(error);
  if (!armed) return Fail("the hook in the window's process did not take the deletion");
  if (deleted == 0)
    return Fail("the window was not destroyed within " + std::to_string(selector.timeoutMs) +
                " ms");
  if (deleted != 1) return Fail("DeleteFile failed with error " + std::to_string(deleteError));
  Print(Object().Add("pressed", HandleText(button)).Add("deleted", rest[2]).Text());
  return 0;
}

int Focus(const Request& request) {
  const std::vector<std::wstring>& rest = request.args;
  const HWND window = request.window;
  std::string error;
  // What a click would do, without the click: the keyboard focus on a control that Tab does
  // not reach. SetFocus works across threads once their input is attached.
  HWND control = FindControl(window, rest[1], false, error);
  if (!control) return Fail(error);
  const DWORD self = GetCurrentThreadId();
  const DWORD target = GetWindowThreadProcessId(control, nullptr);
  if (GetForegroundWindow() != window) SetForegroundWindow(window);
  const bool attached = AttachThreadInput(self, target, TRUE) != FALSE;
  SetFocus(control);
  if (attached) AttachThreadInput(self, target, FALSE);
  WaitForIdle(window);
  HWND focus = FocusOf(window);
  if (focus != control)
    return Fail("the focus is on " + ControlRef(focus) + ", not " + ControlRef(control));
  Print(Object().Raw("focus", ControlRef(focus)).Text());
  return 0;
}

int SetText(const Request& request) {
  const std::vector<std::wstring>& rest = request.args;
  const HWND window = request.window;
  std::string error;
  HWND control = FindControl(window, rest[1], false, error);
  if (!control) return Fail(error);
  HWND edit = EditOf(control);
  if (!SendMessageTimeoutW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(rest[2].c_str()),
                           SMTO_ABORTIFHUNG, kSendTimeoutMs, nullptr))
    return Fail("WM_SETTEXT timed out");
  Print(Object().Raw("control", ControlRef(edit)).Text());
  return 0;
}

int FileDialog(const Request& request) {
  const HWND window = request.window;
  std::string error;
  HWND nameBox = NameBox(window);
  HWND types = nullptr;
  std::vector<HWND> all;
  Descendants(window, all);
  std::vector<std::wstring> buttons;
  for (HWND hwnd : all) {
    if (ControlId(hwnd) == kFileTypeComboId && IsWindowVisible(hwnd)) types = hwnd;
    if (EqualNoCase(ClassOf(hwnd), L"Button") && IsWindowVisible(hwnd) &&
        GetParent(hwnd) == window) {
      const LONG type = GetWindowLongW(hwnd, GWL_STYLE) & BS_TYPEMASK;
      if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) buttons.push_back(TextOf(hwnd));
    }
  }
  std::vector<std::wstring> items;
  if (HWND list = DescendantOfClass(window, WC_LISTVIEWW)) {
    items = ListViewTexts(list, error);
    if (!error.empty()) return Fail(error);
  }
  Print(Object()
            .Add("title", TitleOf(window))
            // The item-based dialog hosts an explorer browser; the classic one does not.
            .Add("kind", DescendantOfClass(window, L"ExplorerBrowserControl") ? "item" : "classic")
            .Raw("name_box", ControlRef(nameBox))
            .Raw("name_text", nameBox ? Quote(TextOf(EditOf(nameBox))) : "null")
            .Raw("types", types ? TextArray(ComboTexts(types)) : "null")
            .Add("type",
                 types ? static_cast<long long>(SendBounded(types, CB_GETCURSEL, 0, 0)) : -1LL)
            .Raw("items", TextArray(items))
            .Raw("buttons", TextArray(buttons))
            .Text());
  return 0;
}

int ShowTreeItem(const Request& request) {
  const std::vector<std::wstring>& rest = request.args;
  const Selector& selector = request.selector;
  const HWND window = request.window;
  HWND treeWindow = DescendantOfClass(window, WC_TREEVIEWW);
  if (!treeWindow) return Fail("no tree view in " + Describe(selector));
  Tree tree(treeWindow);
  if (!tree) return Fail("cannot reach the tree view's memory");
  if (rest.size() > 1) {
    HTREEITEM item = nullptr;
    std::vector<std::wstring> path;
    for (std::size_t i = 1; i < rest.size(); ++i) {
      if (item) tree.Expand(item);
      std::vector<std::wstring> seen;
      HTREEITEM child = tree.Child(item, rest[i], seen);
      if (!child) {
        std::string under;
        for (const std::wstring& step : path) under += Utf8(step) + " > ";
        return Fail("no item \"" + Utf8(rest[i]) + "\" under " +
                    (under.empty() ? "the top > " : under) + "only " + TextArray(seen));
      }
      path.push_back(rest[i]);
      item = child;
    }
    tree.Select(item);
    WaitForIdle(window);
  }
  Print(Object().Raw("selected", TextArray(tree.Path(tree.Next(nullptr, TVGN_CARET)))).Text());
  return 0;
}

// A report list view's rows: each row's cells, whether it is checked and whether selected.
// The list view a command names after its window ("#ID"), else the window's first.
HWND ListOf(const Request& request, std::size_t named, std::string& error) {
  if (request.args.size() > named)
    return FindControl(request.window, request.args[named], false, error);
  HWND list = DescendantOfClass(request.window, WC_LISTVIEWW);
  if (!list) error = "no list view in " + Describe(request.selector);
  return list;
}

int ListRows(const Request& request) {
  std::string found;
  HWND list = ListOf(request, 1, found);
  if (!list) return Fail(found);
  HWND header = reinterpret_cast<HWND>(SendBounded(list, LVM_GETHEADER, 0, 0));
  const auto columns = header ? SendBounded(header, HDM_GETITEMCOUNT, 0, 0) : 1;
  std::string error;
  std::vector<std::vector<std::wstring>> cells;
  for (int column = 0; column < columns; ++column) {
    cells.push_back(ListViewTexts(list, error, column));
    if (!error.empty()) return Fail(error);
  }
  std::vector<std::string> widths;
  for (int column = 0; column < columns; ++column)
    widths.push_back(std::to_string(SendBounded(list, LVM_GETCOLUMNWIDTH, column, 0)));
  RECT inside = {};
  GetClientRect(list, &inside);
  const std::vector<std::wstring> headings = HeadingTexts(list, error);
  if (!error.empty()) return Fail(error);
  std::string rows = "[";
  const auto count = SendBounded(list, LVM_GETITEMCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    std::vector<std::wstring> row;
    for (const auto& column : cells)
      row.push_back(i < static_cast<LRESULT>(column.size()) ? column[i] : L"");
    const auto state = SendBounded(list, LVM_GETITEMSTATE, static_cast<WPARAM>(i),
                                   LVIS_STATEIMAGEMASK | LVIS_SELECTED);
    rows += (i > 0 ? "," : "") + Object()
                                     .Raw("cells", TextArray(row))
                                     .Add("checked", ((state & LVIS_STATEIMAGEMASK) >> 12) == 2)
                                     .Add("selected", (state & LVIS_SELECTED) != 0)
                                     .Text();
  }
  Print(Object()
            .Raw("rows", rows + "]")
            .Raw("headings", TextArray(headings))
            .Raw("widths", Array(widths))
            .Add("client_width", inside.right)
            .Text());
  return 0;
}

// Sets a list view row's state as a user's click would: `check`, `uncheck` or `select`.
int SetListRow(const Request& request) {
  HWND list = DescendantOfClass(request.window, WC_LISTVIEWW);
  if (!list) return Fail("no list view in " + Describe(request.selector));
  const int index = static_cast<int>(std::wcstol(request.args[1].c_str(), nullptr, 10));
  LVITEMW item = {};
  const std::wstring& what = request.args[2];
  if (what == L"check" || what == L"uncheck") {
    item.stateMask = LVIS_STATEIMAGEMASK;
    item.state = INDEXTOSTATEIMAGEMASK(what == L"check" ? 2 : 1);
  } else if (what == L"select") {
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
  } else {
    return Fail("not check, uncheck or select: " + Utf8(what));
  }
  RemoteBuffer buffer(list, sizeof item);
  if (!buffer || !buffer.Write(0, &item, sizeof item))
    return Fail("cannot reach the list view's memory");
  SendBounded(list, LVM_SETITEMSTATE, static_cast<WPARAM>(index),
              reinterpret_cast<LPARAM>(buffer.At(0)));
  Print(Object().Add("row", index).Text());
  return 0;
}

// Gives the window an outer size, as a user's drag of its frame would.
int Resize(const Request& request) {
  const int width = static_cast<int>(std::wcstol(request.args[1].c_str(), nullptr, 10));
  const int height = static_cast<int>(std::wcstol(request.args[2].c_str(), nullptr, 10));
  if (width <= 0 || height <= 0)
    return Fail("not a size: " + Utf8(request.args[1]) + " " + Utf8(request.args[2]));
  if (!SetWindowPos(request.window, nullptr, 0, 0, width, height,
                    SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE))
    return Fail(Win32Error("SetWindowPos", GetLastError()));
  RECT outer = {};
  GetWindowRect(request.window, &outer);
  Print(Object().Raw("rect", RectJson(outer)).Text());
  return 0;
}

// The clipboard's Unicode text, or null when it holds none.
int Clipboard(const Request&) {
  if (!OpenClipboard(nullptr)) return Fail(Win32Error("OpenClipboard", GetLastError()));
  std::optional<std::wstring> text;
  if (const HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* characters = static_cast<const wchar_t*>(GlobalLock(data))) {
      text = std::wstring(characters, wcsnlen(characters, GlobalSize(data) / sizeof(wchar_t)));
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  Print(text ? Object().Add("text", *text).Text() : Object().Raw("text", "null").Text());
  return 0;
}

int Close(const Request& request) {
  const HWND window = request.window;
  PostMessageW(window, WM_CLOSE, 0, 0);
  Print(Object().Add("closed", HandleText(window)).Text());
  return 0;
}

enum class Target {
  None,    // no window
  Title,   // a window's title, for a command that waits for it to go
  Window,  // a window that must be there: found first, waiting up to the time-out
};

struct Command {
  std::wstring_view name;
  std::size_t fewestArgs, mostArgs;  // after the name
  Target target;
  int (*run)(const Request&);
};

constexpr std::size_t kAnyNumber = SIZE_MAX;

constexpr Command kCommands[] = {
    {L"info", 0, 0, Target::None, &Info},
    {L"setreg", 4, 4, Target::None, &SetRegistryValue},
    {L"delreg", 1, 2, Target::None, &DeleteRegistryKeyOrValue},
    {L"message", 1, 1, Target::None, &Message},
    {L"record", 1, kAnyNumber, Target::None, &RecordArguments},
    {L"gone", 1, kAnyNumber, Target::Title, &Gone},
    {L"ended", 1, 1, Target::None, &Ended},
    {L"wait", 1, 1, Target::Window, &Wait},
    {L"dump", 1, 1, Target::Window, &Dump},
    {L"text", 1, 1, Target::Window, &MessageBoxText},
    {L"click", 2, 2, Target::Window, &Click},
    {L"press", 2, 2, Target::Window, &Press},
    {L"pressdeleting", 3, 3, Target::Window, &PressDeleting},
    {L"clickat", 3, 3, Target::Window, &ClickAt},
    {L"key", 2, 2, Target::Window, &SendKeys},
    {L"focus", 2, 2, Target::Window, &Focus},
    {L"settext", 3, 3, Target::Window, &SetText},
    {L"filedialog", 1, 1, Target::Window, &FileDialog},
    {L"tree", 1, kAnyNumber, Target::Window, &ShowTreeItem},
    {L"rows", 1, 2, Target::Window, &ListRows},
    {L"clipboard", 0, 0, Target::None, &Clipboard},
    {L"row", 3, 3, Target::Window, &SetListRow},
    {L"resize", 3, 3, Target::Window, &Resize},
    {L"close", 1, 1, Target::Window, &Close},
};

int Usage() {
  std::string names;
  for (const Command& command : kCommands) {
    if (!names.empty()) names += '|';
    names += Utf8(command.name);
  }
  Print(Object()
            .Add("error",
                 "usage: probe [--class NAME] [--msgbox|--no-msgbox] [--timeout MS] "
                 "[--post] " +
                     names + " ...")
            .Text());
  return 2;
}

int Run(const std::vector<std::wstring>& args) {
  Request request;
  Selector& selector = request.selector;
  std::vector<std::wstring> positional;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::wstring& option = args[i];
    const bool hasValue = i + 1 < args.size();
    if (!option.starts_with(L"--")) positional.push_back(option);
    else if (option == L"--class" && hasValue) selector.windowClass = args[++i];
    else if (option == L"--timeout" && hasValue)
      selector.timeoutMs = std::wcstoul(args[++i].c_str(), nullptr, 10);
    else if (option == L"--msgbox") selector.messageBox = true;
    else if (option == L"--no-msgbox") selector.messageBox = false;
    else if (option == L"--post") request.post = true;
    else return Usage();
  }
  if (positional.empty()) return Usage();
  request.args.assign(positional.begin() + 1, positional.end());
  for (const Command& command : kCommands) {
    if (command.name != positional.front()) continue;
    const std::size_t given = request.args.size();
    if (given < command.fewestArgs || given > command.mostArgs) return Usage();
    if (command.target != Target::None) selector.title = request.args.front();
    if (command.target == Target::Window) {
      std::string error;
      request.window = FindWindowFor(selector, error);
      if (!request.window) return Fail(error);
    }
    return command.run(request);
  }
  return Usage();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // Coordinates in real pixels whatever the display scale, and the same for every window.
  SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  return Run(std::vector<std::wstring>(argv + 1, argv + argc));
}
