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

std::string ShownTime(std::int64_t microseconds) {
  const platform::LocalTime local = platform::LocalTimeAt(microseconds);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", local.year, local.month, local.day,
                local.hour, local.minute);
  return text;
}

struct Tally {
  std::size_t exported = 0, exists = 0, encrypted = 0, refused = 0, failed = 0;

  std::string Summary(std::size_t projects, const Reporter& reporter) const {
    const std::string count = std::to_string(projects);
    std::string line =
        reporter.Say(projects == 1 ? Message::kProject : Message::kProjects, {count});
    line += reporter.Say(Message::kExportedCount, {std::to_string(exported)});
    auto add = [&](std::size_t number, Message message) {
      if (number > 0) line += reporter.Say(message, {std::to_string(number)});
    };
    add(encrypted, Message::kEncryptedCount);
    add(exists, Message::kSkippedCount);
    add(refused, Message::kRefusedCount);
    add(failed, Message::kFailedCount);
    return line + "\n";
  }

  int Status() const {
    return failed > 0 ? kUnexpected : refused + encrypted > 0 ? kRefused : kExported;
  }
};

std::string Skipped(BatchOutput::Taken taken, const std::string& file, Tally& tally,
                    const Reporter& reporter) {
  ++tally.exists;
  switch (taken) {
    case BatchOutput::Taken::NotAFile: return reporter.Say(Message::kSkippedNotAFile, {file});
    case BatchOutput::Taken::IsTheDraft: return reporter.Say(Message::kSkippedIsTheDraft, {file});
    default: return reporter.Say(Message::kSkippedExists, {file});
  }
}

// What became of one project, as its progress line tells it.
std::string ExportOne(const Project& project, const Arguments& args, ExportSession& session,
                      BatchOutput& output, const std::string& name, Tally& tally,
                      const Reporter& reporter) {
  if (project.draft.empty()) {
    ++tally.refused;
    return reporter.Say(Message::kRefusedNoDraft, {project.folder});
  }
  if (const auto taken = output.TakenBeforeExport(name); taken != BatchOutput::Taken::No) {
    return Skipped(taken, output.PathOf(name), tally, reporter);
  }
  ExportTarget target;
  target.file = output.TemporaryPath();
  target.replace = false;
  std::string lastLine;
  const ExportResult result = session.Run(project.draft, args.Options(), target,
                                          [&](std::string_view line) { lastLine = line; });
  if (result.outcome != ExportOutcome::Exported) output.Discard(target.file);
  switch (result.outcome) {
    case ExportOutcome::Exported: break;
    case ExportOutcome::Refused:
      if (result.encrypted) {
        ++tally.encrypted;
        return reporter.Say(Message::kEncryptedOutcome,
                            {reporter.Say(Message::kEncryptedAdviceShort)});
      }
      ++tally.refused;
      return reporter.Say(Message::kRefused, {lastLine});
    case ExportOutcome::NoTexts: ++tally.refused; return reporter.Say(Message::kRefusedNoTexts);
    case ExportOutcome::Failed: ++tally.failed; return result.errorLine;
  }
  BatchOutput::Placement placement;
  try {
    placement = output.Publish(target.file, name, platform::IdentityOf(project.draft));
  } catch (const ExportError& error) {
    ++tally.failed;
    return error.ClassName() + ": " + error.what();
  }
  if (placement.taken != BatchOutput::Taken::No) {
    return Skipped(placement.taken, placement.file, tally, reporter);
  }
  ++tally.exported;
  const std::string count = std::to_string(result.captions);
  std::string line =
      reporter.Say(result.captions == 1 ? Message::kCaptionWritten : Message::kCaptionsWritten,
                   {count, placement.name});
  if (result.segmentsLeftOut > 0) {
    line += reporter.Say(Message::kLeftOutAside, {std::to_string(result.segmentsLeftOut)});
  }
  return line;
}

// The form of a project's captions in --list: the word scripts read, or the user's own on a
// terminal.
std::string FormShown(std::string_view form, const Reporter& reporter, bool forTerminal) {
  if (!forTerminal) return std::string(form);
  static constexpr std::pair<std::string_view, Message> kForms[] = {
      {"bracketed", Message::kFormBracketed}, {"markup", Message::kFormMarkup},
      {"json", Message::kFormJson},           {"plain", Message::kFormPlain},
      {"mixed", Message::kFormMixed},         {"none", Message::kFormNone},
      {"encrypted", Message::kFormEncrypted}, {"unreadable", Message::kFormUnreadable}};
  for (const auto& [name, message] : kForms) {
    if (form == name) return reporter.Say(message);
  }
  return std::string(form);
}

std::vector<Project> AllProjects(const std::vector<std::string>& draftFolders,
                                 const Reporter& reporter) {
  const NoteSink note = [&reporter](const tekora::Note& n) { reporter.Note(n); };
  std::vector<Project> projects;
  for (const std::string& folder : draftFolders) {
    for (Project& project : ProjectsIn(folder, note)) projects.push_back(std::move(project));
  }
  std::stable_sort(projects.begin(), projects.end(),
                   [](const Project& a, const Project& b) { return a.modified > b.modified; });
  return projects;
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

std::vector<std::string> DraftFolders(const Arguments& args, const Reporter& reporter) {
  std::vector<std::string> folders;
  std::set<platform::FileIdentity> seen;
  // D and D/, or C:/x and c:\X where case does not count, are one folder, read once.
  const auto take = [&](std::string folder, bool named) {
    const platform::PathFacts facts = platform::FactsOf(folder);
    if (facts.kind == platform::PathFacts::Kind::Unreadable) {
      reporter.Note({Message::kCannotRead, {folder, facts.failure}, Note::Kind::Unreadable});
    } else if (facts.kind != platform::PathFacts::Kind::Folder) {
      if (named) reporter.Problem(Message::kNotAFolder, {folder});
    } else if (!facts.identity || seen.insert(*facts.identity).second) {
      folders.push_back(std::move(folder));
    }
  };
  if (!args.draftsDirs.empty()) {
    for (const std::string& folder : args.draftsDirs) take(folder, true);
    return folders;
  }
  for (std::string& folder : CandidateDraftFolders(CurrentEditorEnvironment())) {
    take(std::move(folder), false);
  }
  if (folders.empty()) reporter.Problem(Message::kNoDraftFolderFound);
  return folders;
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
  for (const Project& project : AllProjects(draftFolders, reporter)) {
    const DraftSurvey survey = project.draft.empty() ? DraftSurvey{} : SurveyDraft(project.draft);
    rows.push_back({Shown(project.name), ShownTime(project.modified),
                    survey.captions ? std::to_string(*survey.captions) : "-",
                    FormShown(survey.form, reporter, forTerminal), Shown(project.folder)});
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
  std::vector<Project> projects;
  if (!args.all) {
    const NoteSink note = [&reporter](const tekora::Note& n) { reporter.Note(n); };
    for (const std::string& draft : args.drafts) projects.push_back(ProjectAt(draft, note));
    return projects;
  }
  for (Project& project : AllProjects(draftFolders, reporter)) {
    if (!since || project.modified >= *since) projects.push_back(std::move(project));
  }
  return projects;
}

int ExportProjects(const std::vector<Project>& projects, const Arguments& args,
                   const std::string& outputFolder, const Reporter& reporter) {
  OutputNames names;
  BatchOutput output(outputFolder, args.force);
  ExportSession session;
  Tally tally;
  const std::string extension(FormatExtension(args.format));
  for (std::size_t i = 0; i < projects.size(); ++i) {
    const Project& project = projects[i];
    const std::string name = names.For(project.name, extension);
    const std::string outcome = ExportOne(project, args, session, output, name, tally, reporter);
    std::string line = "[";
    line.append(std::to_string(i + 1)).append("/").append(std::to_string(projects.size()));
    reporter.err(line.append("] ")
                     .append(Shown(project.name))
                     .append(": ")
                     .append(Shown(outcome, 2000))
                     .append("\n"));
  }
  reporter.err(tally.Summary(projects.size(), reporter));
  return tally.Status();
}

}  // namespace tekora::cli
