/*
 * Relates paths to folders: LastPart, IsWithin and ProjectFolderOf work on the text alone, while
 * LiesWithin resolves both paths first and then compares them with IsWithin.
 */
#include "export/base/path_text.h"

#include <optional>

#include "export/base/platform.h"

namespace tekora {

std::string_view LastPart(std::string_view path) {
  while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.remove_suffix(1);
  const std::size_t separator = path.find_last_of("/\\");
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

bool IsWithin(const std::string& path, const std::string& root) {
  if (path.compare(0, root.size(), root) != 0) return false;
  if (path.size() == root.size()) return true;
  const auto isSeparator = [](char c) { return c == '/' || c == platform::PathSeparator(); };
  // The match has to end at a separator, or "/a/bc" would count as inside "/a/b"; a root such as
  // "/" already ends in one.
  return isSeparator(root.back()) || isSeparator(path[root.size()]);
}

std::string ProjectFolderOf(const std::string& draftPath) {
  const std::string_view folder = platform::ParentOf(draftPath);
  const std::string_view timelines = platform::ParentOf(folder);
  // For "p/Timelines/7/draft_info.json", `folder` is "p/Timelines/7", `timelines` is "p/Timelines"
  // and the result is "p".
  if (!timelines.empty() && LastPart(timelines) == "Timelines") {
    const std::string_view project = platform::ParentOf(timelines);
    if (!project.empty()) return std::string(project);
  }
  // A bare file name has no parent in its text, so its folder is the current one.
  return folder.empty() && !draftPath.empty() ? std::string(".") : std::string(folder);
}

bool LiesWithin(const std::string& path, const std::string& folder) {
  const std::optional<std::string> resolved = platform::ResolvedPath(path);
  const std::optional<std::string> root = platform::ResolvedPath(folder);
  return resolved && root && IsWithin(*resolved, *root);
}

}  // namespace tekora
