// Paths as text and where they lead: a path's last part, whether a path lies inside a folder,
// and the project folder a draft file belongs to.
#pragma once

#include <string>
#include <string_view>

namespace tekora {

// The last part of a path ("b" of "a/b/" or "a\\b"), either separator.
std::string_view LastPart(std::string_view path);

// Whether `path` is `root` or inside it, as text: both are resolved paths.
bool IsWithin(const std::string& path, const std::string& root);

// The project folder of a draft file: the folder holding it, or, for a timeline's draft
// (Timelines/<id>/draft_info.json), the folder holding Timelines. Empty when the path names no
// folder.
std::string ProjectFolderOf(const std::string& draftPath);

// Whether `path` leads to `folder` or to something inside it, every link resolved on the way
// (false when either cannot be resolved): nothing outside a project's folder is read.
bool LiesWithin(const std::string& path, const std::string& folder);

}  // namespace tekora
