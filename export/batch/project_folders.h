// The editor's projects: a draft folder holds one folder per project, indexed by
// root_meta_info.json; a project folder holds the draft and draft_meta_info.json.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "export/base/path_text.h"
#include "export/base/time_text.h"
#include "export/texts/messages.h"

namespace tekora {

struct Project {
  std::string name;           // as the editor shows it: draft_name, else the folder's name
  std::string folder;         // the project folder
  std::string draft;          // its draft file; empty when the folder holds none
  std::int64_t modified = 0;  // last change, in microseconds since 1970
};

// Told about anything off in a draft folder or a project (an index entry that names no folder,
// a timeline that is not there, ...), one note at a time; the reading goes on.
using NoteSink = std::function<void(const Note& note)>;

// The draft of a project folder: the main timeline's draft_info.json named by
// Timelines/project.json; else draft_content.json or draft_info.json, the more recently changed
// when both are there. Empty when there is none.
std::string ProjectDraft(const std::string& folder, const NoteSink& note);

// Whether a folder is one of the editor's project folders: it holds a draft, the project's
// draft_meta_info.json, or Timelines/project.json.
bool IsProjectFolder(const std::string& folder);

// The project a path names: a project folder, or a draft file (whose project is the folder
// holding it, when that folder has the editor's draft_meta_info.json).
Project ProjectAt(const std::string& path, const NoteSink& note);

// The projects of a draft folder, newest first: those root_meta_info.json lists (or
// root_draft_meta_info.json, its name before JianYing 2.5.1), joined with every project folder
// it does not list. Only folders directly inside the draft folder are ever read.
std::vector<Project> ProjectsIn(const std::string& draftFolder, const NoteSink& note);

// The index's and meta files' times are microseconds since 1970; some editions write seconds or
// milliseconds instead, which are told apart by their size.
std::int64_t MicrosecondsFromEditorTime(double time);

}  // namespace tekora
