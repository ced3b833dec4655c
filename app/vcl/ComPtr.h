// Owns one COM interface pointer and releases it.
#pragma once

#include <unknwn.h>

namespace vcl {

template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ~ComPtr() {
    if (pointer_ != nullptr) pointer_->Release();
  }

  T* operator->() const noexcept { return pointer_; }
  T* Get() const noexcept { return pointer_; }
  explicit operator bool() const noexcept { return pointer_ != nullptr; }
  // For calls that hand out a new reference.
  T** Receive() noexcept { return &pointer_; }
  void** ReceiveVoid() noexcept { return reinterpret_cast<void**>(&pointer_); }

 private:
  T* pointer_ = nullptr;
};

}  // namespace vcl
