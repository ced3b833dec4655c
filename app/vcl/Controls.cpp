/*
 * Turns the properties of a form description into native child windows. ApplyProperty hands each
 * property to the most derived SetProperty, which takes the names it knows and passes the rest to
 * its base; a name that is neither taken nor design-only raises EReadError. CreateHandle has to
 * come after the properties, because it reads the stored position, text, font and flags once to
 * build the window. From then on SetText writes through to the window, and a click comes back
 * through Click to the handler kept in OnClick.
 */
#include "app/vcl/Controls.h"

#include <commctrl.h>

#include <algorithm>
#include <climits>
#include <iterator>
#include <string_view>

namespace vcl {
namespace {

// What the designer writes that changes nothing in the running window, in one place: its memory
// of places before alignment and of margins; its font metrics and scale (nothing is rescaled);
// the size it computed for an auto-sized control (saved as Width and Height); the hand cursor,
// which the link control shows over its link by itself; and the place of a component without a
// window on the designer's form (a control's Left and Top are read by TControl first).
bool IsDesignOnly(const UnicodeString& name) {
  static constexpr std::wstring_view kNames[] = {
      L"ExplicitLeft",  L"ExplicitTop", L"ExplicitWidth", L"ExplicitHeight", L"TextHeight",
      L"PixelsPerInch", L"AutoSize",    L"Cursor",        L"Left",           L"Top"};
  // Margins are matched by prefix, so "Margins.Left" passes whatever follows the dot; the other
  // names must match in full.
  return name.starts_with(L"Margins.") ||
         std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

}  // namespace

void TComponent::ApplyProperty(const Property& property, HandlerLookup& handlers) {
  if (SetProperty(property.name, property.value, handlers) || IsDesignOnly(property.name)) return;
  throw EReadError(L"Property " + Name + L"." + property.name + L" does not exist");
}

// The end of the chain of overrides: returning false here lets ApplyProperty decide between
// ignoring the name and throwing.
bool TComponent::SetProperty(const UnicodeString&, const PropertyValue&, HandlerLookup&) {
  return false;
}

bool TControl::SetProperty(const UnicodeString& name, const PropertyValue& value,
                           HandlerLookup& handlers) {
  if (name == L"Left") Left = value.AsInteger(name);
  else if (name == L"Top") Top = value.AsInteger(name);
  else if (name == L"Width") Width = value.AsInteger(name);
  else if (name == L"Height") Height = value.AsInteger(name);
  else if (name == L"Caption" || name == L"Text") text_ = value.AsString(name);
  else if (name == L"Enabled") Enabled = value.AsBoolean(name);
  else if (name == L"TabStop") TabStop = value.AsBoolean(name);
  else if (name == L"TabOrder") TabOrder = value.AsInteger(name);
  else if (name == L"ParentFont") ParentFont = value.AsBoolean(name);
  else if (name == L"OnClick") OnClick = handlers.Handler(value.AsIdentifier(name));
  else if (name == L"Align") {
    const UnicodeString& align = value.AsIdentifier(name);
    // alNone is accepted without a change because it is the initial value; other alignments are
    // refused when the description is read.
    if (align == L"alBottom") Align = TAlign::alBottom;
    else if (align != L"alNone") throw EReadError(L"Unsupported " + Name + L".Align " + align);
  } else if (name.starts_with(L"Font.")) {
    // Naming a font property switches the control to its own font. ParentFont and the Font
    // properties write the same flag, so whichever is applied last decides.
    ParentFont = false;
    return Font.SetProperty(name, value);
  } else {
    return false;
  }
  return true;
}

void TControl::CreateHandle(HWND parent, TFont& parentFont) {
  const DWORD style =
      WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | (Enabled ? 0 : WS_DISABLED) | Style();
  // The null menu argument gives the child the control id 0, so a WM_COMMAND can be matched to its
  // control only by the window handle in lParam.
  handle_ = ::CreateWindowExW(ExStyle(), WindowClass(), text_.c_str(), style, Left, Top, Width,
                              Height, parent, nullptr, ::GetModuleHandleW(nullptr), nullptr);
  if (handle_ == nullptr) {
    throw Exception(L"Cannot create the window of " + Name + L" (error " +
                    std::to_wstring(::GetLastError()) + L")");
  }
  ::SendMessageW(handle_, WM_SETFONT,
                 reinterpret_cast<WPARAM>((ParentFont ? parentFont : Font).Handle()), FALSE);
  // Last, because an override may depend on the font just set: TLinkLabel measures its caption
  // here.
  Created();
}

void TControl::SetText(const UnicodeString& text) {
  text_ = text;
  // Before the window exists only text_ changes, and CreateHandle later uses it as the window's
  // first text.
  if (handle_ != nullptr) ::SetWindowTextW(handle_, text.c_str());
}

void TControl::Click() {
  // Calling an empty std::function would throw, so a control without a handler ignores the click.
  if (OnClick) OnClick(this);
}

bool TLabel::SetProperty(const UnicodeString& name, const PropertyValue& value,
                         HandlerLookup& handlers) {
  if (name == L"Alignment") {
    const UnicodeString& alignment = value.AsIdentifier(name);
    if (alignment == L"taCenter") Alignment = TAlignment::taCenter;
    else if (alignment == L"taRightJustify") Alignment = TAlignment::taRightJustify;
    else if (alignment == L"taLeftJustify") Alignment = TAlignment::taLeftJustify;
    else throw EReadError(L"Unsupported " + Name + L".Alignment " + alignment);
  } else if (name == L"Layout") {
    CenterVertically = value.AsIdentifier(name) == L"tlCenter";
  } else if (name == L"WordWrap") {
    WordWrap = value.AsBoolean(name);
  } else {
    return TControl::SetProperty(name, value, handlers);
  }
  return true;
}

DWORD TLabel::Style() const {
  // Without SS_NOPREFIX a static would take "&" in the caption as an underline mark instead of
  // showing it.
  DWORD style = SS_NOPREFIX;
  // WordWrap matters only for left-justified text; the centred and right-justified static styles
  // wrap by themselves.
  switch (Alignment) {
    case TAlignment::taCenter: style |= SS_CENTER; break;
    case TAlignment::taRightJustify: style |= SS_RIGHT; break;
    case TAlignment::taLeftJustify: style |= WordWrap ? SS_LEFT : SS_LEFTNOWORDWRAP; break;
  }
  // A static centres its text vertically only as a single line.
  if (CenterVertically) style |= SS_CENTERIMAGE;
  return style;
}

void TMemo::AppendLine(const UnicodeString& line) {
  const UnicodeString added = line + L"\r\n";
  // Equal start and end make an empty selection at the end, so the replacement inserts and
  // overwrites nothing: with 4 characters present, the selection is 4 to 4. This also drops a
  // selection the user had made.
  const int length = ::GetWindowTextLengthW(Handle());
  ::SendMessageW(Handle(), EM_SETSEL, static_cast<WPARAM>(length), static_cast<LPARAM>(length));
  ::SendMessageW(Handle(), EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(added.c_str()));
}

bool TMemo::SetProperty(const UnicodeString& name, const PropertyValue& value,
                        HandlerLookup& handlers) {
  if (name == L"ScrollBars") {
    const UnicodeString& bars = value.AsIdentifier(name);
    if (bars != L"ssVertical" && bars != L"ssNone")
      throw EReadError(L"Unsupported " + Name + L".ScrollBars " + bars);
    VerticalScrollBar = bars == L"ssVertical";
  } else if (name == L"WordWrap") {
    WordWrap = value.AsBoolean(name);
  } else {
    return TControl::SetProperty(name, value, handlers);
  }
  return true;
}

DWORD TMemo::Style() const {
  // Without word wrap the box scrolls sideways and gets a horizontal bar, so the ends of long
  // lines stay within reach.
  return ES_MULTILINE | ES_AUTOVSCROLL | ES_NOHIDESEL |
         (WordWrap ? 0 : ES_AUTOHSCROLL | WS_HSCROLL) | (VerticalScrollBar ? WS_VSCROLL : 0) |
         (TabStop ? WS_TABSTOP : 0);
}

const wchar_t* TStatusBar::WindowClass() const { return STATUSCLASSNAMEW; }

// Placed where the form description says; a fixed window has no size grip.
DWORD TStatusBar::Style() const { return CCS_NORESIZE | CCS_NOPARENTALIGN; }

const wchar_t* TLinkLabel::WindowClass() const { return WC_LINK; }

// The subclass keeps the raw address of this object, so the label must stay at that address for as
// long as its window receives messages.
void TLinkLabel::Created() {
  ::SetWindowSubclass(Handle(), &TLinkLabel::SubclassProc, 0, reinterpret_cast<DWORD_PTR>(this));
  // The label takes the size of its caption, whatever the design size.
  constexpr UINT kGetIdealSize =
      WM_USER + 0x301;  // LM_GETIDEALSIZE, absent from MinGW's commctrl.h
  SIZE ideal{};
  ::SendMessageW(Handle(), kGetIdealSize, static_cast<WPARAM>(SHRT_MAX),
                 reinterpret_cast<LPARAM>(&ideal));
  // An unanswered request leaves both sizes at zero, and the label then keeps its design size.
  if (ideal.cx > 0 && ideal.cy > 0) {
    Width = ideal.cx;
    Height = ideal.cy;
    ::SetWindowPos(Handle(), nullptr, 0, 0, Width, Height,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

LRESULT CALLBACK TLinkLabel::SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                          UINT_PTR, DWORD_PTR self) {
  auto* label = reinterpret_cast<TLinkLabel*>(self);
  switch (message) {
    case WM_LBUTTONDOWN: label->pressed_ = true; break;
    case WM_LBUTTONUP: {
      // The casts through short keep the sign: a low word of 0xFFFF becomes -1, a point left of
      // the label, and not 65535.
      const POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      RECT area{};
      ::GetClientRect(window, &area);
      // A press that began elsewhere does not count. PtInRect leaves out the right and bottom
      // edges, so in a label 80 wide x = 79 is inside and x = 80 is not.
      const bool inside = label->pressed_ && ::PtInRect(&area, at);
      label->pressed_ = false;
      if (inside) {
        // Tell the form, which runs the handler inside its error guard.
        ::PostMessageW(::GetParent(window), WM_COMMAND, MAKEWPARAM(0, BN_CLICKED),
                       reinterpret_cast<LPARAM>(window));
      }
      break;
    }
    // The subclass has to be taken off before the window is gone; this is the last message the
    // window gets.
    case WM_NCDESTROY: ::RemoveWindowSubclass(window, &TLinkLabel::SubclassProc, 0); break;
  }
  // Clicks too are passed on, so the link control keeps its own behaviour.
  return ::DefSubclassProc(window, message, wParam, lParam);
}

}  // namespace vcl
