// Many projects at once, for every front end: the draft folders to read, the projects they hold,
// and exporting a list of projects into one folder, each into a file named after it. A front end
// only says what it is told here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "export/batch/batch_output.h"
#include "export/batch/project_folders.h"
#include "export/captions/export_run.h"

namespace tekora {

struct DraftFolders {
  std::vector<std::string> folders;     // to read, each once
  std::vector<std::string> notFolders;  // named, but not folders
};

// The draft folders of a run: those `named` (by the user) when there are any, else the editors'
// own that exist on this system; a folder written two ways (D and D/, C:/x and c:\X) once.
// A folder that cannot be read is noted as Unreadable.
DraftFolders FindDraftFolders(const std::vector<std::string>& named, const NoteSink& note);

// The projects of the draft folders, newest first over all of them together; with `since`
// (microseconds since 1970), only those changed since then.
std::vector<Project> ProjectsOf(const std::vector<std::string>& draftFolders, const NoteSink& note,
                                std::optional<std::int64_t> since = std::nullopt);

// What became of one project of a batch.
struct ProjectOutcome {
  enum class Kind { Exported, Skipped, Encrypted, Refused, Failed };
  enum class Refusal { NoDraft, Draft, NoTexts };

  Kind kind = Kind::Refused;
  std::string file;  // Exported or Skipped: the name in the output folder
  std::string path;  // Exported: the file's whole path; Skipped: the whole path that is taken
  BatchOutput::Taken taken = BatchOutput::Taken::No;  // Skipped: what has the name
  std::size_t captions = 0;                           // Exported
  std::size_t segmentsLeftOut = 0;                    // Exported
  Refusal refusal = Refusal::NoDraft;                 // Refused
  std::string detail;  // Refused for the draft: the export's log line; Failed: the error line
  std::optional<Note> reason;         // Refused or Failed: why, as a person is told
  std::optional<PlaintextCopy> copy;  // Exported from the plaintext copy of an encrypted draft
};

// An export's result as a batch counts it.
ProjectOutcome::Kind KindOf(const ExportResult& result);

// Where a batch must not write: the output folder is a draft folder it reads, or lies inside
// one, or it is the folder of a project, where a project's name could be the name of one of the
// editor's files (draft_content, root_meta_info).
struct ForbiddenOutput {
  std::string folder;  // the editor's folder it is, or lies inside
  bool draftFolder = false;
};

struct BatchTally {
  std::size_t exported = 0, skipped = 0, encrypted = 0, refused = 0, failed = 0;
  // The batch wrote nothing: its output folder is one of the editor's.
  std::optional<ForbiddenOutput> forbidden;

  std::size_t Projects() const { return exported + skipped + encrypted + refused + failed; }
  void Count(ProjectOutcome::Kind kind);
};

struct BatchSettings {
  ExportOptions options;
  std::string outputFolder;
  ExistingFiles existing = ExistingFiles::Skip;
  // The editor's draft folders the projects come from: nothing is written into them or inside
  // them. Nor into the folder of any project exported, or of any of `projectFolders` (projects a
  // front end shows besides).
  std::vector<std::string> draftFolders;
  std::vector<std::string> projectFolders;
};

// The editor's folder that `outputFolder` is, or lies inside (of the draft folders), by the
// folders' identities, links resolved; nothing when it may be written into.
std::optional<ForbiddenOutput> ForbiddenOutputFolder(
    const std::string& outputFolder, const std::vector<std::string>& draftFolders,
    const std::vector<std::string>& projectFolders);

// The editor's folder that a batch of `projects` with `settings` would refuse to write into
// (ForbiddenOutputFolder over the settings' folders and those of the projects): what ExportBatch
// checks first, for a front end to tell before it starts one.
std::optional<ForbiddenOutput> ForbiddenOutputOf(const std::vector<Project>& projects,
                                                 const BatchSettings& settings);

// Told after each project: its place in the list, the project, what became of it.
using ProjectReport =
    std::function<void(std::size_t index, const Project& project, const ProjectOutcome& outcome)>;

// Exports the projects in their order, through BatchOutput: each into a file named after it
// (OutputNames), read by one ExportSession. One project's failure never stops the others; a
// stop requested through `stop` ends the run between two projects. An output folder of the
// editor's (ForbiddenOutputOf) is refused before anything is read or written: nothing is
// reported then, and the tally says why.
BatchTally ExportBatch(const std::vector<Project>& projects, const BatchSettings& settings,
                       const ProjectReport& report, const std::stop_token& stop = {});

}  // namespace tekora
