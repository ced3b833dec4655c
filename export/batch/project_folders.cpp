#include "export/batch/project_folders.h"

#include <simdjson.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "export/draft/draft_json.h"
#include "export/base/path_text.h"
#include "export/base/platform.h"

namespace tekora {
namespace {

using Kind = platform::PathFacts::Kind;

constexpr std::size_t kLargestMetaFile = 64 << 20;

// A small JSON file of the editor's, parsed whole.
class MetaFile {
 public:
  // False when the text is not JSON. Unpaired surrogate escapes are read as the drafts' are.
  bool Parse(const std::string& text) {
    padded_ = simdjson::padded_string(text);
    simdjson::error_code error = parser_.parse(padded_).get(root_);
    if (error == simdjson::STRING_ERROR &&
        RepairUnpairedSurrogates(padded_.data(), padded_.size())) {
      error = parser_.parse(padded_).get(root_);
    }
    return error == simdjson::SUCCESS;
  }
  simdjson::dom::element Root() const { return root_; }

 private:
  simdjson::padded_string padded_;
  simdjson::dom::parser parser_;
  simdjson::dom::element root_;
};

std::string StringMember(simdjson::dom::element object, std::string_view name) {
  std::string_view value;
  return object[name].get(value) == simdjson::SUCCESS ? std::string(value) : std::string();
}

std::optional<std::int64_t> TimeMember(simdjson::dom::element object, std::string_view name) {
  double value = 0;
  if (object[name].get(value) != simdjson::SUCCESS || !(value > 0)) return std::nullopt;
  return MicrosecondsFromEditorTime(value);
}

// The last part of a path written with either kind of separator.
// A folder's own name, also when the path names it as ".", ".." or a drive's root: the name the
// system gives the folder the path leads to.
std::string FolderName(const std::string& folder) {
  const std::string_view name = LastPart(folder);
  if (!name.empty() && name != "." && name != "..") return std::string(name);
  const std::optional<std::string> real = platform::ResolvedPath(folder);
  return std::string(real ? LastPart(*real) : name);
}

bool HoldsNul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

// A name that stays inside its folder when joined to it. A NUL would end the name where the
// system reads it, so "..\0" would be "..".
bool IsPlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && !HoldsNul(name) &&
         name.find_first_of("/\\:") == std::string_view::npos;
}

// A name read from the editor's files as a note shows it: a NUL as JSON writes it.
std::string ShownInNote(std::string_view name) {
  std::string shown;
  for (const char c : name) {
    if (c == '\0') {
      shown += "\\u0000";
    } else {
      shown += c;
    }
  }
  return shown;
}

// `path` is `root` or lies below it; both as ResolvedPath gives them.
// Reads a draft folder's files: what lies outside it (through a link) is not followed, and what
// the system will not let be read is said as such.
class Reader {
 public:
  // `draftFolder` bounds what is read; empty when the user named the path, which may be anywhere.
  Reader(const NoteSink& note, const std::string& draftFolder)
      : note_(note), draftFolder_(draftFolder) {
    if (!draftFolder.empty()) root_ = platform::ResolvedPath(draftFolder);
  }

  enum class Found { Nothing, Refused, File };

  // Whether `path` is a file that may be read; Refused ones are said.
  Found FileAt(const std::string& path) {
    const platform::PathFacts facts = platform::FactsOf(path);
    if (facts.kind == Kind::Unreadable) {
      CannotRead(path, facts.failure);
      return Found::Refused;
    }
    if (facts.kind != Kind::File) return Found::Nothing;
    return IsInside(path) ? Found::File : Found::Refused;
  }

  // The text of a file found by FileAt; nothing when the system refuses it (said). A file too
  // large to be the editor's is read as no text at all.
  std::optional<std::string> Text(const std::string& path) {
    Reason failure;
    std::optional<std::string> text = platform::ReadSmallFile(path, kLargestMetaFile, failure);
    if (!failure.text.empty()) {
      CannotRead(path, failure);
      return std::nullopt;
    }
    return text.value_or(std::string());
  }

  // Whether the folder can be read, said when not. A folder may be listed yet not searched
  // (POSIX's r without x): then nothing in it can be told.
  bool CanList(const std::string& folder) {
    Reason failure;
    const std::optional<std::vector<std::string>> names = platform::FolderEntries(folder, failure);
    if (names && !names->empty()) {
      const platform::PathFacts first =
          platform::FactsOf(platform::JoinPath(folder, names->front()));
      if (first.kind == Kind::Unreadable) failure = first.failure;
    }
    if (failure.text.empty()) return true;
    CannotRead(folder, failure);
    return false;
  }

  void CannotRead(const std::string& path, const Reason& reason) {
    note_({Message::kCannotRead, {path}, Note::Kind::Unreadable, {reason.said}});
    failed_ = true;
  }
  void LeadsOutside(const std::string& path) {
    note_({Message::kLinkLeadsOutside, {path, draftFolder_}});
  }
  void Say(const Note& note) { note_(note); }

  // Whether something could not be read since the last call.
  bool TakeFailure() { return std::exchange(failed_, false); }

  const std::string& DraftFolder() const { return draftFolder_; }

 private:
  bool IsInside(const std::string& path) {
    if (!root_) return true;
    const std::optional<std::string> resolved = platform::ResolvedPath(path);
    if (resolved && IsWithin(*resolved, *root_)) return true;
    LeadsOutside(path);
    return false;
  }

  const NoteSink& note_;
  std::string draftFolder_;
  std::optional<std::string> root_;
  bool failed_ = false;
};

std::optional<std::string> MainTimelineDraft(const std::string& folder, Reader& reader) {
  const std::string timelines = platform::JoinPath(folder, "Timelines");
  const std::string index = platform::JoinPath(timelines, "project.json");
  if (reader.FileAt(index) != Reader::Found::File) return std::nullopt;
  const std::optional<std::string> text = reader.Text(index);
  if (!text) return std::nullopt;
  MetaFile project;
  if (!project.Parse(*text)) {
    reader.Say({Message::kIndexNotJson, {index}});
    return std::nullopt;
  }
  const std::string id = StringMember(project.Root(), "main_timeline_id");
  if (!IsPlainName(id)) {
    reader.Say({Message::kTimelineMissing, {index, ShownInNote(id)}});
    return std::nullopt;
  }
  const std::string draft =
      platform::JoinPath(platform::JoinPath(timelines, id), "draft_info.json");
  switch (reader.FileAt(draft)) {
    case Reader::Found::File: return draft;
    case Reader::Found::Nothing: reader.Say({Message::kTimelineMissing, {index, id}}); break;
    case Reader::Found::Refused: break;
  }
  return std::nullopt;
}

std::string DraftIn(const std::string& folder, Reader& reader) {
  if (const std::optional<std::string> timeline = MainTimelineDraft(folder, reader)) {
    return *timeline;
  }
  std::string content = platform::JoinPath(folder, "draft_content.json");
  std::string info = platform::JoinPath(folder, "draft_info.json");
  const bool hasContent = reader.FileAt(content) == Reader::Found::File;
  const bool hasInfo = reader.FileAt(info) == Reader::Found::File;
  if (hasContent && hasInfo) {
    const auto contentTime = platform::ModifiedTime(content).value_or(0);
    const auto infoTime = platform::ModifiedTime(info).value_or(0);
    return infoTime > contentTime ? info : content;
  }
  if (hasContent) return content;
  if (hasInfo) return info;
  return {};
}

struct MetaInfo {
  std::string name;
  std::optional<std::int64_t> modified;
};

// draft_meta_info.json: the project's name and last change, when it is readable (JianYing 6
// encrypts it).
MetaInfo ReadMetaInfo(const std::string& folder, Reader& reader) {
  const std::string path = platform::JoinPath(folder, "draft_meta_info.json");
  if (reader.FileAt(path) != Reader::Found::File) return {};
  const std::optional<std::string> text = reader.Text(path);
  MetaFile meta;
  if (!text || !meta.Parse(*text)) return {};
  return {StringMember(meta.Root(), "draft_name"), TimeMember(meta.Root(), "tm_draft_modified")};
}

std::int64_t LastChange(const Project& project) {
  if (!project.draft.empty()) {
    if (const auto changed = platform::ModifiedTime(project.draft)) return *changed;
  }
  return platform::ModifiedTime(project.folder).value_or(0);
}

// Completes a project whose folder is known: its draft, and its name and time where the index
// gave none.
Project Completed(Project project, Reader& reader) {
  project.draft = DraftIn(project.folder, reader);
  if (project.name.empty() || project.modified == 0) {
    const MetaInfo meta = ReadMetaInfo(project.folder, reader);
    if (project.name.empty()) project.name = meta.name;
    if (project.modified == 0) project.modified = meta.modified.value_or(0);
  }
  if (project.name.empty()) project.name = FolderName(project.folder);
  if (project.modified == 0) project.modified = LastChange(project);
  return project;
}

// The folders directly inside a draft folder, each once: the projects can only be these. A link
// among them is never one more: it leads to one of them, or outside, where nothing is read.
class Subfolders {
 public:
  using Entry = std::pair<const platform::FileIdentity, std::string>;

  Subfolders(const std::vector<std::string>& entries, Reader& reader) {
    std::vector<std::pair<std::string, platform::FileIdentity>> links;
    for (const std::string& name : entries) {
      const std::string path = platform::JoinPath(reader.DraftFolder(), name);
      const platform::PathFacts facts = platform::FactsOf(path);
      if (facts.kind == Kind::Unreadable) reader.CannotRead(path, facts.failure);
      if (facts.kind != Kind::Folder || !facts.identity) continue;
      if (facts.link) {
        links.emplace_back(path, *facts.identity);
      } else if (byIdentity_.emplace(*facts.identity, name).second) {
        inOrder_.push_back(&*byIdentity_.find(*facts.identity));
      }
    }
    for (const auto& [path, identity] : links) {
      if (byIdentity_.count(identity) == 0) reader.LeadsOutside(path);
    }
  }

  // The folder the path leads to, when it is one of them.
  const Entry* Find(const std::string& path) const {
    const platform::PathFacts facts = platform::FactsOf(path);
    if (facts.kind != Kind::Folder || !facts.identity) return nullptr;
    const auto found = byIdentity_.find(*facts.identity);
    return found == byIdentity_.end() ? nullptr : &*found;
  }

  // In the order of their names.
  const std::vector<const Entry*>& All() const { return inOrder_; }

 private:
  std::map<platform::FileIdentity, std::string> byIdentity_;
  std::vector<const Entry*> inOrder_;
};

// Whether a folder holds anything of a project; what cannot be told counts, to be said later.
bool LooksLikeProject(const std::string& folder) {
  for (const char* name : {"draft_content.json", "draft_info.json", "draft_meta_info.json"}) {
    if (platform::FactsOf(platform::JoinPath(folder, name)).kind != Kind::Missing) return true;
  }
  Reason failure;
  return !platform::FolderEntries(folder, failure) ||
         platform::FactsOf(
             platform::JoinPath(platform::JoinPath(folder, "Timelines"), "project.json"))
                 .kind != Kind::Missing;
}

std::string IndexFile(Reader& reader) {
  for (const char* name : {"root_meta_info.json", "root_draft_meta_info.json"}) {
    std::string path = platform::JoinPath(reader.DraftFolder(), name);
    switch (reader.FileAt(path)) {
      case Reader::Found::File: return path;
      case Reader::Found::Refused: return {};
      case Reader::Found::Nothing: break;
    }
  }
  return {};
}

// The projects root_meta_info.json lists, in its order. Its entries name folders by paths of the
// editor's system; only their last part counts, and only when it leads to one of the draft
// folder's own subfolders.
std::vector<Project> IndexedProjects(const Subfolders& subfolders, Reader& reader,
                                     std::set<platform::FileIdentity>& listed) {
  const std::string indexFile = IndexFile(reader);
  if (indexFile.empty()) return {};
  const std::optional<std::string> text = reader.Text(indexFile);
  if (!text) return {};
  MetaFile index;
  simdjson::dom::array entries;
  if (!index.Parse(*text) || index.Root()["all_draft_store"].get(entries) != simdjson::SUCCESS) {
    reader.Say({Message::kNotAnIndex, {indexFile}});
    return {};
  }
  std::vector<Project> projects;
  for (const simdjson::dom::element entry : entries) {
    const std::string path = StringMember(entry, "draft_fold_path");
    const std::string_view name = LastPart(path);
    const std::string folder = platform::JoinPath(reader.DraftFolder(), name);
    const Subfolders::Entry* subfolder =
        HoldsNul(path) || !IsPlainName(name) ? nullptr : subfolders.Find(folder);
    if (subfolder == nullptr) {
      reader.Say({Message::kIndexEntryOutside, {indexFile, ShownInNote(path)}});
      continue;
    }
    if (!listed.insert(subfolder->first).second) {
      reader.Say({Message::kIndexEntryTwice, {indexFile, path}});
      continue;
    }
    Project project;
    project.folder = platform::JoinPath(reader.DraftFolder(), subfolder->second);
    project.name = StringMember(entry, "draft_name");
    project.modified = TimeMember(entry, "tm_draft_modified").value_or(0);
    projects.push_back(std::move(project));
  }
  return projects;
}

void NewestFirst(std::vector<Project>& projects) {
  std::stable_sort(projects.begin(), projects.end(),
                   [](const Project& a, const Project& b) { return a.modified > b.modified; });
}

}  // namespace

std::int64_t MicrosecondsFromEditorTime(double time) {
  if (time < 1e11) return static_cast<std::int64_t>(time * 1e6);  // seconds: until year 5138
  if (time < 1e14) return static_cast<std::int64_t>(time * 1e3);  // milliseconds
  return time < 9e18 ? static_cast<std::int64_t>(time) : 0;
}

bool IsProjectFolder(const std::string& folder) {
  for (const char* name : {"draft_content.json", "draft_info.json", "draft_meta_info.json"}) {
    if (platform::IsExistingFile(platform::JoinPath(folder, name))) return true;
  }
  return platform::IsExistingFile(
      platform::JoinPath(platform::JoinPath(folder, "Timelines"), "project.json"));
}

std::string ProjectDraft(const std::string& folder, const NoteSink& note) {
  Reader reader(note, {});
  return DraftIn(folder, reader);
}

Project ProjectAt(const std::string& path, const NoteSink& note) {
  Reader reader(note, {});
  Project project;
  if (platform::IsFolder(path)) {
    project.folder = path;
    return Completed(std::move(project), reader);
  }
  project.draft = path;
  const std::string_view file = LastPart(path);
  const std::string folder = path.substr(0, path.size() - file.size());
  if (!folder.empty() &&
      platform::IsExistingFile(platform::JoinPath(folder, "draft_meta_info.json"))) {
    project.folder = folder;
    project.name = ReadMetaInfo(folder, reader).name;
    if (project.name.empty()) project.name = FolderName(folder);
  } else {
    project.name = std::string(file.substr(0, file.rfind('.')));
  }
  project.modified = platform::ModifiedTime(path).value_or(0);
  return project;
}

std::vector<Project> ProjectsIn(const std::string& draftFolder, const NoteSink& note) {
  Reader reader(note, draftFolder);
  Reason failure;
  const std::optional<std::vector<std::string>> entries =
      platform::FolderEntries(draftFolder, failure);
  if (!entries) {
    reader.CannotRead(draftFolder, failure);
    return {};
  }
  const Subfolders subfolders(*entries, reader);
  std::set<platform::FileIdentity> listed;
  std::vector<Project> found = IndexedProjects(subfolders, reader, listed);
  for (const Subfolders::Entry* subfolder : subfolders.All()) {
    const std::string folder = platform::JoinPath(draftFolder, subfolder->second);
    if (listed.count(subfolder->first) == 0 && LooksLikeProject(folder)) {
      Project project;
      project.folder = folder;
      found.push_back(std::move(project));
    }
  }
  std::vector<Project> projects;
  for (Project& project : found) {
    reader.TakeFailure();
    if (!reader.CanList(project.folder)) continue;
    Project completed = Completed(std::move(project), reader);
    // A project whose draft could not be looked for has been said to be unreadable; refusing it
    // for want of a draft would give the wrong reason.
    if (reader.TakeFailure() && completed.draft.empty()) continue;
    projects.push_back(std::move(completed));
  }
  NewestFirst(projects);
  return projects;
}

}  // namespace tekora
