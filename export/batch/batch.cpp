/*
 * Exports a list of projects into one folder, with drafts read in parallel and files named in
 * order. ExportBatch first refuses a forbidden output folder, then fixes the file names and starts
 * Workers. Worker threads run Prepare, which leaves a temporary file or an outcome in the
 * project's slot; the calling thread collects the slots by index with Take, and Named publishes
 * the files. The slots and the run's flags are shared under one mutex. The other functions find
 * the draft folders and the projects that make up such a list.
 */
#include "export/batch/batch.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include "export/batch/draft_folders.h"
#include "export/base/export_error.h"
#include "export/base/output_names.h"

namespace tekora {
namespace {

ProjectOutcome Refused(ProjectOutcome::Refusal refusal, std::string detail) {
  ProjectOutcome outcome;
  outcome.refusal = refusal;
  outcome.detail = std::move(detail);
  return outcome;
}

ProjectOutcome Skipped(BatchOutput::Taken taken, std::string name, std::string path) {
  ProjectOutcome outcome;
  outcome.kind = ProjectOutcome::Kind::Skipped;
  outcome.taken = taken;
  outcome.file = std::move(name);
  outcome.path = std::move(path);
  return outcome;
}

// The folder a project's file must never be written into: its project folder, or the folder of a
// draft named on its own.
std::string FolderOf(const Project& project) {
  return project.folder.empty() ? std::string(platform::ParentOf(project.draft)) : project.folder;
}

ProjectOutcome Unexported(const ExportResult& result, const std::string& lastLine) {
  // NoTexts that carries a refusal note falls through to the draft refusal below, so that its note
  // reaches the outcome as the reason.
  if (result.outcome == ExportOutcome::NoTexts && !result.refusal) {
    return Refused(ProjectOutcome::Refusal::NoTexts, {});
  }
  ProjectOutcome outcome = Refused(ProjectOutcome::Refusal::Draft, lastLine);
  outcome.reason = result.refusal;
  outcome.kind = KindOf(result);
  // A failure is explained by the error line and the failure note, in place of the last log line
  // and the refusal note set above.
  if (outcome.kind == ProjectOutcome::Kind::Failed) {
    outcome.detail = result.errorLine;
    outcome.reason = result.failure;
  }
  return outcome;
}

// A project exported into a temporary file, not yet named; or what became of it instead.
struct Prepared {
  std::optional<ProjectOutcome> outcome;  // when there is nothing to name
  std::string temporary;
  std::size_t captions = 0;
  std::size_t segmentsLeftOut = 0;
  std::optional<PlaintextCopy> copy;
};

// Runs on the worker threads without their mutex, so calls on `output` from several workers can
// overlap, also with Publish on the calling thread. The session belongs to one worker alone.
Prepared Prepare(const Project& project, const std::string& name, const BatchSettings& settings,
                 ExportSession& session, BatchOutput& output) {
  Prepared prepared;
  if (project.draft.empty()) {
    prepared.outcome = Refused(ProjectOutcome::Refusal::NoDraft, {});
    return prepared;
  }
  if (const auto taken = output.TakenBeforeExport(name); taken != BatchOutput::Taken::No) {
    prepared.outcome = Skipped(taken, name, output.PathOf(name));
    return prepared;
  }
  ExportTarget target;
  target.file = output.TemporaryPath();
  target.replace = false;
  target.projectName = project.name;
  std::string lastLine;
  const ExportResult result = session.Run(project.draft, settings.options, target,
                                          [&](std::string_view line) { lastLine = line; });
  if (result.outcome != ExportOutcome::Exported) {
    output.Discard(target.file);
    prepared.outcome = Unexported(result, lastLine);
    return prepared;
  }
  // Set only after a successful export, so a non-empty path means there is a file still to be
  // named or discarded.
  prepared.temporary = target.file;
  prepared.captions = result.captions;
  prepared.segmentsLeftOut = result.segmentsLeftOut;
  prepared.copy = result.plaintextCopy;
  return prepared;
}

// Gives a prepared project's file its name.
ProjectOutcome Named(Prepared& prepared, const Project& project, const std::string& name,
                     BatchOutput& output) {
  // Moves the outcome out, so a Prepared can be passed here only once.
  if (prepared.outcome) return std::move(*prepared.outcome);
  BatchOutput::Placement placement;
  try {
    placement = output.Publish(prepared.temporary, name, platform::IdentityOf(project.draft));
  } catch (...) {
    ProjectOutcome outcome;
    outcome.kind = ProjectOutcome::Kind::Failed;
    outcome.detail = CurrentErrorLine();
    return outcome;
  }
  if (placement.taken != BatchOutput::Taken::No) {
    return Skipped(placement.taken, placement.name, placement.file);
  }
  ProjectOutcome outcome;
  outcome.kind = ProjectOutcome::Kind::Exported;
  outcome.file = placement.name;
  outcome.path = placement.file;
  outcome.captions = prepared.captions;
  outcome.segmentsLeftOut = prepared.segmentsLeftOut;
  outcome.copy = prepared.copy;
  return outcome;
}

// The drafts are read and exported by a few workers at once, each with its own session; their
// files are named one by one in the projects' order, so that names and reports come out as a
// run of one worker would give them.
class Workers {
 public:
  Workers(const std::vector<Project>& projects, const std::vector<std::string>& names,
          const BatchSettings& settings, BatchOutput& output, std::stop_token stop)
      : projects_(projects),
        names_(names),
        settings_(settings),
        output_(output),
        stop_(std::move(stop)),
        prepared_(projects.size()) {
    // hardware_concurrency may return 0 when the number is unknown; one worker is then used.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // With 8 cores, 10 projects get 4 workers and 3 projects get 3; an empty list starts none.
    const std::size_t count = std::min<std::size_t>({cores, kMostWorkers, projects.size()});
    for (std::size_t i = 0; i < count; ++i) threads_.emplace_back([this] { Work(); });
  }
  ~Workers() {
    {
      // Keeps workers from taking up further projects; an export already running is completed
      // before its thread can be joined. The joins must come before the sweep below, which reads
      // the slots without the lock.
      const std::lock_guard lock(mutex_);
      finished_ = true;
    }
    for (std::thread& thread : threads_) thread.join();
    for (std::optional<Prepared>& prepared : prepared_) {  // ready, but never named
      if (prepared && !prepared->temporary.empty()) output_.Discard(prepared->temporary);
    }
  }

  // Waits for the project at `index`; nothing when the run was stopped before it.
  std::optional<Prepared> Take(std::size_t index) {
    std::unique_lock lock(mutex_);
    // A project already taken up is waited for even after a stop, because its worker will still
    // fill the slot. If the run stops with next_ at 5, Take(4) waits for its result while Take(5)
    // returns nothing.
    ready_.wait(lock, [&] { return prepared_[index].has_value() || (next_ <= index && stopped_); });
    // Emptying the slot hands the temporary file over to the caller, so the destructor will not
    // discard it. The slot is never refilled: a second Take of the same index would wait forever.
    return std::exchange(prepared_[index], std::nullopt);
  }

 private:
  static constexpr std::size_t kMostWorkers = 4;

  void Work() {
    ExportSession session;
    for (;;) {
      std::size_t index;
      {
        const std::lock_guard lock(mutex_);
        if (finished_ || next_ == projects_.size()) return;
        if (stop_.stop_requested()) {
          // Set under the mutex and announced, since Take may be asleep waiting for a project that
          // no worker will now take up.
          stopped_ = true;
          ready_.notify_all();
          return;
        }
        // Claiming the index under the lock gives each project to exactly one worker.
        index = next_++;
      }
      Prepared prepared;
      // The export runs with the mutex released; holding it here would make the workers take
      // turns. An exception must also end here, as one leaving a thread's function terminates the
      // program.
      try {
        prepared = Prepare(projects_[index], names_[index], settings_, session, output_);
      } catch (...) {  // memory, say: that project's failure, not the run's end
        ProjectOutcome failed;
        failed.kind = ProjectOutcome::Kind::Failed;
        failed.detail = CurrentErrorLine();
        prepared.outcome = std::move(failed);
      }
      const std::lock_guard lock(mutex_);
      prepared_[index] = std::move(prepared);
      ready_.notify_all();
    }
  }

  // The workers read these through references, so the lists must outlive this object and stay
  // unchanged while it exists.
  const std::vector<Project>& projects_;
  const std::vector<std::string>& names_;
  const BatchSettings& settings_;
  BatchOutput& output_;
  std::stop_token stop_;
  std::mutex mutex_;
  std::condition_variable ready_;
  // One slot per project, sized before any thread starts; empty means not ready yet or already
  // taken.
  std::vector<std::optional<Prepared>> prepared_;
  std::size_t next_ = 0;  // the next project to take up
  bool stopped_ = false;
  bool finished_ = false;
  std::vector<std::thread> threads_;  // last: started once everything above is ready
};

}  // namespace

DraftFolders FindDraftFolders(const std::vector<std::string>& named, const NoteSink& note) {
  DraftFolders found;
  std::set<platform::FileIdentity> seen;
  // Only folders the user named are reported as not being folders; an editor's candidate that is
  // missing is passed over silently. Repeats are recognised by identity, not by spelling.
  const auto take = [&](std::string folder, bool byName) {
    const platform::PathFacts facts = platform::FactsOf(folder);
    if (facts.kind == platform::PathFacts::Kind::Unreadable) {
      note({Message::kCannotRead, {folder}, Note::Kind::Unreadable, {facts.failure.said}});
    } else if (facts.kind != platform::PathFacts::Kind::Folder) {
      if (byName) found.notFolders.push_back(std::move(folder));
    } else if (!facts.identity || seen.insert(*facts.identity).second) {
      found.folders.push_back(std::move(folder));
    }
  };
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
      // The limit is inclusive: with `since` at 1000, a project modified at 1000 stays and one at
      // 999 is left out.
      if (!since || project.modified >= *since) projects.push_back(std::move(project));
    }
  }
  std::stable_sort(projects.begin(), projects.end(),
                   [](const Project& a, const Project& b) { return a.modified > b.modified; });
  return projects;
}

std::optional<ForbiddenOutput> ForbiddenOutputFolder(
    const std::string& outputFolder, const std::vector<std::string>& draftFolders,
    const std::vector<std::string>& projectFolders) {
  // Draft folders are asked about first, so an output folder that matches both lists is reported
  // as a draft folder.
  if (auto folder = EditorFolderHolding(outputFolder, draftFolders, true)) {
    return ForbiddenOutput{std::move(*folder), true};
  }
  if (auto folder = EditorFolderHolding(outputFolder, projectFolders, false)) {
    return ForbiddenOutput{std::move(*folder), false};
  }
  return std::nullopt;
}

std::optional<ForbiddenOutput> ForbiddenOutputOf(const std::vector<Project>& projects,
                                                 const BatchSettings& settings) {
  std::vector<std::string> projectFolders = settings.projectFolders;
  for (const Project& project : projects) projectFolders.push_back(FolderOf(project));
  return ForbiddenOutputFolder(settings.outputFolder, settings.draftFolders, projectFolders);
}

// Encrypted is split off from the refusals here, while NoTexts is counted among them.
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

BatchTally ExportBatch(const std::vector<Project>& projects, const BatchSettings& settings,
                       const ProjectReport& report, const std::stop_token& stop) {
  BatchTally tally;
  tally.forbidden = ForbiddenOutputOf(projects, settings);
  if (tally.forbidden) return tally;
  OutputNames names;
  const std::string extension(FormatExtension(settings.options.format));
  std::vector<std::string> fileNames;
  fileNames.reserve(projects.size());
  // Names are given out in list order before any worker starts, so they do not depend on which
  // export finishes first.
  for (const Project& project : projects) fileNames.push_back(names.For(project.name, extension));
  BatchOutput output(settings.outputFolder, settings.existing);
  // Declared after the names and the output it refers to, so it is destroyed first: on leaving,
  // the threads are joined and unnamed temporary files discarded while both still exist.
  Workers workers(projects, fileNames, settings, output, stop);
  for (std::size_t i = 0; i < projects.size() && !stop.stop_requested(); ++i) {
    std::optional<Prepared> prepared = workers.Take(i);
    if (!prepared) break;
    // Naming, counting and reporting happen on the calling thread, so `report` is not called from
    // several threads at once.
    const ProjectOutcome outcome = Named(*prepared, projects[i], fileNames[i], output);
    tally.Count(outcome.kind);
    if (report) report(i, projects[i], outcome);
  }
  return tally;
}

}  // namespace tekora
