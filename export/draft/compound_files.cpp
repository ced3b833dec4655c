/*
 * Resolves the path a compound clip names and loads that file as a nested draft told to the given
 * timeline. Read turns away a path that is no file or lies outside the project folder, then looks
 * the file's identity up in read_, which maps files to draft numbers. A file not found there is
 * loaded into the shared document_, replacing what that held before.
 */
#include "export/draft/compound_files.h"

#include <exception>
#include <utility>

#include "export/base/export_error.h"
#include "export/base/path_text.h"

namespace tekora {

std::string NestedDraftPath(std::string_view filePath, const std::string& projectFolder) {
  constexpr std::string_view kPlaceholder = "##_draftpath_placeholder_";
  constexpr std::string_view kPlaceholderEnd = "_##";
  // The editor's paths mix both separators; each becomes this system's.
  std::string path(filePath);
  for (char& c : path) {
    if (c == '/' || c == '\\') c = platform::PathSeparator();
  }
  const auto isSeparator = [](char c) { return c == platform::PathSeparator(); };
  if (path.starts_with(kPlaceholder)) {
    const std::size_t end = path.find(kPlaceholderEnd, kPlaceholder.size());
    // Without the closing "_##" nothing is left to join to the project folder. With it,
    // "##_draftpath_placeholder_X_##/subdraft/a" leaves "subdraft/a" once the loop below has
    // passed the separator.
    std::size_t rest = end == std::string::npos ? path.size() : end + kPlaceholderEnd.size();
    while (rest < path.size() && isSeparator(path[rest])) ++rest;
    return platform::JoinPath(projectFolder, std::string_view(path).substr(rest));
  }
  const bool absolute = (!path.empty() && isSeparator(path[0])) ||
                        (path.size() >= 2 && path[1] == ':');  // a drive, as Windows names it
  return absolute ? path : platform::JoinPath(projectFolder, path);
}

CompoundDraftFiles::CompoundDraftFiles(std::string projectFolder,
                                       std::optional<platform::FileIdentity> draft,
                                       DraftDocument& document)
    : projectFolder_(std::move(projectFolder)), document_(document) {
  // The draft being read counts as known under number 0, so a compound that names it is given that
  // number instead of a second load.
  if (draft) read_.emplace(*draft, 0);
}

NestedFile CompoundDraftFiles::Read(std::string_view filePath, TimelineCollector& timeline) {
  NestedFile file;
  file.path = NestedDraftPath(filePath, projectFolder_);
  if (platform::FactsOf(file.path).kind != platform::PathFacts::Kind::File) return file;
  if (!LiesWithin(file.path, projectFolder_)) {
    file.outcome = NestedFile::Outcome::Outside;
    return file;
  }
  // Known by identity rather than by path, so two spellings of one file share a draft number. A
  // file without an identity is loaded each time it is named.
  const std::optional<platform::FileIdentity> identity = platform::IdentityOf(file.path);
  if (identity) {
    if (const auto known = read_.find(*identity); known != read_.end()) {
      file.outcome = NestedFile::Outcome::Read;
      file.draft = known->second;
      return file;
    }
  }
  file.outcome = NestedFile::Outcome::NotDraft;
  const DraftNumber number = timeline.NestedDraft(0);
  // Recorded before the load, so the number already stands while the file is walked; a file that
  // proves to be no draft is taken out again below.
  if (identity) read_.emplace(*identity, number);
  bool isDraft = false;
  try {
    const DraftStatus status = document_.Load(file.path, timeline, {}, number);
    bytesRead_ += document_.Size();
    isDraft = status == DraftStatus::Object && document_.LooksLikeDraft();
  } catch (const ExportError&) {  // cut short, or not UTF-8: not a draft to read
  }
  if (!isDraft) {
    if (identity) read_.erase(*identity);
    return file;
  }
  file.outcome = NestedFile::Outcome::Read;
  file.draft = number;
  return file;
}

}  // namespace tekora
