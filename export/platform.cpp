// What the platform layer does the same way on every system.
#include "export/platform.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>

namespace tekora::platform {
namespace {

namespace fs = std::filesystem;

fs::path PathOf(std::string_view utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

std::string Utf8Of(const fs::path& path) {
  const std::u8string text = path.filename().u8string();
  return {text.begin(), text.end()};
}

}  // namespace

bool IsFolder(const std::string& path) {
  std::error_code error;
  return !path.empty() && fs::is_directory(PathOf(path), error);
}

std::vector<std::string> SubfolderNames(const std::string& path) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator entry(PathOf(path), error), end; !error && entry != end;
       entry.increment(error)) {
    std::error_code ignored;
    if (entry->is_directory(ignored)) names.push_back(Utf8Of(entry->path()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<std::int64_t> ModifiedTime(const std::string& path) {
  std::error_code error;
  const fs::file_time_type changed = fs::last_write_time(PathOf(path), error);
  if (error) return std::nullopt;
  const auto system = std::chrono::file_clock::to_sys(changed);
  return std::chrono::duration_cast<std::chrono::microseconds>(system.time_since_epoch()).count();
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (!path.empty() && path.back() != '/' && path.back() != PathSeparator()) path += PathSeparator();
  return path.append(name);
}

std::optional<std::string> ReadSmallFile(const std::string& path, std::size_t limit) {
  if (!IsExistingFile(path)) return std::nullopt;
  std::optional<File> file = File::OpenForReading(path);
  if (!file) return std::nullopt;
  try {
    if (file->Size() > limit) return std::nullopt;
    std::string text(static_cast<std::size_t>(file->Size()), '\0');
    std::size_t got = 0;
    while (got < text.size()) {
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
