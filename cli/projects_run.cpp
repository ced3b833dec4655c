/*
 * Lists projects or exports them as a batch, and turns what happened into an exit status. The
 * folders from DraftFolders feed ListProjects and ProjectsToExport, whose projects go on to
 * ExportProjects. They share one Reporter: a note of the Unreadable kind sets its toldOfUnreadable
 * flag, which Reporter::Status reads to raise the status, so Status has to be called after the
 * work that may send notes.
 */
#include "cli/projects_run.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "cli/stderr_lines.h"
#include "export/base/output_names.h"
#include "cli/terminal_text.h"
#include "export/batch/batch_output.h"
#include "export/batch/batch_texts.h"
#include "export/batch/draft_folders.h"
#include "export/base/export_error.h"
#include "export/draft/draft_survey.h"
#include "export/base/platform.h"

namespace tekora::cli {
namespace {

// One failed project decides the status of the whole batch, even beside refused ones; a refused or
// encrypted project counts next, even when the rest were exported.
int StatusOf(const BatchTally& tally) {
  return tally.failed > 0                      ? kUnexpected
         : tally.refused + tally.encrypted > 0 ? kRefused
                                               : kExported;
}

}  // namespace

void Reporter::Note(const tekora::Note& note) const {
  // The flag is mutable because notes arrive through a const Reporter; once set here it stays set
  // for the rest of the run.
  if (note.kind == tekora::Note::Kind::Unreadable) toldOfUnreadable = true;
  // Paths and ids read from the editor's files reach a terminal: shown harmless and short.
  tekora::Note shown = note;
  for (std::string& argument : shown.arguments) argument = Shown(argument);
  err(NoteLine(language, shown.In(language)));
}

int Reporter::Status(int status) const {
  // Only a status below kRefused is raised, so a more serious result is not hidden by an
  // unreadable item.
  return toldOfUnreadable && status < kRefused ? kRefused : status;
}

void Reporter::Problem(Message message, std::initializer_list<std::string_view> args) const {
  err(ProblemLine(Say(message, args)));
}

int StatusOf(ProjectOutcome::Kind kind) {
  using Kind = ProjectOutcome::Kind;
  switch (kind) {
    case Kind::Exported:
    case Kind::Skipped: return kExported;
    case Kind::Encrypted:
    case Kind::Refused: return kRefused;
    // Failed shares the return after the switch, which also covers a value outside the
    // enumerators.
    case Kind::Failed: break;
  }
  return kUnexpected;
}

std::vector<std::string> DraftFolders(const Arguments& args, const Reporter& reporter) {
  const tekora::DraftFolders found = FindDraftFolders(args.draftsDirs, reporter.Notes());
  for (const std::string& folder : found.notFolders)
    reporter.Problem(Message::kNotAFolder, {folder});
  // An empty result gets this message only when the user named no folders; named ones that are not
  // folders were reported one by one above.
  if (found.folders.empty() && args.draftsDirs.empty()) {
    reporter.Problem(Message::kNoDraftFolderFound);
  }
  return found.folders;
}

int ListProjects(const std::vector<std::string>& draftFolders, const Reporter& reporter,
                 bool forTerminal) {
  if (draftFolders.empty()) return kRefused;
  std::vector<std::vector<std::string>> rows;
  if (forTerminal) {
    std::vector<std::string> heading;
    const std::string names = reporter.Say(Message::kListHeading);
    // The heading is one message with tabs between the column names. "a\tb" gives "a" from 0 and
    // "b" from 2, then `at` becomes 4, past the size of 3, and the loop ends; `<=` keeps an empty
    // last name after a final tab.
    for (std::size_t at = 0; at <= names.size();) {
      const std::size_t tab = std::min(names.find('\t', at), names.size());
      heading.push_back(names.substr(at, tab - at));
      at = tab + 1;
    }
    rows.push_back(std::move(heading));
  }
  for (const Project& project : ProjectsOf(draftFolders, reporter.Notes())) {
    // A project without a draft path is still listed, with a default survey instead of one read
    // from a file.
    const DraftSurvey survey = project.draft.empty() ? DraftSurvey{} : SurveyDraft(project.draft);
    rows.push_back({Shown(project.name), LastChangeShown(project.modified),
                    survey.captions ? std::to_string(*survey.captions) : "-",
                    // The word scripts read, or the user's own on a terminal.
                    FormShown(survey, reporter.language, forTerminal), Shown(project.folder)});
  }
  if (forTerminal) {
    reporter.out(AlignedColumns(rows));
    return reporter.Status(kExported);
  }
  // Shown has already made spaces of tabs and line breaks in the project's name and folder, so
  // neither can add a column or split a row for a script.
  for (const auto& row : rows) {
    std::string line;
    for (const std::string& cell : row) line.append(line.empty() ? "" : "\t").append(cell);
    reporter.out(line + "\n");
  }
  return reporter.Status(kExported);
}

std::vector<Project> ProjectsToExport(const Arguments& args,
                                      const std::vector<std::string>& draftFolders,
                                      std::optional<std::int64_t> since, const Reporter& reporter) {
  // `since` filters only this branch: drafts named as arguments are taken as given, in their
  // order, repeats included.
  if (args.all) return ProjectsOf(draftFolders, reporter.Notes(), since);
  std::vector<Project> projects;
  for (const std::string& draft : args.drafts) {
    projects.push_back(ProjectAt(draft, reporter.Notes()));
  }
  return projects;
}

int ExportProjects(const std::vector<Project>& projects, const Arguments& args,
                   const std::string& outputFolder, const std::vector<std::string>& draftFolders,
                   const Reporter& reporter) {
  BatchSettings settings;
  settings.options = args.Options();
  settings.outputFolder = outputFolder;
  settings.existing = args.force ? ExistingFiles::Replace : ExistingFiles::Skip;
  settings.draftFolders = draftFolders;
  const BatchTally tally = ExportBatch(
      projects, settings,
      [&](std::size_t index, const Project& project, const ProjectOutcome& outcome) {
        // The index counts from 0, so the first of 12 projects shows as "[1/12]". The outcome may
        // run to 2000 code points, where the name is cut at the usual 200.
        std::string line = "[";
        line.append(std::to_string(index + 1)).append("/").append(std::to_string(projects.size()));
        reporter.err(line.append("] ")
                         .append(Shown(project.name))
                         .append(": ")
                         .append(Shown(OutcomeText(reporter.language, project, outcome), 2000))
                         .append("\n"));
      });
  // A forbidden output folder ends the run without a summary, and kUsage is returned directly,
  // whatever notes were sent.
  if (tally.forbidden) {
    reporter.err(
        ProblemLine(ForbiddenOutputText(reporter.language, outputFolder, *tally.forbidden)) +
        reporter.Say(Message::kTryHelp) + "\n");
    return kUsage;
  }
  reporter.err(SummaryText(reporter.language, tally) + "\n");
  // The flag may have been set as early as the search for draft folders, so a batch in which
  // nothing failed or was refused can still return kRefused.
  return reporter.Status(StatusOf(tally));
}

}  // namespace tekora::cli
