// The project window: the editors' projects in a list, their caption counts and forms filled in
// from a background thread, the checked ones exported through the core's batch on a worker
// thread, the selected one's first cues previewed and its captions copied, each by the core's
// one export run on a thread of its own. The threads only post what they find; the window shows
// it. Its parts: the rows (row_model.h), the list views (list_views.h), the controls and their
// places (window_controls.h), the settings (window_settings.h, settings_registry.h, the dialog in
// more_settings.h); this class's own work is in projects_window.cpp (the messages),
// window_listing.cpp (the list), window_options.cpp (the settings' controls) and
// window_export.cpp (export, preview and copy).
#pragma once

#include <windows.h>

#include <cstddef>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "export/batch/batch.h"
#include "export/draft/draft_survey.h"
#include "export/texts/messages.h"
#include "projects/background.h"
#include "projects/layout.h"
#include "projects/list_views.h"
#include "projects/row_model.h"
#include "projects/window_controls.h"
#include "projects/window_settings.h"
#include "win/scoped_win.h"

namespace tekora::projects {

inline constexpr wchar_t kWindowClass[] = L"TekoraProjectsWindow";

// A second start hands its paths over in a WM_COPYDATA of this kind: UTF-8, each ended by NUL.
inline constexpr ULONG_PTR kPathsData = 0x54504A31;  // "TPJ1"

class ProjectsWindow {
 public:
  ProjectsWindow(Language language, const std::vector<std::string>& paths);
  ProjectsWindow(const ProjectsWindow&) = delete;
  ProjectsWindow& operator=(const ProjectsWindow&) = delete;
  ~ProjectsWindow();

  HWND Window() const { return window_; }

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
  struct Previewed {
    unsigned asked;  // the preview asked for last when this one was: an older one is dropped
    Preview preview;
  };
  struct Copied {
    std::wstring text;    // for the clipboard; empty when nothing was exported
    std::string project;  // its name
    std::string format;   // as the window shows it
    std::size_t captions = 0;
    std::string problem;  // why nothing was copied
  };
  using Event = std::variant<Surveyed, Exported, Finished, Previewed, Copied>;

  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void OnCommand(int id, int code);
  LRESULT OnNotify(const NMHDR& header);
  void OnDpiChanged(int dpi, const RECT& suggested);
  void OnClose();
  // No event goes to the window any more; every thread is stopped and joined.
  void StopThreads();
  void ApplyFont();
  void PlaceOnMonitor();
  void Layout();
  void TakeEvents();

  // The list (window_listing.cpp).
  void LoadEditorProjects();
  std::vector<Listed> Listing();
  void AddPaths(const std::vector<std::string>& paths);
  void StartSurvey(std::size_t from);
  void StopSurveys();
  // The draft folders read again: projects gone are dropped, new ones come in.
  void Refresh();
  void Apply(const Surveyed& surveyed);
  void SayListed();
  void ShowRows();
  void OnSelectionChanged();

  // The settings (window_options.cpp).
  void FillChoices();
  void ShowSettings();
  void TakeChoices();
  void RememberSettings() const;
  // The word timings offered as the chosen format has them: none for a format without times.
  void OfferWords();
  void OpenMoreSettings();
  void ChooseOutputFolder();
  void ChooseProjectFolder();

  // The export, the preview and Copy (window_export.cpp).
  void StartExport();
  // Says why nothing is written into `folder` when it is one of the editor's, before any export
  // starts: true then.
  bool RefusesOutput(const std::string& folder, const std::vector<Project>& exported);
  std::optional<BatchSettings> BatchSettingsOrSay();
  void Apply(const Exported& exported);
  void Apply(const Finished& finished);
  void SetExporting(bool exporting);
  void OpenOutputFile(std::size_t row) const;
  void AskPreview();
  void Apply(const Previewed& previewed);
  void StartCopy();
  void Apply(const Copied& copied);

  void SetStatus(const std::string& text);
  void ShowError(const std::string& text);

  Language language_;
  HWND window_ = nullptr;
  Controls controls_;
  win::GdiObject<HFONT> font_;
  Scale scale_;

  RowModel model_;
  ProjectList list_;
  WindowSettings settings_;
  std::string exportFolder_;               // the output folder of the last export
  std::vector<std::string> draftFolders_;  // the editors' draft folders the list was read from
  std::size_t exportTotal_ = 0, exportDone_ = 0;
  unsigned listing_ = 0;       // counts the refreshes: a survey of the rows before one is dropped
  unsigned previewAsked_ = 0;  // counts the previews asked for
  std::string previewKey_;     // the draft and options of the last: the same is not asked again

  Inbox<Event> inbox_;
  std::vector<std::jthread> surveys_;
  std::jthread batch_;
  LatestJob preview_;
  LatestJob copy_;
};

}  // namespace tekora::projects
