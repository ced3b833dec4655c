// Fonts, as the form description gives them (Font.Name, Font.Height, ...).
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <memory>
#include <type_traits>

#include "app/vcl/System.h"

namespace vcl {

struct GdiObjectDeleter {
  void operator()(HGDIOBJ object) const noexcept { ::DeleteObject(object); }
};
using FontHandle = std::unique_ptr<std::remove_pointer_t<HFONT>, GdiObjectDeleter>;

class TFont {
 public:
  UnicodeString Name = L"Segoe UI";
  long Height = -12;  // negative: the character height in pixels
  BYTE Charset = DEFAULT_CHARSET;
  COLORREF Color = 0;
  bool Bold = false, Italic = false, Underline = false, StrikeOut = false;

  // Made on first use, at the pixel height given: the window is never rescaled.
  HFONT Handle();
  // Reads Font.Name, Font.Height, Font.Charset, Font.Color, Font.Style; false for other names.
  bool SetProperty(const UnicodeString& name, const struct PropertyValue& value);

 private:
  FontHandle handle_;
};

}  // namespace vcl
