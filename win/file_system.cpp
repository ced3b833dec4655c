#include "win/file_system.h"

#include "win/scoped_win.h"
#include "win/wide_text.h"

namespace tekora::win {
namespace {

PathKind KindOfAttributes(DWORD attributes) {
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::Folder : PathKind::File;
}

// GetFileAttributes describes the link itself; opening it reaches the target.
PathKind KindOfLinkTarget(const std::wstring& path) {
  const UniqueHandle target = OpenForAttributes(path);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!target || !::GetFileInformationByHandle(target.Get(), &info)) return PathKind::Nothing;
  return KindOfAttributes(info.dwFileAttributes);
}

}  // namespace

std::wstring LongPath(std::wstring path) {
  // Folders must leave room for an 8.3 name below them, so their limit is 12 shorter.
  constexpr std::size_t kLongest = MAX_PATH - 12;
  if (path.size() < kLongest || path.starts_with(L"\\\\?\\")) return path;
  const DWORD needed = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return path;
  std::wstring full(needed, L'\0');
  const DWORD length = ::GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return path;
  full.resize(length);
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

UniqueHandle OpenForAttributes(const std::wstring& path, DWORD extraFlags) {
  // FILE_FLAG_BACKUP_SEMANTICS is what lets a folder be opened at all.
  return UniqueHandle(::CreateFileW(
      path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | extraFlags, nullptr));
}

bool IsLink(const std::wstring& path, DWORD attributes) {
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return false;
  WIN32_FIND_DATAW found{};
  const FindHandle search(::FindFirstFileW(path.c_str(), &found));
  // The reparse tag is only told by a search; a link that cannot be searched is still a link.
  if (search.get() == INVALID_HANDLE_VALUE) return true;
  return found.dwReserved0 == IO_REPARSE_TAG_SYMLINK ||
         found.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT;
}

PathKind KindOf(const std::wstring& path) {
  if (path.empty()) return PathKind::Nothing;
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::Nothing;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return KindOfLinkTarget(path);
  return KindOfAttributes(attributes);
}

}  // namespace tekora::win

namespace tekora {

std::wstring WidePath(std::string_view utf8) { return win::LongPath(WideFromUtf8(utf8)); }

}  // namespace tekora
