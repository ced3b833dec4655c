#include "projects/layout.h"

#include <algorithm>
#include <string>
#include <vector>

namespace tekora::projects {
namespace {

// Windows 10's per-monitor calls, looked up so that the program still starts where they are
// missing (Windows 7 and 8).
template <typename Function>
Function User32Function(const char* name) {
  return reinterpret_cast<Function>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"user32.dll"), name)));
}

int WidthIn(HWND control, HFONT font, const std::wstring& text) {
  HDC dc = ::GetDC(control);
  const HGDIOBJ old = ::SelectObject(dc, font);
  RECT box{};
  ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box, DT_CALCRECT | DT_SINGLELINE);
  ::SelectObject(dc, old);
  ::ReleaseDC(control, dc);
  return box.right - box.left;
}

int SystemDpi() {
  HDC screen = ::GetDC(nullptr);
  const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : USER_DEFAULT_SCREEN_DPI;
}

}  // namespace

int DpiOf(HWND window) {
  using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
  static const auto getDpiForWindow = User32Function<GetDpiForWindowFunction>("GetDpiForWindow");
  const int dpi = getDpiForWindow != nullptr && window != nullptr
                      ? static_cast<int>(getDpiForWindow(window))
                      : 0;
  // Wine answers 96 whatever the scale; the system's DPI is then the better answer.
  return std::max(dpi, SystemDpi());
}

NONCLIENTMETRICSW MetricsAt(int dpi) {
  using ForDpiFunction = BOOL(WINAPI*)(UINT, UINT, PVOID, UINT, UINT);
  static const auto forDpi = User32Function<ForDpiFunction>("SystemParametersInfoForDpi");
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (forDpi != nullptr &&
      forDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, static_cast<UINT>(dpi))) {
    return metrics;
  }
  ::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  metrics.lfMessageFont.lfHeight = ::MulDiv(metrics.lfMessageFont.lfHeight, dpi, SystemDpi());
  return metrics;
}

int TextWidth(HWND control, HFONT font) {
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      ::GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
  return WidthIn(control, font, text);
}

int ItemsWidth(HWND combo, HFONT font) {
  int widest = 0;
  const auto count = ::SendMessageW(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT item = 0; item < count; ++item) {
    const auto length = ::SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(item), 0);
    if (length < 0) continue;
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::SendMessageW(
        combo, CB_GETLBTEXT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(text.data()))));
    widest = std::max(widest, WidthIn(combo, font, text));
  }
  return widest;
}

int LineHeight(HWND window, HFONT font) {
  HDC dc = ::GetDC(window);
  const HGDIOBJ old = ::SelectObject(dc, font);
  TEXTMETRICW metrics{};
  ::GetTextMetricsW(dc, &metrics);
  ::SelectObject(dc, old);
  ::ReleaseDC(window, dc);
  return metrics.tmHeight;
}

int RowWidth(std::span<const Cell> cells, int gap) {
  int width = 0;
  for (const Cell& cell : cells) width += cell.width;
  return width + gap * (static_cast<int>(cells.size()) - 1);
}

void PlaceRow(std::span<const Cell> cells, int left, int top, int right, int height, int gap) {
  int fixed = 0;
  int stretching = 0;
  for (const Cell& cell : cells) {
    fixed += cell.width;
    if (cell.width == 0) ++stretching;
  }
  const int spare = right - left - fixed - gap * (static_cast<int>(cells.size()) - 1);
  const int share = stretching > 0 ? std::max(0, spare / stretching) : 0;
  int x = left;
  for (const Cell& cell : cells) {
    const int width = cell.width > 0 ? cell.width : share;
    ::MoveWindow(cell.control, x, top, width, height, TRUE);
    x += width + gap;
  }
}

}  // namespace tekora::projects
