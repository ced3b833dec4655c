// What a path names on Windows, links followed.
#pragma once

#include <string>

#include "win/scoped_win.h"

namespace tekora::win {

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
