// What the project window writes: the checked projects through the core's batch, the selected
// one's first cues for the preview and its whole file for the clipboard, each by the core's one
// export run with the options the settings give, on a thread of its own.
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <utility>

#include "export/batch/batch_texts.h"
#include "export/captions/result_notes.h"
#include "projects/projects_window.h"
#include "projects/window_texts.h"
#include "win/clipboard.h"
#include "win/file_system.h"
#include "win/wide_text.h"

namespace tekora::projects {
namespace {

// The most cues the preview shows, as the web page's.
constexpr std::size_t kPreviewCues = 500;

// Collects a run's output in a string the caller owns; that string must outlive the sink, which
// holds it by reference.
class StringSink : public ByteSink {
 public:
  explicit StringSink(std::string& bytes) : bytes_(bytes) {}
  void Write(std::string_view bytes) override { bytes_.append(bytes); }

 private:
  std::string& bytes_;
};

class DiscardingSink : public ByteSink {
 public:
  void Write(std::string_view) override {}
};

// One export of `draft` into `sink`, its log unread.
ExportResult ExportInto(const std::string& draft, const ExportOptions& options, ByteSink& sink) {
  ExportTarget target;
  target.file = draft;
  target.stream = &sink;
  return RunExport(draft, options, target, [](std::string_view) {});
}

// Why a run gave no cues, in the user's words: its problem, else what it noted.
std::string WhyNone(const ExportResult& result, const ExportOptions& options, Language language) {
  // A problem wins wherever it stands: of a plain note followed by a problem, the second is
  // returned. Without one the first note serves, and errorLine stands in when there are no notes.
  const std::vector<ResultNote> notes = NotesOf(result, options, language);
  for (const ResultNote& note : notes) {
    if (note.problem) return note.text;
  }
  if (!notes.empty()) return notes.front().text;
  return result.errorLine;
}

}  // namespace

void ProjectsWindow::StartExport() {
  // batch_ stays joinable from the start of its thread until Apply(Finished) joins it. Assigning a
  // new jthread over a running one would ask it to stop and block the window until it had.
  if (batch_.joinable()) return;
  std::vector<std::size_t> chosen = model_.Chosen(list_.SelectedRow());
  if (chosen.empty()) {
    SetStatus(Say(language_, Text::kNothingToExport));
    return;
  }
  // What can refuse the export comes before the rows are cleared, so a refusal leaves the earlier
  // results on show.
  std::optional<BatchSettings> settings = BatchSettingsOrSay();
  if (!settings) return;
  std::vector<Project> projects;
  projects.reserve(chosen.size());
  // The thread works on copies, in the order of chosen: projects[i] is the project of row
  // chosen[i].
  for (std::size_t row : chosen) projects.push_back(model_.At(row).project);
  if (RefusesOutput(settings->outputFolder, projects)) return;
  for (std::size_t row : chosen) {
    model_.At(row).result.clear();
    model_.At(row).outcome.reset();
    list_.ShowRow(row);
  }
  OnSelectionChanged();
  exportFolder_ = settings->outputFolder;
  exportTotal_ = projects.size();
  exportDone_ = 0;
  ::SendMessageW(controls_[kProgressId], PBM_SETRANGE32, 0, static_cast<LPARAM>(exportTotal_));
  ::SendMessageW(controls_[kProgressId], PBM_SETPOS, 0, 0);
  SetStatus(Say(language_, Text::kExporting, {"1", std::to_string(exportTotal_)}));
  SetExporting(true);
  RememberSettings();
  batch_ = std::jthread([this, projects = std::move(projects), settings = std::move(*settings),
                         chosen = std::move(chosen)](const std::stop_token& stop) {
    const BatchTally tally = ExportBatch(
        projects, settings,
        [&](std::size_t index, const Project&, const ProjectOutcome& outcome) {
          // index counts within projects and chosen turns it back into a row: with rows 2 and 5
          // chosen, index 1 posts row 5. Refresh does not relist the rows while batch_ is
          // joinable.
          inbox_.Post(Exported{chosen[index], outcome});
        },
        stop);
    // Posted once ExportBatch has returned, as the thread's last act, so the join in
    // Apply(Finished) has next to nothing to wait for.
    inbox_.Post(Finished{tally, stop.stop_requested()});
  });
}

// The batch's settings, from the window's; nothing, once the user is told, when the option
// parser refuses them.
std::optional<BatchSettings> ProjectsWindow::BatchSettingsOrSay() {
  const RunConfiguration run = Configure(settings_, language_);
  if (!run.problem.empty()) {
    SetStatus(run.problem);
    ShowError(run.problem);
    return std::nullopt;
  }
  BatchSettings settings;
  settings.options = run.options;
  settings.outputFolder = settings_.outputFolder;
  settings.existing = settings_.replace ? ExistingFiles::Replace : ExistingFiles::Number;
  settings.draftFolders = draftFolders_;
  for (const Row& row : model_.Rows()) {
    if (!row.project.folder.empty()) settings.projectFolders.push_back(row.project.folder);
  }
  return settings;
}

// Tells the user and returns true when ForbiddenOutputOf objects to the folder. StartExport passes
// the projects it is about to write; ChooseOutputFolder passes none, which leaves the draft
// folders and the folders of the listed rows to judge by.
bool ProjectsWindow::RefusesOutput(const std::string& folder,
                                   const std::vector<Project>& exported) {
  BatchSettings settings;
  settings.outputFolder = folder;
  settings.draftFolders = draftFolders_;
  for (const Row& row : model_.Rows()) {
    if (!row.project.folder.empty()) settings.projectFolders.push_back(row.project.folder);
  }
  const std::optional<ForbiddenOutput> forbidden = ForbiddenOutputOf(exported, settings);
  if (!forbidden) return false;
  const std::string refusal = ForbiddenOutputText(language_, folder, *forbidden);
  SetStatus(refusal);
  ShowError(refusal);
  return true;
}

void ProjectsWindow::Apply(const Exported& exported) {
  Row& row = model_.At(exported.row);
  row.outcome = exported.outcome;
  row.result = OutcomeText(language_, row.project, exported.outcome);
  list_.ShowRow(exported.row);
  ++exportDone_;
  ::SendMessageW(controls_[kProgressId], PBM_SETPOS, exportDone_, 0);
  // Names the project now under way: after the first of 3 it gives 2 and 3, and after the last the
  // minimum keeps it at 3 rather than 4.
  SetStatus(
      Say(language_, Text::kExporting,
          {std::to_string(std::min(exportDone_ + 1, exportTotal_)), std::to_string(exportTotal_)}));
  if (list_.SelectedRow() == exported.row) OnSelectionChanged();
}

void ProjectsWindow::Apply(const Finished& finished) {
  // Joined first: SetExporting calls OfferWords, which disables the words box if batch_ is still
  // joinable, and StartExport and Refresh return at once until it no longer is.
  if (batch_.joinable()) batch_.join();
  SetExporting(false);
  if (finished.tally.forbidden) {
    const std::string refusal =
        ForbiddenOutputText(language_, exportFolder_, *finished.tally.forbidden);
    SetStatus(refusal);
    ShowError(refusal);
    return;
  }
  std::string summary = SummaryText(language_, finished.tally);
  if (finished.stopped) summary += Say(language_, Text::kCancelled);
  SetStatus(summary);
}

void ProjectsWindow::SetExporting(bool exporting) {
  ::EnableWindow(controls_[kExportId], !exporting);
  ::EnableWindow(controls_[kCancelId], exporting);
  for (const ControlId id :
       {kFormatId, kPairTracksId, kMoreSettingsId, kOnlyId, kChooseId, kReplaceId, kRefreshId}) {
    ::EnableWindow(controls_[id], !exporting);
  }
  OfferWords();
  // GetFocus gives null when no window of this thread has the keyboard; the list then takes it, so
  // that keys reach a control again after the export.
  if (!exporting && ::GetFocus() == nullptr) ::SetFocus(controls_[kListId]);
}

void ProjectsWindow::OpenOutputFile(std::size_t row) const {
  const std::optional<ProjectOutcome>& outcome = model_.At(row).outcome;
  if (!outcome || outcome->kind != ProjectOutcome::Kind::Exported) return;
  ::ShellExecuteW(window_, L"open", WidePath(outcome->path).c_str(), nullptr, nullptr,
                  SW_SHOWNORMAL);
}

void ProjectsWindow::AskPreview() {
  const std::optional<std::size_t> selected = list_.SelectedRow();
  const std::string draft = selected ? model_.At(*selected).project.draft : std::string();
  // The draft's path and the arguments, one to a line, identify a preview, so a call that finds
  // both unchanged costs no run. The key is never empty, as ArgumentsOf gives at least --format
  // and its value; Refresh can thus clear previewKey_ to have the same draft read again.
  std::string key = draft;
  for (const std::string& argument : ArgumentsOf(settings_)) key.append("\n").append(argument);
  if (key == previewKey_) return;
  previewKey_ = std::move(key);
  // Counted up before the early return below, so that a run still under way for the former
  // selection is outdated even when there is now nothing to read.
  const unsigned asked = ++previewAsked_;
  const HWND pane = controls_[kPreviewId];
  const RunConfiguration run = Configure(settings_, language_);
  if (draft.empty() || !run.problem.empty()) {
    ShowPreview(pane, {{}, 0, run.problem}, language_);
    return;
  }
  ShowPreview(pane, {{}, 0, Say(language_, Text::kPreviewReading)}, language_);
  ExportOptions options = run.options;
  options.previewCues = kPreviewCues;
  preview_.Ask([this, asked, draft, options] {
    DiscardingSink nowhere;
    ExportResult result = ExportInto(draft, options, nowhere);
    Preview preview{std::move(result.preview), result.captions, {}};
    // A run that succeeds with no captions needs a message too, or the pane would be empty without
    // a reason.
    if (result.outcome != ExportOutcome::Exported || result.captions == 0) {
      preview.message = WhyNone(result, options, language_);
    }
    inbox_.Post(Previewed{asked, std::move(preview)});
  });
}

void ProjectsWindow::Apply(const Previewed& previewed) {
  // An answer to an older question is dropped: if draft A was asked as 1 and draft B as 2, A's
  // late preview carries 1 while previewAsked_ is 2.
  if (previewed.asked != previewAsked_) return;
  ShowPreview(controls_[kPreviewId], previewed.preview, language_);
}

void ProjectsWindow::StartCopy() {
  const std::optional<std::size_t> selected = list_.SelectedRow();
  if (!selected || model_.At(*selected).project.draft.empty()) {
    SetStatus(Say(language_, Text::kNothingToCopy));
    return;
  }
  const RunConfiguration run = Configure(settings_, language_);
  if (!run.problem.empty()) {
    SetStatus(run.problem);
    ShowError(run.problem);
    return;
  }
  const Project& project = model_.At(*selected).project;
  // Draft and name are copied, since project refers into model_, which Refresh may relist during
  // the run. With its own name the status tells what was copied even if the selection has moved.
  copy_.Ask([this, draft = project.draft, name = project.name, options = run.options] {
    std::string bytes;
    StringSink sink(bytes);
    const ExportResult result = ExportInto(draft, options, sink);
    Copied copied{{}, name, FormatShown(FormatOf(options.format)), result.captions, {}};
    if (result.outcome == ExportOutcome::Exported) {
      // A byte-order mark is a file's, not a text's.
      std::string_view text = bytes;
      if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
      copied.text = WideFromUtf8(text);
    } else {
      copied.problem = WhyNone(result, options, language_);
    }
    inbox_.Post(std::move(copied));
  });
}

void ProjectsWindow::Apply(const Copied& copied) {
  // A problem short-circuits the test, so the clipboard keeps what it had; with no problem text,
  // the failure is the clipboard's own.
  if (!copied.problem.empty() || !win::SetClipboardText(window_, copied.text)) {
    const std::string problem =
        copied.problem.empty() ? Say(language_, Text::kClipboardRefused) : copied.problem;
    SetStatus(problem);
    ShowError(problem);
    return;
  }
  SetStatus(Say(language_, Text::kCopied,
                {std::to_string(copied.captions), copied.project, copied.format}));
}

}  // namespace tekora::projects
