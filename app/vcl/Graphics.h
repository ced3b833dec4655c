// Fonts, as the form description gives them (Font.Name, Font.Height, ...).
#pragma once

#include <windows.h>

#include "app/vcl/System.h"
#include "win/scoped_win.h"

namespace vcl {

class TFont {
 public:
  UnicodeString Name = L"Segoe UI";
  long Height = -12;  // negative: the character height in pixels
  BYTE Charset = DEFAULT_CHARSET;
  bool Bold = false, Italic = false, Underline = false, StrikeOut = false;

  // Made on first use, at the pixel height given: the window is never rescaled.
  HFONT Handle();
  // Reads Font.Name, Font.Height, Font.Charset, Font.Color (the controls' own text colour, the
  // only one supported), Font.Style; false for other names.
  bool SetProperty(const UnicodeString& name, const struct PropertyValue& value);

 private:
  tekora::win::GdiObject<HFONT> handle_;
};

}  // namespace vcl
