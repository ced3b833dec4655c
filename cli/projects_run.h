// tekora-export over the editor's projects: what the core's listing and batch report, printed.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/options/arguments.h"
#include "export/batch/batch.h"
#include "export/texts/messages.h"

namespace tekora::cli {

// The program's arguments and exit statuses, as the options room reads and defines them.
using options::Arguments;
using enum options::ExitStatus;

using TextSink = std::function<void(std::string_view text)>;

// Where a run over projects says what it finds, and in which language.
struct Reporter {
  Language language;
  TextSink out;
  TextSink err;
  mutable bool toldOfUnreadable = false;

  std::string Say(Message message, std::initializer_list<std::string_view> args = {}) const {
    return tekora::Say(language, message, args);
  }
  void Note(const tekora::Note& note) const;
  NoteSink Notes() const {
    return [this](const tekora::Note& note) { Note(note); };
  }
  void Problem(Message message, std::initializer_list<std::string_view> args = {}) const;
  // `status`, made at least 1 when something could not be read.
  int Status(int status) const;
};

// The exit status of one export, by what became of it.
int StatusOf(ProjectOutcome::Kind kind);

// The draft folders of --list and --all (FindDraftFolders), saying on `err` what it cannot use.
std::vector<std::string> DraftFolders(const Arguments& args, const Reporter& reporter);

// --list: one line per project on `out`, newest first over all the folders together; tab-separated
// for scripts, or in aligned columns under a heading for a terminal. Returns the exit status.
int ListProjects(const std::vector<std::string>& draftFolders, const Reporter& reporter,
                 bool forTerminal);

// The projects a run over several drafts exports: every project of the draft folders (--all,
// changed since `since`, microseconds since 1970), or one per DRAFT argument.
std::vector<Project> ProjectsToExport(const Arguments& args,
                                      const std::vector<std::string>& draftFolders,
                                      std::optional<std::int64_t> since, const Reporter& reporter);

// Exports the projects into `outputFolder` (ExportBatch), with a line of progress for each and a
// summary on `err`; an output folder that is, or lies inside, one of `draftFolders`, or is a
// project's folder, is a usage error. Returns the exit status.
int ExportProjects(const std::vector<Project>& projects, const Arguments& args,
                   const std::string& outputFolder, const std::vector<std::string>& draftFolders,
                   const Reporter& reporter);

}  // namespace tekora::cli
