// Windows' rules for paths, in one place: how a long path is written, and what a path names.
#pragma once

#include <string>
#include <string_view>

#include "win/scoped_win.h"

namespace tekora::win {

// A path for the file functions: a path too long for them as it stands (MAX_PATH) is made
// absolute and given the \\?\ prefix (\\?\UNC\ for a share), which lifts the limit.
std::wstring LongPath(std::wstring path);

enum class PathKind { Nothing, File, Folder };

// A link (symbolic link or junction) is what its target is; a dangling one is nothing.
PathKind KindOf(const std::wstring& path);

// A handle for reading the attributes of what `path` leads to, links followed (unless
// `extraFlags` holds FILE_FLAG_OPEN_REPARSE_POINT, which opens a link itself); a folder too.
UniqueHandle OpenForAttributes(const std::wstring& path, DWORD extraFlags = 0);

// Whether `path` itself is a symbolic link or a junction (not any reparse point: a cloud file's
// placeholder is the file).
bool IsLink(const std::wstring& path, DWORD attributes);

}  // namespace tekora::win

namespace tekora {

// A UTF-8 path of the portable code, as the file functions take it (LongPath).
std::wstring WidePath(std::string_view utf8);

}  // namespace tekora
