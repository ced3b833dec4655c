// Sizes from the controls' texts in the window's font at the window's DPI, and a small box
// layout in the manner of an HBox and a VBox: nothing clipped at any scale or in either language,
// and no place worked out by hand.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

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

// The width `control`'s text, or `text`, takes in `font`, in device pixels.
int TextWidth(HWND control, HFONT font);
int TextWidth(HWND control, HFONT font, const std::wstring& text);

// The width the widest of a combo box's items takes in `font`, in device pixels.
int ItemsWidth(HWND combo, HFONT font);

// The height of one line of `font`, in device pixels.
int LineHeight(HWND window, HFONT font);

// Controls and boxes side by side (a row) or one above the other (a column), `gap` apart. Each
// takes a fixed length along the box and, with a stretch, a share of what the fixed ones leave
// (by their stretches); across the box each takes the box's whole breadth. What no item takes is
// left over at the end; an item without a control only takes its room.
class Box {
 public:
  static Box Row(int gap) { return Box(true, gap); }
  static Box Column(int gap) { return Box(false, gap); }

  Box& Add(HWND control, int length, int stretch = 0);
  // A drop-down list, placed as its box shows, its list `listHeight` below.
  Box& AddDropDown(HWND combo, int length, int listHeight);
  Box& Add(Box box, int length, int stretch = 0);

  // What the fixed lengths and the gaps take along the box.
  int Length() const;
  // Places everything inside `area`.
  void Place(const RECT& area) const;

 private:
  struct Item {
    HWND control = nullptr;
    std::vector<Box> box;  // or one box
    int length = 0;
    int stretch = 0;
    int below = 0;  // a drop-down's list
  };
  Box(bool row, int gap) : row_(row), gap_(gap) {}

  bool row_;
  int gap_;
  std::vector<Item> items_;
};

}  // namespace tekora::projects
