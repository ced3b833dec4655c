#include "cli/projects_run.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "cli/messages.h"
#include "export/output_names.h"
#include "cli/terminal_text.h"
#include "export/batch_output.h"
#include "export/draft_folders.h"
#include "export/export_error.h"
#include "export/draft_survey.h"
#include "export/platform.h"

namespace tekora::cli {
namespace {

std::string Summary(const BatchTally& tally, const Reporter& reporter) {
  const std::size_t projects = tally.Projects();
  std::string line = reporter.Say(projects == 1 ? Message::kProject : Message::kProjects,
                                  {std::to_string(projects)});
  line += reporter.Say(Message::kExportedCount, {std::to_string(tally.exported)});
  auto add = [&](std::size_t number, Message message) {
    if (number > 0) line += reporter.Say(message, {std::to_string(number)});
  };
  add(tally.encrypted, Message::kEncryptedCount);
  add(tally.skipped, Message::kSkippedCount);
  add(tally.refused, Message::kRefusedCount);
  add(tally.failed, Message::kFailedCount);
  return line + "\n";
}

int StatusOf(const BatchTally& tally) {
  return tally.failed > 0                      ? kUnexpected
         : tally.refused + tally.encrypted > 0 ? kRefused
                                               : kExported;
}

std::string SkippedLine(const ProjectOutcome& outcome, const Reporter& reporter) {
  switch (outcome.taken) {
    case BatchOutput::Taken::NotAFile:
      return reporter.Say(Message::kSkippedNotAFile, {outcome.file});
    case BatchOutput::Taken::IsTheDraft:
      return reporter.Say(Message::kSkippedIsTheDraft, {outcome.file});
    default: return reporter.Say(Message::kSkippedExists, {outcome.file});
  }
}

std::string RefusedLine(const Project& project, const ProjectOutcome& outcome,
                        const Reporter& reporter) {
  switch (outcome.refusal) {
    case ProjectOutcome::Refusal::NoDraft:
      return reporter.Say(Message::kRefused,
                          {reporter.Say(Message::kNoDraftInProject, {project.folder})});
    case ProjectOutcome::Refusal::NoTexts: return reporter.Say(Message::kRefusedNoTexts);
    case ProjectOutcome::Refusal::Draft: break;
  }
  if (outcome.reason) {
    return reporter.Say(Message::kRefused, {outcome.reason->In(reporter.language)});
  }
  return reporter.Say(Message::kRefused, {outcome.detail});
}

// What became of one project, as its progress line tells it.
std::string OutcomeLine(const Project& project, const ProjectOutcome& outcome,
                        const Reporter& reporter) {
  using Kind = ProjectOutcome::Kind;
  switch (outcome.kind) {
    case Kind::Exported: {
      std::string line =
          reporter.Say(outcome.captions == 1 ? Message::kCaptionWritten : Message::kCaptionsWritten,
                       {std::to_string(outcome.captions), outcome.file});
      if (outcome.segmentsLeftOut > 0) {
        line += reporter.Say(Message::kLeftOutAside, {std::to_string(outcome.segmentsLeftOut)});
      }
      if (outcome.copy) {
        line += reporter.Say(Message::kFromPlaintextCopy,
                             {outcome.copy->path, LastChangeShown(outcome.copy->modified)});
      }
      return line;
    }
    case Kind::Skipped: return SkippedLine(outcome, reporter);
    case Kind::Encrypted:
      return reporter.Say(Message::kEncryptedOutcome,
                          {reporter.Say(Message::kEncryptedAdviceShort)});
    case Kind::Refused: return RefusedLine(project, outcome, reporter);
    case Kind::Failed: break;
  }
  return outcome.detail;
}

}  // namespace

void Reporter::Note(const tekora::Note& note) const {
  if (note.kind == tekora::Note::Kind::Unreadable) toldOfUnreadable = true;
  // Paths and ids read from the editor's files reach a terminal: shown harmless and short.
  tekora::Note shown = note;
  for (std::string& argument : shown.arguments) argument = Shown(argument);
  err(NoteLine(language, shown.In(language)));
}

int Reporter::Status(int status) const {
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
    case Kind::Failed: break;
  }
  return kUnexpected;
}

std::vector<std::string> DraftFolders(const Arguments& args, const Reporter& reporter) {
  const tekora::DraftFolders found = FindDraftFolders(args.draftsDirs, reporter.Notes());
  for (const std::string& folder : found.notFolders)
    reporter.Problem(Message::kNotAFolder, {folder});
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
    for (std::size_t at = 0; at <= names.size();) {
      const std::size_t tab = std::min(names.find('\t', at), names.size());
      heading.push_back(names.substr(at, tab - at));
      at = tab + 1;
    }
    rows.push_back(std::move(heading));
  }
  for (const Project& project : ProjectsOf(draftFolders, reporter.Notes())) {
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
  if (args.all) return ProjectsOf(draftFolders, reporter.Notes(), since);
  std::vector<Project> projects;
  for (const std::string& draft : args.drafts) {
    projects.push_back(ProjectAt(draft, reporter.Notes()));
  }
  return projects;
}

int ExportProjects(const std::vector<Project>& projects, const Arguments& args,
                   const std::string& outputFolder, const Reporter& reporter) {
  BatchSettings settings;
  settings.options = args.Options();
  settings.outputFolder = outputFolder;
  settings.replaceOlder = args.force;
  const BatchTally tally = ExportBatch(
      projects, settings,
      [&](std::size_t index, const Project& project, const ProjectOutcome& outcome) {
        std::string line = "[";
        line.append(std::to_string(index + 1)).append("/").append(std::to_string(projects.size()));
        reporter.err(line.append("] ")
                         .append(Shown(project.name))
                         .append(": ")
                         .append(Shown(OutcomeLine(project, outcome, reporter), 2000))
                         .append("\n"));
      });
  reporter.err(Summary(tally, reporter));
  return reporter.Status(StatusOf(tally));
}

}  // namespace tekora::cli
