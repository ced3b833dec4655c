/*
 * Builds windows from form descriptions and runs the message loop. A TApplication has to exist
 * first, because window creation and error reports go through the global Application. CreateForm
 * calls Load, which applies the form's properties, makes its window, binds each child to a
 * published member, makes the controls' windows and then calls OnCreate. Run shows the main form
 * and dispatches messages, which reach HandleMessage through WindowProc, where errors are caught
 * and shown. Destroying the main form's window posts the quit message that ends the loop.
 */
#include "app/vcl/Forms.h"

#include <commctrl.h>

#include <algorithm>
#include <new>

#include "app/vcl/Dialogs.h"
#include "win/wide_text.h"

namespace vcl {

TApplication* Application = nullptr;

namespace {

// A description can use only these classes; a new one needs a line here as well as a published
// member in its form.
std::unique_ptr<TComponent> CreateComponent(const UnicodeString& className) {
  if (className == L"TLabel") return std::make_unique<TLabel>();
  if (className == L"TEdit") return std::make_unique<TEdit>();
  if (className == L"TButton") return std::make_unique<TButton>();
  if (className == L"TMemo") return std::make_unique<TMemo>();
  if (className == L"TStatusBar") return std::make_unique<TStatusBar>();
  if (className == L"TLinkLabel") return std::make_unique<TLinkLabel>();
  if (className == L"TOpenDialog") return std::make_unique<TOpenDialog>();
  throw EReadError(L"Class " + className + L" not found");
}

UnicodeString DescriptionText(const wchar_t* resource) {
  const HMODULE module = ::GetModuleHandleW(nullptr);
  const HRSRC found = ::FindResourceW(module, resource, MAKEINTRESOURCEW(10));  // RT_RCDATA
  const HGLOBAL loaded = found ? ::LoadResource(module, found) : nullptr;
  const void* bytes = loaded ? ::LockResource(loaded) : nullptr;
  // A null from any step above is passed down to `bytes`, so this one test covers them all.
  if (bytes == nullptr) throw EReadError(UnicodeString(L"Resource ") + resource + L" not found");
  const std::string_view utf8(static_cast<const char*>(bytes), ::SizeofResource(module, found));
  // A byte order mark would stand before the word "object" and make the reader fail, so it is cut
  // off.
  return tekora::WideFromUtf8(utf8.starts_with("\xEF\xBB\xBF") ? utf8.substr(3) : utf8);
}

// The order of the catch clauses matters: Exception also derives from std::exception, but its
// what() is a fixed text, so its own message must be taken first.
UnicodeString MessageOf(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const Exception& e) {
    return e.Message();
  } catch (const std::bad_alloc&) {
    return L"Out of memory";
  } catch (const std::exception& e) {
    return tekora::WideFromUtf8(e.what());
  } catch (...) {
    return L"Unknown error";
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TForm

TForm::TForm() = default;

TForm::~TForm() {
  // The link to the form is cleared first, so messages sent while the window is destroyed get
  // default handling instead of reaching a half-destroyed form. A window that is already gone has
  // left handle_ null and is not destroyed twice.
  if (handle_ != nullptr) {
    ::SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
    ::DestroyWindow(handle_);
  }
}

TNotifyEvent TForm::Handler(const UnicodeString& name) {
  const auto found = handlers_.find(name);
  if (found == handlers_.end()) throw EReadError(L"Method " + name + L" not found");
  return found->second;
}

bool TForm::SetProperty(const UnicodeString& name, const PropertyValue& value,
                        HandlerLookup& handlers) {
  if (name == L"Caption") {
    caption_ = value.AsString(name);
  } else if (name == L"ClientWidth") {
    ClientWidth = value.AsInteger(name);
  } else if (name == L"ClientHeight") {
    ClientHeight = value.AsInteger(name);
  } else if (name == L"BorderStyle") {
    const UnicodeString& border = value.AsIdentifier(name);
    // The style starts as a resizable window, so bsSizeable needs no change.
    if (border == L"bsSingle") style_ &= ~static_cast<DWORD>(WS_THICKFRAME | WS_MAXIMIZEBOX);
    else if (border != L"bsSizeable") throw EReadError(L"Unsupported BorderStyle " + border);
  } else if (name == L"BorderIcons") {
    // All three bits are cleared first, so the set replaces the default icons and an empty set
    // leaves none.
    style_ &= ~static_cast<DWORD>(WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
    for (const UnicodeString& icon : value.AsSet(name)) {
      if (icon == L"biSystemMenu") style_ |= WS_SYSMENU;
      else if (icon == L"biMinimize") style_ |= WS_MINIMIZEBOX;
      else if (icon == L"biMaximize") style_ |= WS_MAXIMIZEBOX;
      else throw EReadError(L"Unsupported border icon " + icon);
    }
  } else if (name == L"Color") {
    // The window class is registered with this same background colour, so no other can be
    // honoured.
    if (value.AsIdentifier(name) != L"clBtnFace") throw EReadError(L"Unsupported form colour");
  } else if (name == L"Position") {
    // Centred, or where the system puts new windows: either way the designer's Left and Top
    // are not used.
    const UnicodeString& position = value.AsIdentifier(name);
    if (position != L"poDesktopCenter" && position != L"poDefault") {
      throw EReadError(L"Unsupported Position " + position);
    }
    centreOnDesktop_ = position == L"poDesktopCenter";
  } else if (name == L"Scaled") {
    // The layout is in device pixels at every display scale; nothing rescales it.
    if (value.AsBoolean(name)) throw EReadError(L"Scaled forms are not supported");
  } else if (name == L"OnCreate") {
    OnCreate = handlers.Handler(value.AsIdentifier(name));
  } else if (name == L"OnResize") {
    OnResize = handlers.Handler(value.AsIdentifier(name));
  } else if (name.starts_with(L"Font.")) {
    return Font.SetProperty(name, value);
  } else {
    return TComponent::SetProperty(name, value, handlers);
  }
  return true;
}

void TForm::Load(const wchar_t* descriptionResource) {
  // Controls and members are complete before OnCreate runs, so the handler may use them. An error
  // while loading is not caught here and goes to the caller of CreateForm.
  LoadDescription(ReadFormDescription(DescriptionText(descriptionResource)));
  if (OnCreate) {
    // An error in OnCreate is reported, and the window is made all the same.
    try {
      OnCreate(this);
    } catch (...) {
      Application->HandleException(std::current_exception());
    }
  }
}

void TForm::LoadDescription(const ObjectDescription& description) {
  Name = description.name;
  // The form's own properties come before its window, which is created from the caption, size and
  // style they set.
  for (const Property& property : description.properties) ApplyProperty(property, *this);
  CreateWindowHandle(description.className);

  std::vector<TControl*> controls;
  for (const ObjectDescription& child : description.children) {
    std::unique_ptr<TComponent> component = CreateComponent(child.className);
    component->Name = child.name;
    for (const Property& property : child.properties) component->ApplyProperty(property, *this);
    const auto member = members_.find(child.name);
    // Every child must have been published under its name before Load runs, or loading stops here.
    if (member == members_.end())
      throw EReadError(L"Field " + description.className + L"." + child.name + L" not found");
    // Sets the form's member pointer, and throws when the class does not match the member's type.
    // The pointer does not own the component; components_ does.
    member->second(component.get());
    // A component that is no control, such as TOpenDialog, is bound and kept but gets no window
    // here.
    if (auto* control = dynamic_cast<TControl*>(component.get())) controls.push_back(control);
    components_.push_back(std::move(component));
  }
  // Windows are made in tab order, which is the order Tab moves through them.
  std::stable_sort(controls.begin(), controls.end(), [](const TControl* a, const TControl* b) {
    // A negative TabOrder sorts last, and equal ones keep the order of the description: 1, -1, 0
    // becomes 0, 1, -1.
    return (a->TabOrder < 0 ? INT_MAX : a->TabOrder) < (b->TabOrder < 0 ? INT_MAX : b->TabOrder);
  });
  for (TControl* control : controls) {
    if (control->Align == TAlign::alBottom) control->Width = ClientWidth;
    control->CreateHandle(handle_, Font);
  }
}

void TForm::CreateWindowHandle(const UnicodeString& className) {
  const HINSTANCE instance = ::GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  // A class name is registered once per process; a second form of the same class uses the existing
  // registration.
  if (!::GetClassInfoExW(instance, className.c_str(), &windowClass)) {
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &TForm::WindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = Application->Icon();
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = className.c_str();
    if (!::RegisterClassExW(&windowClass))
      throw Exception(L"Cannot register the window class " + className);
  }
  // Grows the client rectangle to the outer one. With 8-pixel side borders, a client width of 400
  // becomes -8 to 408, so 416 is asked for.
  RECT outer{0, 0, ClientWidth, ClientHeight};
  ::AdjustWindowRectEx(&outer, style_, FALSE, WS_EX_CONTROLPARENT);
  // `this` travels to WindowProc as the creation parameter, which sets handle_ during WM_NCCREATE,
  // before this call returns.
  handle_ = ::CreateWindowExW(WS_EX_CONTROLPARENT, className.c_str(), caption_.c_str(),
                              style_ | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT,
                              outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr,
                              instance, this);
  if (handle_ == nullptr) throw Exception(L"Cannot create the window " + Name);
  // The frame's size depends on the monitor's scale; correct so that the client area is exact.
  RECT client{};
  ::GetClientRect(handle_, &client);
  // The window grows by what the client area lacks: if 400 is wanted and a 416-wide window leaves
  // 396, the new width is 416 + 400 - 396 = 420.
  RECT window{};
  ::GetWindowRect(handle_, &window);
  ::SetWindowPos(handle_, nullptr, 0, 0, (window.right - window.left) + ClientWidth - client.right,
                 (window.bottom - window.top) + ClientHeight - client.bottom,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::PlaceOnDesktop() {
  RECT window{};
  ::GetWindowRect(handle_, &window);
  const int width = window.right - window.left;
  const int height = window.bottom - window.top;
  // The desktop spans all monitors, and its origin is negative when one lies left of or above the
  // primary.
  const int desktopLeft = ::GetSystemMetrics(SM_XVIRTUALSCREEN);
  const int desktopTop = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
  // For a desktop from -1920 that is 3840 wide and a window of 400, left is -1920 + 1920 - 200 =
  // -200. The maximum keeps the left edge on the desktop when the window is wider than it.
  const int left =
      std::max(desktopLeft, desktopLeft + ::GetSystemMetrics(SM_CXVIRTUALSCREEN) / 2 - width / 2);
  const int top =
      std::max(desktopTop, desktopTop + ::GetSystemMetrics(SM_CYVIRTUALSCREEN) / 2 - height / 2);
  ::SetWindowPos(handle_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::Show() {
  // Only the first showing centres the window; later ones leave it where the user moved it.
  if (!shownBefore_ && centreOnDesktop_) PlaceOnDesktop();
  shownBefore_ = true;
  ::ShowWindow(handle_, SW_SHOWNORMAL);
  ::UpdateWindow(handle_);
}

// Null when the window belongs to none of the form's controls, so callers must test the result.
TControl* TForm::ControlOf(HWND window) const {
  for (const auto& component : components_) {
    if (auto* control = dynamic_cast<TControl*>(component.get());
        control && control->Handle() == window) {
      return control;
    }
  }
  return nullptr;
}

LRESULT TForm::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      // BN_CLICKED is 0, which menu commands also carry in this word; a nonzero lParam tells that
      // a control sent the message.
      if (HIWORD(wParam) == BN_CLICKED && lParam != 0) {
        if (TControl* control = ControlOf(reinterpret_cast<HWND>(lParam))) control->Click();
        return 0;
      }
      break;
    case WM_SIZE:
      if (OnResize) OnResize(this);
      return 0;
    case WM_ACTIVATE:
      // Focus returns where it was; the first time, to the first control in tab order.
      if (LOWORD(wParam) == WA_INACTIVE) {
        // Focus is remembered only when it lies inside this form, so an earlier choice is not
        // overwritten by null or a foreign window.
        const HWND focus = ::GetFocus();
        if (focus != nullptr && ::IsChild(handle_, focus)) lastFocus_ = focus;
      } else {
        ::SetFocus(lastFocus_ != nullptr ? lastFocus_
                                         : ::GetNextDlgTabItem(handle_, nullptr, FALSE));
      }
      // Default handling is left out because it would move the focus to the form window itself.
      return 0;
    case 0x02E0:  // WM_DPICHANGED: the layout stays in device pixels on every monitor
      return 0;
    case WM_CLOSE: ::DestroyWindow(handle_); return 0;
    case WM_DESTROY:
      // Closing any other form leaves the loop running.
      if (Application->IsMainForm(this)) Application->Terminate();
      return 0;
    case WM_NCDESTROY: {
      // This is the window's last message. The handle is copied because default handling still
      // needs it after the member is cleared.
      const HWND window = handle_;
      handle_ = nullptr;  // the form outlives its window until the application ends
      return ::DefWindowProcW(window, message, wParam, lParam);
    }
  }
  return ::DefWindowProcW(handle_, message, wParam, lParam);
}

LRESULT CALLBACK TForm::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Messages that arrive before this one find no form yet and get default handling below.
  if (message == WM_NCCREATE) {
    auto* form = static_cast<TForm*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    form->handle_ = window;
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
  }
  auto* form = reinterpret_cast<TForm*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (form == nullptr || form->handle_ == nullptr)
    return ::DefWindowProcW(window, message, wParam, lParam);
  // The guard around every message: an error ends its handler and is reported, the loop goes on.
  try {
    return form->HandleMessage(message, wParam, lParam);
  } catch (...) {
    Application->HandleException(std::current_exception());
    return 0;
  }
}

// ---------------------------------------------------------------------------------------------
// TApplication

TApplication::TApplication() {
  Application = this;
  ole_ = std::make_unique<tekora::win::ComApartment>(tekora::win::ComApartment::With::Ole);
  INITCOMMONCONTROLSEX controls{sizeof controls,
                                ICC_STANDARD_CLASSES | ICC_BAR_CLASSES | ICC_LINK_CLASS};
  ::InitCommonControlsEx(&controls);
  icon_ = ::LoadIconW(::GetModuleHandleW(nullptr), L"MAINICON");
  // Zero-filled, so the path is an empty string if the call fails.
  wchar_t path[MAX_PATH + 1] = {};
  ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  title_ = TitleFromFileName(path);
}

TApplication::~TApplication() {
  // Forms go first, while OLE and Application are still there for anything their destruction uses.
  forms_.clear();
  ole_.reset();
  if (Application == this) Application = nullptr;
}

void TApplication::Run() {
  if (mainForm_ == nullptr) return;
  mainForm_->Show();
  MSG message{};
  // Zero means the quit message and -1 an error; both end the loop. A message taken by
  // IsDialogMessageW is already handled and must not be dispatched again. The main handle is
  // tested because it is null once that window is gone, while messages may still be waiting.
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    // Tab and Shift+Tab move between the main window's controls.
    if (mainForm_->Handle() != nullptr && ::IsDialogMessageW(mainForm_->Handle(), &message))
      continue;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
}

// Posts to the calling thread's queue, so it must be called on the thread that runs the loop; Run
// returns only when the loop picks the message up.
void TApplication::Terminate() { ::PostQuitMessage(0); }

void TApplication::HandleException(const std::exception_ptr& error) {
  ShowException(MessageOf(error));
}

// The box runs its own message loop, so handlers of the forms can be called while it is open.
void TApplication::ShowException(const UnicodeString& message) {
  ::MessageBoxW(::GetActiveWindow(), ErrorReportText(message).c_str(), title_.c_str(),
                MB_OK | MB_ICONERROR);
}

}  // namespace vcl
