// tekora-export over the editor's projects: listing the draft folders, and exporting several
// drafts in one run.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "export/messages.h"
#include "export/projects.h"

namespace tekora::cli {

using TextSink = std::function<void(std::string_view text)>;

// Where a run over projects says what it finds, and in which language.
struct Reporter {
  Language language;
  TextSink out;
  TextSink err;

  std::string Say(Message message, std::initializer_list<std::string_view> args = {}) const {
    return tekora::Say(language, message, args);
  }
  void Note(const tekora::Note& note) const;
  void Problem(Message message, std::initializer_list<std::string_view> args = {}) const;
  // The run's exit status: `status`, but at least kRefused once a note has told of something
  // that could not be read, since what was listed or exported is then not all there is.
  int Status(int status) const;

  mutable bool toldOfUnreadable = false;
};

// The draft folders of --list and --all: those named by --drafts-dir that are folders, else the
// editors' own that exist on this system, each folder once however it is written. Says on `err`
// what it cannot use.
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

// Exports each project into `outputFolder`, in a file named after it, with a line of progress
// for each and a summary on `err`. One project's failure never stops the others.
int ExportProjects(const std::vector<Project>& projects, const Arguments& args,
                   const std::string& outputFolder, const Reporter& reporter);

}  // namespace tekora::cli
