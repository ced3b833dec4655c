// Forms and the application object: the window built from its form description, the message loop,
// and the default error report for errors that escape an event handler.
#pragma once

#include <windows.h>

#include <exception>
#include <map>
#include <memory>
#include <vector>

#include "app/vcl/Controls.h"
#include "win/scoped_win.h"

namespace vcl {

class TForm : public TComponent, protected HandlerLookup {
 public:
  TForm();
  ~TForm() override;
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;

  HWND Handle() const noexcept { return handle_; }
  int ClientWidth = 0, ClientHeight = 0;
  TFont Font;
  TNotifyEvent OnCreate, OnResize;

  // Builds the window from the description stored as the RCDATA resource named after the
  // class (e.g. "TFORM1"), then runs OnCreate inside the error guard.
  void Load(const wchar_t* descriptionResource);
  void Show();

 protected:
  // Members and handlers that the description binds by name.
  template <typename T>
  void Publish(const wchar_t* name, T*& member) {
    members_[name] = [&member, name](TComponent* component) {
      member = dynamic_cast<T*>(component);
      if (member == nullptr) throw EReadError(UnicodeString(L"Invalid class for ") + name);
    };
  }
  void PublishHandler(const wchar_t* name, TNotifyEvent handler) {
    handlers_[name] = std::move(handler);
  }
  TNotifyEvent Handler(const UnicodeString& name) override;
  bool SetProperty(const UnicodeString& name, const PropertyValue& value,
                   HandlerLookup& handlers) override;

 private:
  void LoadDescription(const ObjectDescription& description);
  void CreateWindowHandle(const UnicodeString& className);
  void PlaceOnDesktop();
  TControl* ControlOf(HWND window) const;
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  HWND handle_ = nullptr;
  UnicodeString caption_;
  DWORD style_ = WS_OVERLAPPEDWINDOW;
  bool centreOnDesktop_ = false;
  bool shownBefore_ = false;
  HWND lastFocus_ = nullptr;
  std::vector<std::unique_ptr<TComponent>> components_;
  std::map<UnicodeString, std::function<void(TComponent*)>> members_;
  std::map<UnicodeString, TNotifyEvent> handlers_;
};

class TApplication {
 public:
  TApplication();
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  HICON Icon() const noexcept { return icon_; }

  template <typename T>
  void CreateForm(T*& reference) {
    auto form = std::make_unique<T>();
    reference = form.get();
    forms_.push_back(std::move(form));
    if (mainForm_ == nullptr) mainForm_ = reference;
    reference->Load(reference->DescriptionName());
  }
  void Run();
  void Terminate();
  bool IsMainForm(const TForm* form) const noexcept { return form == mainForm_; }

  // The default error report: a modal box with the error's message, the error icon and the title.
  void HandleException(const std::exception_ptr& error);
  void ShowException(const UnicodeString& message);

 private:
  // OLE, and with it COM, for the dialogs and the shell calls of the main thread.
  std::unique_ptr<tekora::win::ComApartment> ole_;
  UnicodeString title_;
  HICON icon_ = nullptr;
  std::vector<std::unique_ptr<TForm>> forms_;
  TForm* mainForm_ = nullptr;
};

// The one application object of the process, as the main block creates it.
extern TApplication* Application;

}  // namespace vcl
