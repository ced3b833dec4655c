// The project window's controls: one table (kControls in window_controls.cpp) of each control's
// ID, class, text and styles, in the order Tab visits them; and where each goes as the window's
// size and scale say.
#pragma once

#include <windows.h>

#include <array>

#include "export/texts/messages.h"
#include "projects/layout.h"

namespace tekora::projects {

enum ControlId : int {
  kSearchLabelId = 100,
  kSearchId,
  kAddId,
  kListId,
  kExplanationId,
  kFormatLabelId,
  kFormatId,
  kOutputLabelId,
  kOutputId,
  kChooseId,
  kExportId,
  kCancelId,
  kOpenOutputId,
  kProgressId,
  kStatusId,
  // Added later: the numbers above are those the window tests know.
  kPairTracksId,
  kReplaceId,
  kRefreshId,
  kOnlyLabelId,
  kOnlyId,
  kWordsLabelId,
  kWordsId,
  kMoreSettingsId,
  kCopyId,
  kPreviewId,
  kAfterLastId
};
inline constexpr int kFirstControlId = kSearchLabelId;

// The window's controls by ID, once made.
class Controls {
 public:
  HWND operator[](ControlId id) const { return handles_[id - kFirstControlId]; }

  // Makes every control of kControls in `parent`, in the language of the window.
  void Create(HWND parent, Language language);
  // Gives every control `font`.
  void SetFont(HFONT font) const;
  // Places the controls in `parent`'s client area.
  void Place(HWND parent, HFONT font, Scale scale) const;

 private:
  std::array<HWND, kAfterLastId - kFirstControlId> handles_{};
};

}  // namespace tekora::projects
