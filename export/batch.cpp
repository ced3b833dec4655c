/*
 * Finds the projects to export and exports them one after another into a single output folder.
 * FindDraftFolders gives the folders, ProjectsOf turns them into a list with the newest first, and
 * ExportBatch walks that list. ProjectExport has a draft exported to a temporary file, which
 * BatchOutput then gives its final name. One session and one output serve the whole run, and an
 * outcome is tallied and reported before the next project starts.
 */
#include "export/batch.h"

#include <algorithm>
#include <set>

#include "export/draft_folders.h"
#include "export/export_error.h"
#include "export/output_names.h"

namespace tekora {
namespace {

// One project: exported through a temporary file and named, or why not.
class ProjectExport {
 public:
  ProjectExport(const BatchSettings& settings, ExportSession& session, BatchOutput& output)
      : settings_(settings), session_(session), output_(output) {}

  ProjectOutcome Run(const Project& project, const std::string& name) {
    ProjectOutcome outcome;
    if (project.draft.empty()) return Refused(ProjectOutcome::Refusal::NoDraft, {});
    // Asked before the export, so that a name already taken costs no reading of the draft. Publish
    // can still find the name taken afterwards, so its answer is checked too.
    if (const auto taken = output_.TakenBeforeExport(name); taken != BatchOutput::Taken::No) {
      return Skipped(taken, output_.PathOf(name));
    }
    ExportTarget target;
    target.file = output_.TemporaryPath();
    target.replace = false;
    std::string lastLine;
    // Only the newest log line is kept, copied out of the view; Unexported uses it as the detail
    // of a refusal.
    const ExportResult result = session_.Run(project.draft, settings_.options, target,
                                             [&](std::string_view line) { lastLine = line; });
    if (result.outcome != ExportOutcome::Exported) {
      output_.Discard(target.file);
      return Unexported(result, lastLine);
    }
    BatchOutput::Placement placement;
    // An exception while naming becomes this project's Failed outcome, so the loop in ExportBatch
    // goes on to the next one.
    try {
      placement = output_.Publish(target.file, name, platform::IdentityOf(project.draft));
    } catch (...) {
      outcome.kind = ProjectOutcome::Kind::Failed;
      outcome.detail = CurrentErrorLine();
      return outcome;
    }
    if (placement.taken != BatchOutput::Taken::No) return Skipped(placement.taken, placement.file);
    outcome.kind = ProjectOutcome::Kind::Exported;
    outcome.file = placement.name;
    outcome.captions = result.captions;
    outcome.segmentsLeftOut = result.segmentsLeftOut;
    return outcome;
  }

 private:
  static ProjectOutcome Refused(ProjectOutcome::Refusal refusal, std::string detail) {
    ProjectOutcome outcome;
    outcome.refusal = refusal;
    outcome.detail = std::move(detail);
    return outcome;
  }
  static ProjectOutcome Skipped(BatchOutput::Taken taken, std::string path) {
    ProjectOutcome outcome;
    outcome.kind = ProjectOutcome::Kind::Skipped;
    outcome.taken = taken;
    outcome.file = std::move(path);
    return outcome;
  }
  // NoTexts has a refusal of its own and drops the log line. Other results start as a refusal of
  // the draft, and KindOf then sets the kind; for a failure the error line replaces the log line.
  static ProjectOutcome Unexported(const ExportResult& result, const std::string& lastLine) {
    if (result.outcome == ExportOutcome::NoTexts) {
      return Refused(ProjectOutcome::Refusal::NoTexts, {});
    }
    ProjectOutcome outcome = Refused(ProjectOutcome::Refusal::Draft, lastLine);
    outcome.kind = KindOf(result);
    if (outcome.kind == ProjectOutcome::Kind::Failed) outcome.detail = result.errorLine;
    return outcome;
  }

  const BatchSettings& settings_;
  ExportSession& session_;
  BatchOutput& output_;
};

}  // namespace

DraftFolders FindDraftFolders(const std::vector<std::string>& named, const NoteSink& note) {
  DraftFolders found;
  std::set<platform::FileIdentity> seen;
  // If D and D/ name the same folder, the second insert into `seen` returns false and that path is
  // dropped. A folder without an identity cannot be compared, so it is kept.
  const auto take = [&](std::string folder, bool byName) {
    const platform::PathFacts facts = platform::FactsOf(folder);
    if (facts.kind == platform::PathFacts::Kind::Unreadable) {
      note({Message::kCannotRead, {folder, facts.failure}, Note::Kind::Unreadable});
    } else if (facts.kind != platform::PathFacts::Kind::Folder) {
      if (byName) found.notFolders.push_back(std::move(folder));
    } else if (!facts.identity || seen.insert(*facts.identity).second) {
      found.folders.push_back(std::move(folder));
    }
  };
  // Named folders replace the editors' own entirely: when none of them is usable, no folders are
  // returned and the candidates are not tried.
  if (!named.empty()) {
    for (const std::string& folder : named) take(folder, true);
    return found;
  }
  for (std::string& folder : CandidateDraftFolders(CurrentEditorEnvironment())) {
    take(std::move(folder), false);
  }
  return found;
}

std::vector<Project> ProjectsOf(const std::vector<std::string>& draftFolders, const NoteSink& note,
                                std::optional<std::int64_t> since) {
  std::vector<Project> projects;
  for (const std::string& folder : draftFolders) {
    for (Project& project : ProjectsIn(folder, note)) {
      if (!since || project.modified >= *since) projects.push_back(std::move(project));
    }
  }
  // Stable, so projects changed at the same moment keep the order in which they were collected.
  std::stable_sort(projects.begin(), projects.end(),
                   [](const Project& a, const Project& b) { return a.modified > b.modified; });
  return projects;
}

ProjectOutcome::Kind KindOf(const ExportResult& result) {
  switch (result.outcome) {
    case ExportOutcome::Exported: return ProjectOutcome::Kind::Exported;
    case ExportOutcome::Refused:
      return result.encrypted ? ProjectOutcome::Kind::Encrypted : ProjectOutcome::Kind::Refused;
    case ExportOutcome::NoTexts: return ProjectOutcome::Kind::Refused;
    case ExportOutcome::Failed: break;
  }
  return ProjectOutcome::Kind::Failed;
}

void BatchTally::Count(ProjectOutcome::Kind kind) {
  using Kind = ProjectOutcome::Kind;
  switch (kind) {
    case Kind::Exported: ++exported; break;
    case Kind::Skipped: ++skipped; break;
    case Kind::Encrypted: ++encrypted; break;
    case Kind::Refused: ++refused; break;
    case Kind::Failed: ++failed; break;
  }
}

// A stop takes effect between projects: the one in hand is still finished, counted and reported.
BatchTally ExportBatch(const std::vector<Project>& projects, const BatchSettings& settings,
                       const ProjectReport& report, std::stop_token stop) {
  OutputNames names;
  BatchOutput output(settings.outputFolder, settings.replaceOlder);
  ExportSession session;
  ProjectExport exporter(settings, session, output);
  const std::string extension(FormatExtension(settings.options.format));
  BatchTally tally;
  for (std::size_t i = 0; i < projects.size() && !stop.stop_requested(); ++i) {
    const ProjectOutcome outcome =
        exporter.Run(projects[i], names.For(projects[i].name, extension));
    tally.Count(outcome.kind);
    if (report) report(i, projects[i], outcome);
  }
  return tally;
}

}  // namespace tekora
