// A small layout helper: rows of controls placed left to right, sized from their texts in the
// window's font at the window's DPI, so that nothing is clipped at any scale or in either language.
#pragma once

#include <windows.h>

#include <span>
#include <string>

namespace tekora::projects {

// Device pixels for a length in pixels at 96 DPI.
struct Scale {
  int dpi = USER_DEFAULT_SCREEN_DPI;
  int operator()(int pixels) const { return MulDiv(pixels, dpi, USER_DEFAULT_SCREEN_DPI); }
};

// The DPI of the monitor the window is on (the system's where Windows cannot tell per window).
int DpiOf(HWND window);

// The message font of the system at `dpi`.
NONCLIENTMETRICSW MetricsAt(int dpi);

// The width `control`'s text takes in `font`, in device pixels.
int TextWidth(HWND control, HFONT font);

// The width the widest of a combo box's items takes in `font`, in device pixels.
int ItemsWidth(HWND combo, HFONT font);

// The height of one line of `font`, in device pixels.
int LineHeight(HWND window, HFONT font);

struct Cell {
  HWND control = nullptr;
  int width = 0;  // 0: takes a share of what the fixed cells leave
};

// The width of `cells` placed `gap` apart (those that take a share counting nothing).
int RowWidth(std::span<const Cell> cells, int gap);

// Places `cells` left to right from `left` to `right` at `top`, `height` high and `gap` apart.
void PlaceRow(std::span<const Cell> cells, int left, int top, int right, int height, int gap);

}  // namespace tekora::projects
