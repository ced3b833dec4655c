// probe_hook.dll: a WH_CALLWNDPROC hook that probe.exe puts on the thread of a window it
// inspects. Windows loads the DLL into that process; on the probe's query message it writes the
// font of the window and of each of its descendants, and the system icon each icon control shows,
// into the probe's file mapping. Armed by another message, it deletes a file as a window is
// destroyed.
#include "probe_hook.h"
#include "win/scoped_win.h"

#include <cwchar>
#include <string>

namespace {

using tekora_gui::Answer;
using tekora_gui::Icon;
using tekora_gui::Record;

Icon IconOf(HWND hwnd) {
  wchar_t cls[64] = {};
  GetClassNameW(hwnd, cls, 64);
  if (CompareStringOrdinal(cls, -1, L"Static", -1, TRUE) != CSTR_EQUAL ||
      (GetWindowLongW(hwnd, GWL_STYLE) & SS_TYPEMASK) != SS_ICON)
    return Icon::kNone;
  const auto shown = reinterpret_cast<HICON>(SendMessageW(hwnd, STM_GETICON, 0, 0));
  if (!shown) return Icon::kEmpty;
  // The system icons are shared: loading one again gives the handle a message box was given.
  const std::pair<LPCWSTR, Icon> kSystem[] = {{IDI_ERROR, Icon::kError},
                                              {IDI_WARNING, Icon::kWarning},
                                              {IDI_INFORMATION, Icon::kInformation},
                                              {IDI_QUESTION, Icon::kQuestion},
                                              {IDI_APPLICATION, Icon::kApplication}};
  for (const auto& [name, icon] : kSystem)
    if (LoadIconW(nullptr, name) == shown) return icon;
  return Icon::kOther;
}

// The window's device context, given back at the end of the scope.
class WindowDC {
 public:
  explicit WindowDC(HWND hwnd) : hwnd_(hwnd), dc_(GetDC(hwnd)) {}
  ~WindowDC() {
    if (dc_) ReleaseDC(hwnd_, dc_);
  }
  WindowDC(const WindowDC&) = delete;
  WindowDC& operator=(const WindowDC&) = delete;
  HDC Get() const { return dc_; }

 private:
  HWND hwnd_;
  HDC dc_;
};

// The height a static text control's text needs, wrapped at the control's width in its font as
// the control draws it: more than the control's height means words the user never sees. 0 for
// any other control.
std::int32_t TextHeight(HWND hwnd, HFONT font) {
  wchar_t cls[64] = {};
  GetClassNameW(hwnd, cls, 64);
  const LONG style = GetWindowLongW(hwnd, GWL_STYLE);
  const LONG type = style & SS_TYPEMASK;
  if (CompareStringOrdinal(cls, -1, L"Static", -1, TRUE) != CSTR_EQUAL ||
      (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT))
    return 0;
  const int length = GetWindowTextLengthW(hwnd);
  if (length == 0) return 0;
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int copied = GetWindowTextW(hwnd, text.data(), length + 1);
  RECT rect = {};
  GetClientRect(hwnd, &rect);
  rect.bottom = 0;
  const WindowDC dc(hwnd);
  if (!dc.Get()) return 0;
  const HGDIOBJ before = font ? SelectObject(dc.Get(), font) : nullptr;
  const UINT format =
      DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | ((style & SS_NOPREFIX) ? DT_NOPREFIX : 0);
  DrawTextW(dc.Get(), text.c_str(), copied, &rect, format);
  if (before) SelectObject(dc.Get(), before);
  return rect.bottom - rect.top;
}

void Describe(HWND hwnd, Answer& answer) {
  if (answer.count == tekora_gui::kMaxRecords) return;
  Record& record = answer.records[answer.count++];
  record = {};
  record.hwnd = reinterpret_cast<std::uintptr_t>(hwnd);
  const auto font = reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0));
  if (font) {
    LOGFONTW logFont = {};
    if (GetObjectW(font, sizeof logFont, &logFont)) {
      record.hasFont = 1;
      record.height = logFont.lfHeight;
      record.weight = logFont.lfWeight;
      record.italic = logFont.lfItalic;
      std::wmemcpy(record.face, logFont.lfFaceName, LF_FACESIZE);
      record.face[LF_FACESIZE - 1] = 0;
    }
  }
  record.icon = static_cast<std::int32_t>(IconOf(hwnd));
  record.textHeight = TextHeight(hwnd, font);
  for (HWND child = GetWindow(hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    Describe(child, answer);
}

void WriteAnswer(HWND hwnd, DWORD asker) {
  const std::wstring name = tekora_gui::kMappingPrefix + std::to_wstring(asker);
  const tekora::win::UniqueHandle mapping(OpenFileMappingW(FILE_MAP_WRITE, FALSE, name.c_str()));
  if (!mapping) return;
  if (auto* answer = static_cast<Answer*>(
          MapViewOfFile(mapping.Get(), FILE_MAP_WRITE, 0, 0, sizeof(Answer)))) {
    answer->count = 0;
    Describe(hwnd, *answer);
    MemoryBarrier();
    answer->done = 1;
    UnmapViewOfFile(answer);
  }
}

// The armed deletion: the window whose end deletes the file, and the request's view.
HWND deleteWindow = nullptr;
tekora_gui::DeleteRequest* deleteRequest = nullptr;

void ArmDeletion(HWND hwnd, DWORD asker) {
  const std::wstring name = tekora_gui::kDeletePrefix + std::to_wstring(asker);
  // The view keeps the mapping alive once the handle is closed.
  auto* request = [&name] {
    const tekora::win::UniqueHandle mapping(OpenFileMappingW(FILE_MAP_WRITE, FALSE, name.c_str()));
    return mapping ? static_cast<tekora_gui::DeleteRequest*>(MapViewOfFile(
                         mapping.Get(), FILE_MAP_WRITE, 0, 0, sizeof(tekora_gui::DeleteRequest)))
                   : nullptr;
  }();
  if (!request) return;
  if (deleteRequest) UnmapViewOfFile(deleteRequest);
  deleteRequest = request;
  deleteWindow = hwnd;
  MemoryBarrier();
  request->armed = 1;
}

void DeleteNow() {
  deleteRequest->path[sizeof deleteRequest->path / sizeof(wchar_t) - 1] = 0;
  const bool deleted = DeleteFileW(deleteRequest->path) != FALSE;
  deleteRequest->error = deleted ? 0 : GetLastError();
  MemoryBarrier();
  deleteRequest->deleted = deleted ? 1 : 2;
  UnmapViewOfFile(deleteRequest);
  deleteRequest = nullptr;
  deleteWindow = nullptr;
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK
    TekoraGuiProbeHook(int code, WPARAM wParam, LPARAM lParam) {
  static const UINT query = RegisterWindowMessageW(tekora_gui::kQueryMessage);
  static const UINT deleteOnDestroy = RegisterWindowMessageW(tekora_gui::kDeleteOnDestroyMessage);
  if (code == HC_ACTION) {
    const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (call->message == query) WriteAnswer(call->hwnd, static_cast<DWORD>(call->wParam));
    else if (call->message == deleteOnDestroy)
      ArmDeletion(call->hwnd, static_cast<DWORD>(call->wParam));
    else if (call->message == WM_DESTROY && deleteRequest && call->hwnd == deleteWindow)
      DeleteNow();
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}
