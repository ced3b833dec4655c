// What the File class does the same way on every system.
#include "export/platform.h"

namespace tekora::platform {

File::File(std::intptr_t native, std::string path) noexcept
    : native_(native), path_(std::move(path)) {}

File::File(File&& other) noexcept : native_(other.native_), path_(std::move(other.path_)) {
  other.native_ = kClosed;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    native_ = other.native_;
    path_ = std::move(other.path_);
    other.native_ = kClosed;
  }
  return *this;
}

File::~File() { Close(); }

}  // namespace tekora::platform
