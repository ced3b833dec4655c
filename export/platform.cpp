// What the platform layer does the same way on every system.
#include "export/platform.h"

namespace tekora::platform {
std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  // A folder ending in '/' is accepted as it is on every system, and an empty folder gives the
  // bare name.
  if (!path.empty() && path.back() != '/' && path.back() != PathSeparator())
    path += PathSeparator();
  return path.append(name);
}

std::optional<std::string> ReadSmallFile(const std::string& path, std::size_t limit) {
  if (!IsExistingFile(path)) return std::nullopt;
  std::optional<File> file = File::OpenForReading(path);
  if (!file) return std::nullopt;
  try {
    // Size and Read may throw; the handler below turns that into the same empty result as a
    // missing or too large file, so callers cannot tell these cases apart.
    if (file->Size() > limit) return std::nullopt;
    std::string text(static_cast<std::size_t>(file->Size()), '\0');
    std::size_t got = 0;
    while (got < text.size()) {
      // One call may deliver less than asked, hence the loop; if the file ends early, the text is
      // cut to what arrived.
      const std::size_t read = file->Read(text.data() + got, text.size() - got);
      if (read == 0) break;
      got += read;
    }
    text.resize(got);
    return text;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

File::File(std::intptr_t native, std::string path) noexcept
    : native_(native), path_(std::move(path)) {}

File::File(File&& other) noexcept : native_(other.native_), path_(std::move(other.path_)) {
  // The source gives up the handle, or its destructor would close it under the new owner.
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
