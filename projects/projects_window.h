// The project window: the editors' projects in a list, their caption counts and forms filled in
// from a background thread, the checked ones exported through the core's batch on a worker
// thread. The threads only post what they find; the window shows it.
#pragma once

#include <windows.h>

#include <cstddef>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "export/batch/batch.h"
#include "export/draft/draft_survey.h"
#include "export/texts/messages.h"
#include "projects/layout.h"
#include "win/scoped_win.h"

namespace tekora::projects {

inline constexpr wchar_t kWindowClass[] = L"TekoraProjectsWindow";

// A second start hands its paths over in a WM_COPYDATA of this kind: UTF-8, each ended by NUL.
inline constexpr ULONG_PTR kPathsData = 0x54504A31;  // "TPJ1"

struct Row {
  explicit Row(Project listed, std::string addedBy = {})
      : project(std::move(listed)), added(std::move(addedBy)) {}

  Project project;
  std::string added;  // the path the user added it by; empty for the editors' own projects
  std::optional<DraftSurvey> survey;  // once the background thread has read the draft
  bool checked = false;
  std::optional<ProjectOutcome> outcome;  // once exported
  std::string result;                     // the outcome as the Result column says it
  std::string file;                       // the file written, when one was
};

class ProjectsWindow {
 public:
  ProjectsWindow(Language language, std::vector<std::string> paths);
  ProjectsWindow(const ProjectsWindow&) = delete;
  ProjectsWindow& operator=(const ProjectsWindow&) = delete;
  ~ProjectsWindow();

  HWND Handle() const { return window_; }

  // Whether `message` is a key of the window's own (F5), which it has then acted on: for the
  // message loop, before the dialog keys.
  bool TakeKey(const MSG& message);

 private:
  struct Surveyed {
    unsigned listing;  // of the list's rows as they were then: a refresh makes new ones
    std::size_t row;
    DraftSurvey survey;
  };
  struct Exported {
    std::size_t row;
    ProjectOutcome outcome;
  };
  struct Finished {
    BatchTally tally;
    bool stopped;
  };
  using Event = std::variant<Surveyed, Exported, Finished>;

  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

  void CreateControls();
  void ApplyFont();
  void PlaceOnMonitor();
  void Layout();
  void OnCommand(int id, int code);
  LRESULT OnNotify(const NMHDR& header);
  void OnDpiChanged(int dpi, const RECT& suggested);
  void OnClose();
  // No event goes to the window any more; the threads are stopped and joined.
  void StopThreads();

  // The list.
  void FillColumns();
  void LoadEditorProjects();
  void AddPaths(const std::vector<std::string>& paths);
  void StartSurvey(std::size_t from);
  void StopSurveys();
  // The draft folders read again: projects gone are dropped, new ones come in.
  void Refresh();
  std::vector<Row> EditorRows(std::vector<Row>& before);
  std::vector<Row> AddedRows(std::vector<Row>& before, const std::vector<Row>& listed) const;
  void Select(std::size_t row);
  void SayListed();
  void FitResultColumn();
  void ShowRows();
  void ShowRow(std::size_t row);
  int ItemOf(std::size_t row) const;
  std::optional<std::size_t> RowOfItem(int item) const;
  std::optional<std::size_t> SelectedRow() const;
  bool Matches(const Row& row) const;
  void SortBy(int column);
  void CheckAll();
  void ExplainSelection();
  std::string Explanation(const Row& row) const;
  std::wstring CellText(const Row& row, int column) const;

  // The options.
  void FillFormats();
  void LoadOptions();
  void SaveOptions() const;
  // Whether the bilingual tracks' cues are stacked into one (--pair-tracks).
  bool PairsTracks() const;
  // Whether files of the same name are replaced (--force) instead of numbered.
  bool ReplacesFiles() const;
  // Which kind of the editor's text is read (--only), and what becomes of the words' times.
  TextKinds OnlyKinds() const;
  WordTimings Words() const;
  OutputFormat ChosenFormat() const;
  // The word timings offered as the chosen format has them: none for a format without times.
  void OfferWords();
  void ChooseOutputFolder();
  void ChooseProjectFolder();

  // The export.
  void StartExport();
  std::vector<std::size_t> ChosenRows() const;
  BatchSettings Settings() const;
  // Says why nothing is written into `folder` when it is one of the editor's, before any export
  // starts: true then.
  bool RefusesOutput(const std::string& folder, const std::vector<Project>& exported);
  void TakeEvents();
  void Apply(const Surveyed& surveyed);
  void Apply(const Exported& exported);
  void Apply(const Finished& finished);
  void SetExporting(bool exporting);
  void OpenOutputFile(std::size_t row) const;
  void SetStatus(const std::string& text);
  void ShowError(const std::string& text);

  void Post(Event event);

  Language language_;
  HWND window_ = nullptr;
  HWND searchLabel_ = nullptr, search_ = nullptr, add_ = nullptr, refresh_ = nullptr;
  HWND list_ = nullptr, explanation_ = nullptr;
  HWND formatLabel_ = nullptr, format_ = nullptr, pairTracks_ = nullptr;
  HWND onlyLabel_ = nullptr, only_ = nullptr, wordsLabel_ = nullptr, words_ = nullptr;
  HWND outputLabel_ = nullptr, output_ = nullptr, choose_ = nullptr, replace_ = nullptr;
  HWND export_ = nullptr, cancel_ = nullptr, openOutput_ = nullptr, progress_ = nullptr;
  HWND status_ = nullptr;
  win::GdiObject<HFONT> font_;
  Scale scale_;

  std::vector<Row> rows_;
  std::vector<std::size_t> shown_;  // the rows in the list, in its order
  int sortColumn_ = -1;             // -1: the core's order, newest first
  bool sortDescending_ = false;
  bool showing_ = false;  // the list is being filled: its check-box changes are not the user's
  std::string outputFolder_;
  std::string exportFolder_;               // the output folder of the last export
  std::vector<std::string> draftFolders_;  // the editors' draft folders the list was read from
  std::size_t exportTotal_ = 0, exportDone_ = 0;

  unsigned listing_ = 0;  // counts the refreshes: a survey of the rows before one is dropped

  std::mutex eventsMutex_;
  std::vector<Event> events_;
  HWND eventsTarget_ = nullptr;        // told of events; nothing once the window closes
  std::vector<std::jthread> surveys_;  // joined before the events they post to go
  std::jthread batch_;
};

}  // namespace tekora::projects
