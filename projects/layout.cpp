/*
 * Measures texts and fonts in device pixels and turns nested rows and columns of controls into
 * window positions. The measuring functions select the font into the control's device context,
 * since a fresh one carries the stock font. A Box is filled by chained Add calls, which only
 * record items; Place then walks them, shares out what Length leaves and goes into inner boxes
 * with the area each was given.
 */
#include "projects/layout.h"

#include <algorithm>
#include <string>
#include <utility>

#include "win/scoped_win.h"

namespace tekora::projects {
namespace {

// Windows 10's per-monitor calls, looked up so that the program still starts where they are
// missing (Windows 7 and 8).
template <typename Function>
Function User32Function(const char* name) {
  // Null when this Windows lacks the call, so callers test the result before using it. The module
  // handle takes no reference, as user32.dll stays loaded with the program.
  return reinterpret_cast<Function>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"user32.dll"), name)));
}

int SystemDpi() {
  const win::ScopedDC screen(nullptr);
  const int dpi = ::GetDeviceCaps(screen.Get(), LOGPIXELSY);
  // The fallback also keeps the divisor in MetricsAt from being zero.
  return dpi > 0 ? dpi : USER_DEFAULT_SCREEN_DPI;
}

}  // namespace

int DpiOf(HWND window) {
  using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
  static const auto getDpiForWindow = User32Function<GetDpiForWindowFunction>("GetDpiForWindow");
  // Zero stands for "unknown" and loses to the system's DPI in the maximum below.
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
  // The size has to be filled in first: Windows refuses the structure without it.
  metrics.cbSize = sizeof metrics;
  if (forDpi != nullptr &&
      forDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, static_cast<UINT>(dpi))) {
    return metrics;
  }
  ::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  // The older call answers for the system's DPI, so the height is rescaled: -12 at 96 becomes -18
  // at 144. Only the message font is adjusted; the other metrics stay as they came.
  metrics.lfMessageFont.lfHeight = ::MulDiv(metrics.lfMessageFont.lfHeight, dpi, SystemDpi());
  return metrics;
}

int TextWidth(HWND control, HFONT font, const std::wstring& text) {
  const win::ScopedDC dc(control);
  // Declared after the device context, so it is destroyed before it.
  const win::SelectedObject selected(dc.Get(), font);
  // DT_CALCRECT draws nothing and only stretches this box from its zero corner; an ampersand
  // marking an access key takes no width.
  RECT box{};
  ::DrawTextW(dc.Get(), text.c_str(), static_cast<int>(text.size()), &box,
              DT_CALCRECT | DT_SINGLELINE);
  return box.right - box.left;
}

int TextWidth(HWND control, HFONT font) {
  // One more character than the text, for the terminator that GetWindowTextW writes and counts in
  // its limit; the resize then cuts the string to what was really copied.
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      ::GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
  return TextWidth(control, font, text);
}

int ItemsWidth(HWND combo, HFONT font) {
  int widest = 0;
  const auto count = ::SendMessageW(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT item = 0; item < count; ++item) {
    const auto length = ::SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(item), 0);
    // CB_ERR is negative; such an item is passed over.
    if (length < 0) continue;
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::SendMessageW(
        combo, CB_GETLBTEXT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(text.data()))));
    widest = std::max(widest, TextWidth(combo, font, text));
  }
  return widest;
}

int LineHeight(HWND window, HFONT font) {
  const win::ScopedDC dc(window);
  const win::SelectedObject selected(dc.Get(), font);
  TEXTMETRICW metrics{};
  ::GetTextMetricsW(dc.Get(), &metrics);
  return metrics.tmHeight;
}

Box& Box::Add(HWND control, int length, int stretch) {
  items_.push_back({control, {}, length, stretch, 0});
  return *this;
}

Box& Box::AddDropDown(HWND combo, int length, int listHeight) {
  items_.push_back({combo, {}, length, 0, listHeight});
  return *this;
}

Box& Box::Add(Box box, int length, int stretch) {
  Item item{nullptr, {}, length, stretch, 0};
  item.box.push_back(std::move(box));
  items_.push_back(std::move(item));
  return *this;
}

int Box::Length() const {
  int length = 0;
  for (const Item& item : items_) length += item.length;
  // Gaps lie only between items: lengths 100, 0 and 80 with a gap of 7 take 194, and an empty box
  // takes 0 rather than a negative gap.
  return length + gap_ * std::max(0, static_cast<int>(items_.size()) - 1);
}

void Box::Place(const RECT& area) const {
  const int along = row_ ? area.right - area.left : area.bottom - area.top;
  const int breadth = row_ ? area.bottom - area.top : area.right - area.left;
  int stretches = 0;
  for (const Item& item : items_) stretches += item.stretch;
  // When the area is too small nothing is shared out: the items keep their fixed lengths and run
  // past its end.
  int spare = std::max(0, along - Length());
  int at = row_ ? area.left : area.top;
  for (const Item& item : items_) {
    int share = 0;
    if (item.stretch > 0) {
      // Each share comes from what is still left, so rounding loses no pixel: 100 over three
      // stretches of 1 gives 33, 33 and 34. The divisor still includes this item's own stretch and
      // so is not zero.
      share = spare * item.stretch / stretches;
      spare -= share;
      stretches -= item.stretch;
    }
    const int length = item.length + share;
    const RECT place = row_ ? RECT{at, area.top, at + length, area.bottom}
                            : RECT{area.left, at, area.right, at + length};
    // An inner box goes before a control. A drop-down's height includes the room for its open
    // list, which may overlap the items under it.
    if (!item.box.empty()) {
      item.box.front().Place(place);
    } else if (item.control != nullptr) {
      ::MoveWindow(item.control, place.left, place.top, place.right - place.left,
                   (row_ ? breadth : length) + item.below, TRUE);
    }
    at += length + gap_;
  }
}

}  // namespace tekora::projects
