/*
 * Holds a font's settings and makes the GDI font from them when it is first asked for. The TFont
 * owns that font, and SetProperty drops it so that the next Handle call builds one from the new
 * settings. A handle obtained earlier must therefore not be used after SetProperty. Writing the
 * public fields directly does not drop a font already made.
 */
#include "app/vcl/Graphics.h"

#include "app/vcl/FormDescription.h"

namespace vcl {

HFONT TFont::Handle() {
  if (!handle_) {
    handle_.reset(::CreateFontW(Height, 0, 0, 0, Bold ? FW_BOLD : FW_NORMAL, Italic, Underline,
                                StrikeOut, Charset, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, Name.c_str()));
  }
  return handle_.get();
}

bool TFont::SetProperty(const UnicodeString& name, const PropertyValue& value) {
  handle_.reset();
  if (name == L"Font.Name") {
    Name = value.AsString(name);
  } else if (name == L"Font.Height") {
    Height = value.AsInteger(name);
  } else if (name == L"Font.Charset") {
    if (value.AsIdentifier(name) != L"DEFAULT_CHARSET") throw EReadError(L"Unsupported " + name);
    Charset = DEFAULT_CHARSET;
  } else if (name == L"Font.Color") {
    const UnicodeString& color = value.AsIdentifier(name);
    if (color != L"clWindowText") throw EReadError(L"Unsupported " + name + L": " + color);
  } else if (name == L"Font.Style") {
    // Styles are only switched on, so a second Font.Style adds to the first.
    for (const UnicodeString& style : value.AsSet(name)) {
      if (style == L"fsBold") Bold = true;
      else if (style == L"fsItalic") Italic = true;
      else if (style == L"fsUnderline") Underline = true;
      else if (style == L"fsStrikeOut") StrikeOut = true;
      else throw EReadError(L"Unsupported font style " + style);
    }
  } else {
    return false;
  }
  return true;
}

}  // namespace vcl
