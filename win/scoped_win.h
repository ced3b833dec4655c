// Owners of the Win32 resources Tekora holds, and HRESULT checks: every handle, shell allocation,
// GDI object and COM reference is released by one of these, never by hand.
#pragma once

#include <windows.h>
#include <objbase.h>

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
