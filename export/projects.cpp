/*
 * Finds the editor's projects and the draft file to read for each. ProjectsIn starts from the
 * folder's index, adds project folders the index does not list, completes them all and sorts them
 * newest first; ProjectAt does the same for a single path given as a folder or a file. Names and
 * times come from the index, then from the project's own meta file, then from the file system,
 * with an empty name or a time of 0 standing for "not known yet". Unusable index entries are
 * reported through the note sink and skipped, not treated as errors.
 */
#include "export/projects.h"

#include <simdjson.h>

#include <algorithm>
#include <optional>
#include <set>

#include "export/platform.h"

namespace tekora {
namespace {

// 64 << 20 is 67,108,864 bytes (64 MiB); a larger file counts as missing.
constexpr std::size_t kLargestMetaFile = 64 << 20;

// A small JSON file of the editor's, parsed whole; nothing when it is missing or not JSON.
class MetaFile {
 public:
  bool Load(const std::string& path) {
    const std::optional<std::string> text = platform::ReadSmallFile(path, kLargestMetaFile);
    if (!text) return false;
    // simdjson may read a little past the end of its input, so the text is copied into a buffer
    // with the padding it needs.
    padded_ = simdjson::padded_string(*text);
    return parser_.parse(padded_).get(root_) == simdjson::SUCCESS;
  }
  // The element points into this object's parser, so it must not be used after the MetaFile is
  // gone or has loaded another file.
  simdjson::dom::element Root() const { return root_; }

 private:
  simdjson::padded_string padded_;
  simdjson::dom::parser parser_;
  simdjson::dom::element root_;
};

std::string StringMember(simdjson::dom::element object, std::string_view name) {
  std::string_view value;
  // A missing member and one that is not a string both give an empty text. The value is copied, so
  // it outlives the parsed document.
  return object[name].get(value) == simdjson::SUCCESS ? std::string(value) : std::string();
}

std::optional<std::int64_t> TimeMember(simdjson::dom::element object, std::string_view name) {
  double value = 0;
  // Whole numbers in the JSON are read as double too. Zero and negative times count as absent.
  if (object[name].get(value) != simdjson::SUCCESS || !(value > 0)) return std::nullopt;
  return MicrosecondsFromEditorTime(value);
}

// The last part of a path written with either kind of separator.
std::string_view LastPart(std::string_view path) {
  while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.remove_suffix(1);
  // Both "C:\p\d1\" and "/p/d1" give "d1". The result is a view into the argument and lives no
  // longer than that does.
  const std::size_t separator = path.find_last_of("/\\");
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

// A name that stays inside its folder when joined to it.
bool IsPlainName(std::string_view name) {
  // The colon is refused along with the separators because on Windows it can introduce a drive or
  // a named stream.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\:") == std::string_view::npos;
}

std::string Joined(std::string_view folder, std::string_view name) {
  return platform::JoinPath(folder, name);
}

std::optional<std::string> MainTimelineDraft(const std::string& folder, const NoteSink& note) {
  const std::string timelines = Joined(folder, "Timelines");
  const std::string index = Joined(timelines, "project.json");
  // A project without this index is an ordinary case and gets no note; only an index that exists
  // but cannot be followed does.
  if (!platform::IsExistingFile(index)) return std::nullopt;
  MetaFile project;
  if (!project.Load(index)) {
    note({Message::kIndexNotJson, {index}});
    return std::nullopt;
  }
  const std::string id = StringMember(project.Root(), "main_timeline_id");
  const std::string draft = Joined(Joined(timelines, id), "draft_info.json");
  // The id comes from the file's content, so it must be a plain name before the path built from it
  // is looked up; the order of the two tests ensures that.
  if (!IsPlainName(id) || !platform::IsExistingFile(draft)) {
    note({Message::kTimelineMissing, {index, id}});
    return std::nullopt;
  }
  return draft;
}

struct MetaInfo {
  std::string name;
  std::optional<std::int64_t> modified;
};

// draft_meta_info.json: the project's name and last change, when it is readable (JianYing 6
// encrypts it).
MetaInfo ReadMetaInfo(const std::string& folder) {
  MetaFile meta;
  if (!meta.Load(Joined(folder, "draft_meta_info.json"))) return {};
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
Project Completed(Project project, const NoteSink& note) {
  project.draft = ProjectDraft(project.folder, note);
  // The meta file is read only when the index left a gap, and only the missing value is taken from
  // it.
  if (project.name.empty() || project.modified == 0) {
    const MetaInfo meta = ReadMetaInfo(project.folder);
    if (project.name.empty()) project.name = meta.name;
    if (project.modified == 0) project.modified = meta.modified.value_or(0);
  }
  if (project.name.empty()) project.name = std::string(LastPart(project.folder));
  if (project.modified == 0) project.modified = LastChange(project);
  return project;
}

// The projects root_meta_info.json lists, in its order.
std::vector<Project> IndexedProjects(const std::string& draftFolder, const NoteSink& note) {
  MetaFile index;
  std::string indexFile;
  for (const char* name : {"root_meta_info.json", "root_draft_meta_info.json"}) {
    indexFile = Joined(draftFolder, name);
    if (platform::IsExistingFile(indexFile)) break;
    // Cleared after each miss, so that an empty name after the loop means that neither file
    // exists.
    indexFile.clear();
  }
  if (indexFile.empty()) return {};
  simdjson::dom::array entries;
  // `entries` refers to data inside `index`, which therefore has to stay alive and unchanged
  // through the loop below.
  if (!index.Load(indexFile) || index.Root()["all_draft_store"].get(entries) != simdjson::SUCCESS) {
    note({Message::kNotAnIndex, {indexFile}});
    return {};
  }
  std::vector<Project> projects;
  std::set<std::string> seen;
  for (const simdjson::dom::element entry : entries) {
    const std::string listed = StringMember(entry, "draft_fold_path");
    // Only the last part of the listed path is used: an entry "D:\old\d1" stands for the folder d1
    // in `draftFolder`, wherever the path itself points.
    const std::string_view name = LastPart(listed);
    const std::string folder = Joined(draftFolder, name);
    if (!IsPlainName(name) || !platform::IsFolder(folder)) {
      note({Message::kIndexEntryOutside, {indexFile, listed}});
      continue;
    }
    // The first entry for a folder wins; later ones are noted and dropped.
    if (!seen.insert(std::string(name)).second) {
      note({Message::kIndexEntryTwice, {indexFile, listed}});
      continue;
    }
    Project project;
    project.folder = folder;
    project.name = StringMember(entry, "draft_name");
    project.modified = TimeMember(entry, "tm_draft_modified").value_or(0);
    projects.push_back(std::move(project));
  }
  return projects;
}

}  // namespace

std::int64_t MicrosecondsFromEditorTime(double time) {
  // The unit is told by size: 1.7e9 is taken as seconds, 1.7e12 as milliseconds and 1.7e15 as
  // microseconds, and all three give 1.7e15. Values from 9e18 up, close to the limit of 64 bits,
  // become 0, which the callers here treat as unknown.
  if (time < 1e11) return static_cast<std::int64_t>(time * 1e6);  // seconds: until year 5138
  if (time < 1e14) return static_cast<std::int64_t>(time * 1e3);  // milliseconds
  return time < 9e18 ? static_cast<std::int64_t>(time) : 0;
}

bool IsProjectFolder(const std::string& folder) {
  for (const char* name : {"draft_content.json", "draft_info.json", "draft_meta_info.json"}) {
    if (platform::IsExistingFile(Joined(folder, name))) return true;
  }
  return platform::IsExistingFile(Joined(Joined(folder, "Timelines"), "project.json"));
}

std::string ProjectDraft(const std::string& folder, const NoteSink& note) {
  // The main timeline's draft goes before the files in the project folder itself, which are
  // considered only when it cannot be found.
  if (const std::optional<std::string> timeline = MainTimelineDraft(folder, note)) {
    return *timeline;
  }
  std::string content = Joined(folder, "draft_content.json");
  std::string info = Joined(folder, "draft_info.json");
  const bool hasContent = platform::IsExistingFile(content);
  const bool hasInfo = platform::IsExistingFile(info);
  if (hasContent && hasInfo) {
    const auto contentTime = platform::ModifiedTime(content).value_or(0);
    const auto infoTime = platform::ModifiedTime(info).value_or(0);
    // The newer file wins, and on equal times draft_content.json does; a time that cannot be read
    // counts as 0.
    return infoTime > contentTime ? info : content;
  }
  if (hasContent) return content;
  if (hasInfo) return info;
  return {};
}

Project ProjectAt(const std::string& path, const NoteSink& note) {
  Project project;
  if (platform::IsFolder(path)) {
    project.folder = path;
    return Completed(std::move(project), note);
  }
  project.draft = path;
  const std::string_view file = LastPart(path);
  // The folder keeps its trailing separator: "p/d1/a.json" splits into "p/d1/" and "a.json". For a
  // bare file name it is empty, and project.folder then stays unset.
  const std::string folder = path.substr(0, path.size() - file.size());
  if (!folder.empty() && platform::IsExistingFile(Joined(folder, "draft_meta_info.json"))) {
    project.folder = folder;
    project.name = ReadMetaInfo(folder).name;
    if (project.name.empty()) project.name = std::string(LastPart(folder));
  } else {
    // Only the last extension is removed, so "a.b.json" becomes "a.b"; a name without a dot is
    // kept whole.
    project.name = std::string(file.substr(0, file.rfind('.')));
  }
  project.modified = platform::ModifiedTime(path).value_or(0);
  return project;
}

std::vector<Project> ProjectsIn(const std::string& draftFolder, const NoteSink& note) {
  std::vector<Project> projects = IndexedProjects(draftFolder, note);
  std::set<std::string> listed;
  for (const Project& project : projects) listed.insert(std::string(LastPart(project.folder)));
  for (const std::string& name : platform::SubfolderNames(draftFolder)) {
    const std::string folder = Joined(draftFolder, name);
    // Folders already taken from the index are left out, so that no project appears twice.
    if (listed.count(name) == 0 && IsProjectFolder(folder)) {
      Project project;
      project.folder = folder;
      projects.push_back(std::move(project));
    }
  }
  // Completing must come before sorting, since a project added from a subfolder has no time until
  // then. The stable sort leaves projects with equal times in index order, followed by the added
  // ones.
  for (Project& project : projects) project = Completed(std::move(project), note);
  std::stable_sort(projects.begin(), projects.end(),
                   [](const Project& a, const Project& b) { return a.modified > b.modified; });
  return projects;
}

}  // namespace tekora
