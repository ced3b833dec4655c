// What the platform layer does the same way on every system.
#include "export/base/platform.h"

namespace tekora::platform {

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  // An empty folder adds no separator, which would turn a relative name into a path from the root.
  if (!path.empty() && path.back() != '/' && path.back() != PathSeparator())
    path += PathSeparator();
  return path.append(name);
}

std::string_view ParentOf(std::string_view path) {
  // A backslash separates parts only where the platform's separator is not "/"; elsewhere it can
  // belong to a name.
  const std::size_t separator = path.find_last_of(PathSeparator() == '/' ? "/" : "/\\");
  if (separator == std::string_view::npos) return {};
  return path.substr(0, separator == 0 ? 1 : separator);  // the root keeps its separator
}

std::optional<std::string> ReadSmallFile(const std::string& path, std::size_t limit) {
  Reason failure;
  return ReadSmallFile(path, limit, failure);
}

std::optional<std::string> ReadSmallFile(const std::string& path, std::size_t limit,
                                         Reason& failure) {
  const PathFacts facts = FactsOf(path);
  if (facts.kind == PathFacts::Kind::Unreadable) failure = facts.failure;
  // `failure` is filled for an unreadable path, but left untouched for other things that are not
  // files, and for a file over the limit.
  if (facts.kind != PathFacts::Kind::File) return std::nullopt;
  std::optional<File> file = File::OpenForReading(path);
  if (!file) {
    failure = LastFailure();
    return std::nullopt;
  }
  try {
    const std::uint64_t size = file->Size();
    if (size > limit) return std::nullopt;
    std::string text(static_cast<std::size_t>(size), '\0');
    // The file may have shrunk since its size was taken; the text is then cut to the bytes read,
    // without trailing zeros.
    text.resize(file->ReadAll(text.data(), text.size()));
    return text;
  } catch (const ExportError& error) {
    // A note can carry the underlying reason in `then`, as CreateError's does; that reason is
    // preferred to the sentence around it.
    failure = {error.what(), error.Said().then.empty() ? error.Said() : error.Said().then.front()};
    return std::nullopt;
  } catch (const std::exception& error) {
    failure = {error.what(), {Message::kReasonSystem, {error.what()}}};
    return std::nullopt;
  }
}

std::size_t File::ReadAll(char* into, std::size_t count) {
  std::size_t got = 0;
  // Read may give fewer bytes than asked, so it is repeated until the count is reached or it
  // returns 0. A result below `count` means the data ended early.
  while (got < count) {
    const std::size_t read = Read(into + got, count - got);
    if (read == 0) break;
    got += read;
  }
  return got;
}

File::File(std::intptr_t native, std::string path) noexcept
    : native_(native), path_(std::move(path)) {}

File::File(File&& other) noexcept : native_(other.native_), path_(std::move(other.path_)) {
  // Without this the moved-from object's destructor would close the handle this one now owns.
  other.native_ = kClosed;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    // The handle held so far is closed before it is overwritten, or it would leak; the self-check
    // keeps an object from closing the handle it is about to take.
    Close();
    native_ = other.native_;
    path_ = std::move(other.path_);
    other.native_ = kClosed;
  }
  return *this;
}

// Also runs for moved-from objects, so Close has to accept kClosed.
File::~File() { Close(); }

}  // namespace tekora::platform
