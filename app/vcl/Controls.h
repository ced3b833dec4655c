// Components and the native controls they wrap: one HWND per control, created from the form
// description with the position, size, text and font it gives, never moved or rescaled after.
#pragma once

#include <windows.h>

#include <functional>

#include "app/vcl/FormDescription.h"
#include "app/vcl/Graphics.h"
#include "app/vcl/System.h"

namespace vcl {

using TNotifyEvent = std::function<void(TObject* sender)>;

// How a form description names the handlers of events: the form's own methods, by name.
class HandlerLookup {
 public:
  virtual TNotifyEvent Handler(const UnicodeString& name) = 0;

 protected:
  ~HandlerLookup() = default;
};

class TComponent : public TObject {
 public:
  UnicodeString Name;

  // Applies one property of the form description; throws EReadError for a property it lacks.
  void ApplyProperty(const Property& property, HandlerLookup& handlers);

 protected:
  // False when the component has no property of that name.
  virtual bool SetProperty(const UnicodeString& name, const PropertyValue& value,
                           HandlerLookup& handlers);
};

enum class TAlign { alNone, alBottom };

class TControl : public TComponent {
 public:
  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool Enabled = true;
  bool TabStop = false;
  int TabOrder = -1;  // -1: not in the tab order
  bool ParentFont = true;
  TAlign Align = TAlign::alNone;
  TFont Font;
  TNotifyEvent OnClick;

  HWND Handle() const noexcept { return handle_; }
  // Makes the control's window inside `parent`, with the parent's font unless it has its own.
  void CreateHandle(HWND parent, TFont& parentFont);
  void SetText(const UnicodeString& text);

  // Called by the form for the notifications the control's window sends it.
  virtual void Click();

 protected:
  bool SetProperty(const UnicodeString& name, const PropertyValue& value,
                   HandlerLookup& handlers) override;
  virtual const wchar_t* WindowClass() const = 0;
  virtual DWORD Style() const { return 0; }
  virtual DWORD ExStyle() const { return 0; }
  // After the window exists: subclassing and the like.
  virtual void Created() {}

  UnicodeString text_;  // Caption or Text, whichever the control has

 private:
  HWND handle_ = nullptr;
};

class TLabel : public TControl {
 public:
  enum class TAlignment { taLeftJustify, taCenter, taRightJustify };
  TAlignment Alignment = TAlignment::taLeftJustify;
  bool CenterVertically = false;  // Layout = tlCenter
  bool WordWrap = false;

 protected:
  bool SetProperty(const UnicodeString& name, const PropertyValue& value,
                   HandlerLookup& handlers) override;
  const wchar_t* WindowClass() const override { return L"Static"; }
  DWORD Style() const override;
};

class TEdit : public TControl {
 public:
  TEdit() { TabStop = true; }

 protected:
  const wchar_t* WindowClass() const override { return L"Edit"; }
  DWORD Style() const override { return ES_AUTOHSCROLL | (TabStop ? WS_TABSTOP : 0); }
  DWORD ExStyle() const override { return WS_EX_CLIENTEDGE; }
};

class TButton : public TControl {
 public:
  TButton() { TabStop = true; }

 protected:
  const wchar_t* WindowClass() const override { return L"Button"; }
  DWORD Style() const override { return BS_PUSHBUTTON | (TabStop ? WS_TABSTOP : 0); }
};

// A multi-line box. Lines are only ever added at the end, once its window exists.
class TMemo : public TControl {
 public:
  TMemo() { TabStop = true; }
  bool WordWrap = true;
  bool VerticalScrollBar = false;  // ScrollBars = ssVertical

  // The line, then CR LF, inserted after the text; the caret ends after them.
  void AppendLine(const UnicodeString& line);

 protected:
  bool SetProperty(const UnicodeString& name, const PropertyValue& value,
                   HandlerLookup& handlers) override;
  const wchar_t* WindowClass() const override { return L"Edit"; }
  DWORD Style() const override;
  DWORD ExStyle() const override { return WS_EX_CLIENTEDGE; }
};

class TStatusBar : public TControl {
 protected:
  const wchar_t* WindowClass() const override;
  DWORD Style() const override;
};

// The system link control showing its caption as one link. Its OnClick is a click on the control
// (left button pressed and released inside it), not the activation of the link, which is ignored.
class TLinkLabel : public TControl {
 protected:
  const wchar_t* WindowClass() const override;
  void Created() override;

 private:
  static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                       UINT_PTR id, DWORD_PTR self);
  bool pressed_ = false;
};

}  // namespace vcl
