#include "app/shorten_file_path.h"

#include <vector>

namespace tekora {
namespace {

constexpr char16_t kBackslash = u'\\';

bool IsSeparator(char16_t c) { return c == kBackslash || c == u':'; }

// "C:" for a drive letter; "\\server\share" for a network path; empty otherwise.
std::u16string_view Drive(std::u16string_view path) {
  if (path.size() >= 2 && path[1] == u':') return path.substr(0, 2);
  if (path.starts_with(u"\\\\")) {
    const std::size_t afterServer = path.find(kBackslash, 2);
    const std::size_t afterShare = afterServer == std::u16string_view::npos
                                       ? afterServer
                                       : path.find(kBackslash, afterServer + 1);
    if (afterShare != std::u16string_view::npos) return path.substr(0, afterShare);
    return path.ends_with(kBackslash) ? path.substr(0, path.size() - 1) : path;
  }
  return {};
}

std::size_t LastSeparator(std::u16string_view path) {
  for (std::size_t i = path.size(); i > 0; --i) {
    if (IsSeparator(path[i - 1])) return i - 1;
  }
  return std::u16string_view::npos;
}

// The folder names between the drive and the file name, top-most first.
std::vector<std::u16string_view> FolderNames(std::u16string_view path, std::u16string_view drive) {
  const std::size_t last = LastSeparator(path);
  const std::size_t folderEnd = last == std::u16string_view::npos ? 0 : last + 1;
  if (drive.size() >= folderEnd) return {};
  std::u16string_view folder = path.substr(drive.size(), folderEnd - drive.size());
  if (folder.ends_with(kBackslash)) folder.remove_suffix(1);
  if (folder.empty()) return {};

  std::vector<std::u16string_view> pieces;
  for (std::size_t start = 0;;) {
    const std::size_t cut = folder.find(kBackslash, start);
    pieces.push_back(folder.substr(start, cut == std::u16string_view::npos ? cut : cut - start));
    if (cut == std::u16string_view::npos) break;
    start = cut + 1;
  }
  // The first piece is what stands before the first "\" (empty for an absolute path).
  pieces.erase(pieces.begin());
  return pieces;
}

}  // namespace

std::u16string ShortenFilePath(std::u16string_view filePath, std::int32_t maxLength) {
  if (static_cast<std::int64_t>(filePath.size()) <= maxLength) return std::u16string(filePath);
  const std::u16string_view drive = Drive(filePath);
  const std::size_t last = LastSeparator(filePath);
  const std::u16string_view fileName =
      last == std::u16string_view::npos ? filePath : filePath.substr(last + 1);
  const std::vector<std::u16string_view> folders = FolderNames(filePath, drive);
  if (folders.empty()) return std::u16string(filePath);

  // From the folder holding the file upwards, the first candidate that fits; failing that, the
  // one with the top-most folder.
  std::u16string candidate;
  for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
    candidate.assign(drive)
        .append(u"\\...\\")
        .append(*folder)
        .append(1, kBackslash)
        .append(fileName);
    if (static_cast<std::int64_t>(candidate.size()) <= maxLength) break;
  }
  return candidate;
}

}  // namespace tekora
