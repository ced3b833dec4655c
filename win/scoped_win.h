// Owners of the Win32 resources Tekora holds, and HRESULT checks: every handle, shell allocation,
// GDI object, device context, COM reference and the thread's COM itself is released by one of
// these, never by hand.
#pragma once

#include <windows.h>
#include <objbase.h>
#include <ole2.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

namespace tekora::win {

// A kernel handle (file, mapping, process) closed with CloseHandle. The API's two "no handle"
// values, nullptr and INVALID_HANDLE_VALUE, both count as empty.
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE handle) noexcept : handle_(handle) {}
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.Release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    Reset(other.Release());
    return *this;
  }
  ~UniqueHandle() { Reset(); }

  HANDLE Get() const noexcept { return handle_; }
  explicit operator bool() const noexcept {
    return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE;
  }
  HANDLE Release() noexcept { return std::exchange(handle_, nullptr); }
  void Reset(HANDLE handle = nullptr) noexcept {
    if (*this) ::CloseHandle(handle_);
    handle_ = handle;
  }

 private:
  HANDLE handle_ = nullptr;
};

struct CoTaskMemFreer {
  void operator()(void* block) const noexcept { ::CoTaskMemFree(block); }
};
// Memory the shell and COM hand out (item lists, display names).
template <typename T>
using CoTaskMemPtr = std::unique_ptr<T, CoTaskMemFreer>;

struct LocalFreer {
  void operator()(void* block) const noexcept { ::LocalFree(block); }
};
// Memory from LocalAlloc (FormatMessage's text, CommandLineToArgvW's array).
template <typename T>
using LocalPtr = std::unique_ptr<T, LocalFreer>;

struct GdiObjectDeleter {
  void operator()(HGDIOBJ object) const noexcept { ::DeleteObject(object); }
};
// A font, brush or bitmap, as its handle type: GdiObject<HFONT>.
template <typename Handle>
using GdiObject = std::unique_ptr<std::remove_pointer_t<Handle>, GdiObjectDeleter>;

struct FindCloser {
  void operator()(HANDLE search) const noexcept {
    if (search != INVALID_HANDLE_VALUE) ::FindClose(search);
  }
};
// A search of FindFirstFile(Ex); INVALID_HANDLE_VALUE when nothing was found.
using FindHandle = std::unique_ptr<void, FindCloser>;

struct RegistryKeyCloser {
  void operator()(HKEY key) const noexcept { ::RegCloseKey(key); }
};
// An open registry key.
using RegistryKey = std::unique_ptr<std::remove_pointer_t<HKEY>, RegistryKeyCloser>;

// A window's device context, for measuring or drawing on it (the screen's for no window),
// released when it goes.
class ScopedDC {
 public:
  explicit ScopedDC(HWND window) noexcept : window_(window), dc_(::GetDC(window)) {}
  ScopedDC(const ScopedDC&) = delete;
  ScopedDC& operator=(const ScopedDC&) = delete;
  ~ScopedDC() {
    if (dc_ != nullptr) ::ReleaseDC(window_, dc_);
  }

  HDC Get() const noexcept { return dc_; }

 private:
  HWND window_;
  HDC dc_;
};

// A font (or other GDI object) selected into a device context while this lives.
class SelectedObject {
 public:
  SelectedObject(HDC dc, HGDIOBJ object) noexcept : dc_(dc), old_(::SelectObject(dc, object)) {}
  SelectedObject(const SelectedObject&) = delete;
  SelectedObject& operator=(const SelectedObject&) = delete;
  ~SelectedObject() {
    if (old_ != nullptr && old_ != HGDI_ERROR) ::SelectObject(dc_, old_);
  }

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// COM on the calling thread while this lives, in a single-threaded apartment as windows need
// it; with OLE too (OleInitialize) where a window's drag and drop and clipboard want it. A thread
// where it cannot start goes on: what needs COM then fails on its own, and says so.
class ComApartment {
 public:
  enum class With { Com, Ole };
  explicit ComApartment(With with = With::Com) noexcept
      : with_(with),
        started_(SUCCEEDED(with == With::Ole
                               ? ::OleInitialize(nullptr)
                               : ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
  ~ComApartment() {
    if (!started_) return;
    if (with_ == With::Ole) ::OleUninitialize();
    else ::CoUninitialize();
  }

 private:
  With with_;
  bool started_;
};

// One COM interface pointer, released when it goes. Receive() gives the out-parameter of calls
// that hand out a new reference, as in CoCreateInstance(..., IID_PPV_ARGS(pointer.Receive())).
template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ~ComPtr() { Reset(); }

  T* operator->() const noexcept { return pointer_; }
  T* Get() const noexcept { return pointer_; }
  explicit operator bool() const noexcept { return pointer_ != nullptr; }
  T** Receive() noexcept {
    Reset();
    return &pointer_;
  }
  void Reset() noexcept {
    if (pointer_ != nullptr) std::exchange(pointer_, nullptr)->Release();
  }

 private:
  T* pointer_ = nullptr;
};

// A failed COM or shell call: what was asked, and the HRESULT it gave.
class HResultError : public std::runtime_error {
 public:
  HResultError(const char* call, HRESULT result);
  HRESULT Result() const noexcept { return result_; }

 private:
  HRESULT result_;
};

// Throws HResultError when `result` is a failure; `call` names what was asked, for the report.
inline void Check(HRESULT result, const char* call) {
  if (FAILED(result)) throw HResultError(call, result);
}

// The system's text for an error code (a Win32 error or an HRESULT), without its line break;
// "System error N" when the system has none.
std::wstring SystemMessage(DWORD code);

}  // namespace tekora::win
