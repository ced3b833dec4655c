// The project window's list: the projects of the editors' draft folders and those the user
// added, each draft surveyed on a thread of its own.
#include <windows.h>
#include <commctrl.h>

#include <utility>

#include "export/base/platform.h"
#include "projects/projects_window.h"
#include "projects/window_texts.h"
#include "win/wide_text.h"

namespace tekora::projects {
namespace {

bool Exists(const std::string& path) {
  return platform::IsFolder(path) || platform::IsExistingFile(path);
}

// What is off in a draft folder shows in the rows: the window needs no note of it.
void Ignored(const Note&) {}

}  // namespace

void ProjectsWindow::LoadEditorProjects() {
  model_.Relist(Listing());
  ShowRows();
  SayListed();
  StartSurvey(0);
}

// The editors' projects, newest first, then those the user added that are still there.
std::vector<Listed> ProjectsWindow::Listing() {
  draftFolders_ = FindDraftFolders({}, Ignored).folders;
  std::vector<Listed> listed;
  for (Project& project : ProjectsOf(draftFolders_, Ignored)) {
    listed.push_back({std::move(project), {}});
  }
  for (std::string& path : model_.AddedPaths()) {
    if (Exists(path)) listed.push_back({ProjectAt(path, Ignored), std::move(path)});
  }
  return listed;
}

void ProjectsWindow::AddPaths(const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  std::vector<Listed> added;
  added.reserve(paths.size());
  for (const std::string& path : paths) added.push_back({ProjectAt(path, Ignored), path});
  const std::size_t from = model_.Add(std::move(added));
  ShowRows();
  SayListed();
  StartSurvey(from);
}

void ProjectsWindow::StartSurvey(std::size_t from) {
  std::vector<std::pair<std::size_t, std::string>> drafts;
  for (std::size_t row = from; row < model_.Rows().size(); ++row) {
    if (model_.At(row).project.draft.empty()) {
      model_.At(row).survey = DraftSurvey{};
      list_.ShowRow(row);
    } else {
      drafts.emplace_back(row, model_.At(row).project.draft);
    }
  }
  if (drafts.empty()) return;
  surveys_.emplace_back(
      [this, listing = listing_, drafts = std::move(drafts)](const std::stop_token& stop) {
        for (const auto& [row, draft] : drafts) {
          if (stop.stop_requested()) return;
          inbox_.Post(Surveyed{listing, row, SurveyDraft(draft)});
        }
      });
}

void ProjectsWindow::StopSurveys() {
  for (std::jthread& survey : surveys_) survey.request_stop();
  surveys_.clear();  // each joins as it goes, once its draft is read
}

void ProjectsWindow::Refresh() {
  if (batch_.joinable()) return;  // its rows are those it reports on
  StopSurveys();
  ++listing_;
  const std::optional<std::size_t> selected = list_.SelectedRow();
  const std::optional<Project> selectedProject =
      selected ? std::optional<Project>(model_.At(*selected).project) : std::nullopt;
  ListView_DeleteAllItems(controls_[kListId]);  // its items name the rows as they were
  model_.Relist(Listing());
  previewKey_.clear();  // the selected draft may have changed
  ShowRows();
  if (selectedProject) {
    if (const std::optional<std::size_t> same = model_.Find(*selectedProject)) list_.Select(*same);
  }
  SayListed();
  StartSurvey(0);
}

void ProjectsWindow::Apply(const Surveyed& surveyed) {
  if (surveyed.listing != listing_ || surveyed.row >= model_.Rows().size()) return;
  model_.At(surveyed.row).survey = surveyed.survey;
  list_.ShowRow(surveyed.row);
  if (list_.SelectedRow() == surveyed.row) OnSelectionChanged();
}

void ProjectsWindow::SayListed() {
  const std::size_t rows = model_.Rows().size();
  SetStatus(draftFolders_.empty() && rows == 0
                ? Say(language_, Text::kNoDraftFolder)
                : Say(language_, Text::kListed, {std::to_string(rows)}));
}

void ProjectsWindow::ShowRows() {
  list_.ShowRows();
  FitLastColumn(controls_[kListId], scale_(kColumns[kResult].width));  // for a scroll bar
  OnSelectionChanged();
}

// The line under the list says what there is to say of the selected row, the preview shows its
// captions.
void ProjectsWindow::OnSelectionChanged() {
  const std::optional<std::size_t> selected = list_.SelectedRow();
  const std::string text = selected ? model_.Explanation(*selected) : std::string();
  ::SetWindowTextW(controls_[kExplanationId], WideFromUtf8(text).c_str());
  AskPreview();
}

}  // namespace tekora::projects
