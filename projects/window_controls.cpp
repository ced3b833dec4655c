/*
 * Makes the window's controls from one table and lays them out in nested boxes. Create has to run
 * first, since SetFont and Place work on the handles it stores. Place measures the texts in the
 * font it is given and the drop-downs by their items, so it belongs after the lists are filled and
 * has to run again when the font, the scale or the window's size changes.
 */
#include "projects/window_controls.h"

#include <commctrl.h>

#include <algorithm>
#include <optional>
#include <string>

#include "projects/window_texts.h"
#include "win/wide_text.h"

namespace tekora::projects {
namespace {

struct ControlSpec {
  ControlId id;
  const wchar_t* windowClass;
  std::optional<Text> text;  // none: made without one
  DWORD style;               // besides WS_CHILD and WS_VISIBLE
  DWORD exStyle = 0;
};

// Labels are as high as the boxes beside them; SS_CENTERIMAGE centres their text in that height.
constexpr DWORD kLabel = SS_LEFT | SS_CENTERIMAGE;
constexpr DWORD kButton = WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kCheckBox = WS_TABSTOP | BS_AUTOCHECKBOX;
constexpr DWORD kDropDown = WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
// LVS_SHOWSELALWAYS keeps the selected row marked while the focus is in another control.
constexpr DWORD kReport = WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SINGLESEL;

// Every control, in the order Tab visits them.
constexpr ControlSpec kControls[] = {
    {kSearchLabelId, WC_STATICW, Text::kSearch, kLabel},
    {kSearchId, WC_EDITW, std::nullopt, WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE},
    {kAddId, WC_BUTTONW, Text::kAdd, kButton},
    {kRefreshId, WC_BUTTONW, Text::kRefresh, kButton},
    {kListId, WC_LISTVIEWW, std::nullopt, kReport, WS_EX_CLIENTEDGE},
    {kExplanationId, WC_STATICW, std::nullopt, SS_LEFT | SS_NOPREFIX},
    {kPreviewId, WC_LISTVIEWW, std::nullopt, kReport | LVS_NOSORTHEADER, WS_EX_CLIENTEDGE},
    {kFormatLabelId, WC_STATICW, Text::kFormat, kLabel},
    {kFormatId, WC_COMBOBOXW, std::nullopt, kDropDown},
    {kPairTracksId, WC_BUTTONW, Text::kPairTracks, kCheckBox},
    {kMoreSettingsId, WC_BUTTONW, Text::kMoreSettings, kButton},
    {kOnlyLabelId, WC_STATICW, Text::kOnly, kLabel},
    {kOnlyId, WC_COMBOBOXW, std::nullopt, kDropDown},
    {kWordsLabelId, WC_STATICW, Text::kWords, kLabel},
    {kWordsId, WC_COMBOBOXW, std::nullopt, kDropDown},
    {kOutputLabelId, WC_STATICW, Text::kOutputFolder, kLabel},
    {kOutputId, WC_EDITW, std::nullopt, WS_TABSTOP | ES_AUTOHSCROLL | ES_READONLY,
     WS_EX_CLIENTEDGE},
    {kChooseId, WC_BUTTONW, Text::kChoose, kButton},
    {kReplaceId, WC_BUTTONW, Text::kReplace, kCheckBox},
    {kExportId, WC_BUTTONW, Text::kExport, WS_TABSTOP | BS_DEFPUSHBUTTON},
    {kCancelId, WC_BUTTONW, Text::kCancel, kButton | WS_DISABLED},
    {kOpenOutputId, WC_BUTTONW, Text::kOpenOutputFolder, kButton},
    {kCopyId, WC_BUTTONW, Text::kCopy, kButton},
    {kProgressId, PROGRESS_CLASSW, std::nullopt, 0},
    {kStatusId, STATUSCLASSNAMEW, std::nullopt, SBARS_SIZEGRIP},
};
// Ties the table's length to the range of ids, so an id added without a row here stops the build.
static_assert(std::size(kControls) == kAfterLastId - kFirstControlId, "every control once");

// The rectangle is in screen coordinates, which does not matter to a difference. If the call
// fails, the zeroed box gives 0.
int Height(HWND control) {
  RECT box{};
  ::GetWindowRect(control, &box);
  return box.bottom - box.top;
}

}  // namespace

void Controls::Create(HWND parent, Language language) {
  const HINSTANCE instance = ::GetModuleHandleW(nullptr);
  for (const ControlSpec& row : kControls) {
    const std::wstring text = row.text ? WideFromUtf8(Say(language, *row.text)) : L"";
    // Stored by id, not by place in the table, so rows can be moved to change the Tab order
    // without touching the lookup. The controls have no size until Place runs. For a child window
    // the menu argument carries the control's id.
    handles_[row.id - kFirstControlId] = ::CreateWindowExW(
        row.exStyle, row.windowClass, text.c_str(), WS_CHILD | WS_VISIBLE | row.style, 0, 0, 0, 0,
        parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(row.id)), instance, nullptr);
  }
  for (const ControlId list : {kListId, kPreviewId}) {
    // These styles are the list view's own and can't be passed to CreateWindowExW as exStyle. Only
    // the project list gets check boxes.
    ListView_SetExtendedListViewStyle((*this)[list], LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER |
                                                         LVS_EX_LABELTIP |
                                                         (list == kListId ? LVS_EX_CHECKBOXES : 0));
  }
}

// A control uses the font without owning it, so the font has to outlive its use here.
void Controls::SetFont(HFONT font) const {
  for (HWND control : handles_) {
    ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  }
}

void Controls::Place(HWND parent, HFONT font, Scale scale) const {
  const Controls& c = *this;
  RECT client{};
  ::GetClientRect(parent, &client);
  const int margin = scale(8), gap = scale(6);
  const int line = LineHeight(parent, font);
  const int height = line + scale(10);
  // A drop-down's window height includes its opened list, so these boxes need it besides the
  // height of the row.
  const int list = height * 7;  // a drop-down's list below its box
  const auto fit = [&](ControlId id) { return TextWidth(c[id], font) + scale(24); };
  // The status bar's height is taken off the bottom, as the bar itself is in none of the boxes
  // below.
  const RECT area{margin, margin, client.right - margin,
                  client.bottom - Height(c[kStatusId]) - margin};
  const int width = area.right - area.left;

  Box search = Box::Row(gap);
  search.Add(c[kSearchLabelId], fit(kSearchLabelId))
      .Add(c[kSearchId], scale(240))
      .Add(c[kAddId], fit(kAddId))
      .Add(c[kRefreshId], fit(kRefreshId));

  // The boxes of the three rows below one another, after labels of one width.
  const int label = std::max({fit(kFormatLabelId), fit(kOnlyLabelId), fit(kOutputLabelId)});
  // The row holds four controls, hence three gaps.
  const int besideFormat = fit(kPairTracksId) + fit(kMoreSettingsId) + 3 * gap;
  Box format = Box::Row(gap);
  // The format box is as wide as its widest item asks, but gives way so that the controls after it
  // stay inside the window. With a width of 700, a label of 90 and 310 beside it, 300 is left, and
  // a box that asks for 420 gets 300. The max keeps a very narrow window from giving a negative
  // width.
  format.Add(c[kFormatLabelId], label)
      .AddDropDown(c[kFormatId],
                   std::min(ItemsWidth(c[kFormatId], font) + scale(40),
                            std::max(0, width - label - besideFormat)),
                   list)
      .Add(c[kPairTracksId], fit(kPairTracksId))
      .Add(c[kMoreSettingsId], fit(kMoreSettingsId));
  Box read = Box::Row(gap);
  read.Add(c[kOnlyLabelId], label)
      .AddDropDown(c[kOnlyId], ItemsWidth(c[kOnlyId], font) + scale(40), list)
      .Add(c[kWordsLabelId], fit(kWordsLabelId))
      .AddDropDown(c[kWordsId], ItemsWidth(c[kWordsId], font) + scale(40), list);
  Box output = Box::Row(gap);
  output.Add(c[kOutputLabelId], label)
      .Add(c[kOutputId], 0, 1)
      .Add(c[kChooseId], fit(kChooseId))
      .Add(c[kReplaceId], fit(kReplaceId));
  // Export and Cancel share the width of the wider text, so they match in each language.
  const int button = std::max({fit(kExportId), fit(kCancelId), scale(88)});
  Box buttons = Box::Row(gap);
  buttons.Add(c[kExportId], button)
      .Add(c[kCancelId], button)
      .Add(c[kOpenOutputId], fit(kOpenOutputId))
      .Add(c[kCopyId], std::max(fit(kCopyId), scale(88)))
      .Add(c[kProgressId], 0, 1);

  Box page = Box::Column(gap);
  // The explanation has room for three lines, since a result is followed by its file's path on a
  // line of its own and either may wrap. The two lists take the height that the fixed rows leave,
  // in shares of 3 and 2.
  page.Add(std::move(search), height)
      .Add(c[kListId], 0, 3)
      .Add(c[kExplanationId], 3 * line + scale(4))
      .Add(c[kPreviewId], 0, 2)
      .Add(std::move(format), height)
      .Add(std::move(read), height)
      .Add(std::move(output), height)
      .Add(std::move(buttons), height);
  page.Place(area);
}

}  // namespace tekora::projects
