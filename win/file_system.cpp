#include "win/file_system.h"

#include "win/scoped_win.h"

namespace tekora::win {
namespace {

PathKind KindOfAttributes(DWORD attributes) {
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::Folder : PathKind::File;
}

// GetFileAttributes describes the link itself; opening it reaches the target.
PathKind KindOfLinkTarget(const std::wstring& path) {
  const UniqueHandle target(::CreateFileW(
      path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!target || !::GetFileInformationByHandle(target.Get(), &info)) return PathKind::Nothing;
  return KindOfAttributes(info.dwFileAttributes);
}

}  // namespace

PathKind KindOf(const std::wstring& path) {
  if (path.empty()) return PathKind::Nothing;
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::Nothing;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return KindOfLinkTarget(path);
  return KindOfAttributes(attributes);
}

}  // namespace tekora::win
