// What a path names on Windows, links followed.
#pragma once

#include <string>

namespace tekora::win {

enum class PathKind { Nothing, File, Folder };

// A link (symbolic link or junction) is what its target is; a dangling one is nothing.
PathKind KindOf(const std::wstring& path);

}  // namespace tekora::win
