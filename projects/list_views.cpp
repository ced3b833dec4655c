/*
 * Fills the two list views and translates between list items and model rows. Each project item
 * carries its model row in lParam, so a row is found again whatever the sorting or filter. While
 * ProjectList writes check boxes or refills the list it raises filling_, which the window's
 * notification handler reads to tell such changes from the user's. The preview is simply rebuilt
 * each time, with redrawing off until it is complete.
 */
#include "projects/list_views.h"

#include <commctrl.h>

#include <algorithm>
#include <utility>

#include "projects/window_texts.h"
#include "win/wide_text.h"

namespace tekora::projects {
namespace {

void InsertItem(HWND list, int at, const std::string& text, LPARAM param) {
  // A mutable copy, since the structure wants a writable pointer; the list view keeps its own copy
  // of the text, so this one may go when the function ends.
  std::wstring wide = WideFromUtf8(text);
  LVITEMW item{};
  item.mask = LVIF_TEXT | LVIF_PARAM;
  item.iItem = at;
  item.pszText = wide.data();
  item.lParam = param;
  ListView_InsertItem(list, &item);
}

void SetCell(HWND list, int item, int column, const std::string& text) {
  std::wstring wide = WideFromUtf8(text);
  ListView_SetItemText(list, item, column, wide.data());
}

}  // namespace

void AddColumns(HWND list, std::span<const ColumnSpec> columns, Language language, Scale scale) {
  for (std::size_t at = 0; at < columns.size(); ++at) {
    std::wstring title = WideFromUtf8(Say(language, columns[at].title));
    LVCOLUMNW entry{};
    entry.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM | LVCF_FMT;
    entry.fmt = columns[at].alignment == Alignment::Right ? LVCFMT_RIGHT : LVCFMT_LEFT;
    entry.cx = scale(columns[at].width);
    entry.pszText = title.data();
    // The column's own index, which a click on its header reports back as the column to sort by.
    entry.iSubItem = static_cast<int>(at);
    ListView_InsertColumn(list, static_cast<int>(at), &entry);
  }
}

void FitLastColumn(HWND list, int least) {
  const HWND header = ListView_GetHeader(list);
  const int last = Header_GetItemCount(header) - 1;
  // A list without columns yet has nothing to widen.
  if (last < 0) return;
  RECT inside{};
  ::GetClientRect(list, &inside);
  int others = 0;
  for (int column = 0; column < last; ++column) others += ListView_GetColumnWidth(list, column);
  // With 800 pixels inside and 500 taken by the others the last column gets 300; with 600 inside
  // and a least width of 240 it gets 240 and the list scrolls sideways.
  ListView_SetColumnWidth(list, last, std::max<int>(least, inside.right - others));
}

void ProjectList::ShowRows() {
  // Read before the items are deleted, as the list view is the only place that holds the
  // selection.
  const std::optional<std::size_t> selected = SelectedRow();
  filling_ = true;
  ::SendMessageW(list_, WM_SETREDRAW, FALSE, 0);
  ListView_DeleteAllItems(list_);
  const std::vector<std::size_t>& shown = model_.Shown();
  for (std::size_t at = 0; at < shown.size(); ++at) {
    InsertItem(list_, static_cast<int>(at), model_.CellText(shown[at], kName),
               static_cast<LPARAM>(shown[at]));
    Fill(static_cast<int>(at), shown[at]);
    // An empty selection equals no row, and a selected row that the filter now hides is simply not
    // selected again. The state is set while filling_ is up, so the window does not take it for a
    // new selection.
    if (selected == shown[at]) {
      ListView_SetItemState(list_, static_cast<int>(at), LVIS_SELECTED | LVIS_FOCUSED,
                            LVIS_SELECTED | LVIS_FOCUSED);
    }
  }
  ::SendMessageW(list_, WM_SETREDRAW, TRUE, 0);
  filling_ = false;
}

void ProjectList::ShowRow(std::size_t row) {
  const int item = ItemOf(row);
  // A row hidden by the filter has no item; its text is read from the model when it is shown
  // again.
  if (item >= 0) Fill(item, row);
}

void ProjectList::Fill(int item, std::size_t row) {
  for (int column = 0; column < kColumnCount; ++column) {
    SetCell(list_, item, column, model_.CellText(row, column));
  }
  // The former value is put back rather than false: ShowRows calls this in the middle of its own
  // filling, and what it does after would otherwise pass for the user's changes.
  const bool wasFilling = std::exchange(filling_, true);
  ListView_SetCheckState(list_, item, model_.At(row).checked);
  filling_ = wasFilling;
}

void ProjectList::CheckShown() {
  filling_ = true;
  // Item -1 means every item in the list, so rows the filter hides keep their checks. The model is
  // not touched here; the caller checks its rows as well.
  ListView_SetCheckState(list_, -1, TRUE);
  filling_ = false;
}

void ProjectList::Select(std::size_t row) {
  const int item = ItemOf(row);
  if (item < 0) return;
  // filling_ is left alone here, so the window hears of this selection as it would of a click.
  ListView_SetItemState(list_, item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  ListView_EnsureVisible(list_, item, FALSE);
}

std::optional<std::size_t> ProjectList::SelectedRow() const {
  // Without a selection the search gives -1, which RowOfItem turns into no row.
  return RowOfItem(ListView_GetNextItem(list_, -1, LVNI_SELECTED));
}

// The list view's items are the model's shown rows, in its order, as the last ShowRows left them.
std::optional<std::size_t> ProjectList::RowOfItem(int item) const {
  // Clicks beside the items arrive as -1.
  if (item < 0 || item >= ListView_GetItemCount(list_)) return std::nullopt;
  LVITEMW entry{};
  entry.mask = LVIF_PARAM;
  entry.iItem = item;
  if (!ListView_GetItem(list_, &entry)) return std::nullopt;
  return static_cast<std::size_t>(entry.lParam);
}

int ProjectList::ItemOf(std::size_t row) const {
  LVFINDINFOW find{};
  find.flags = LVFI_PARAM;
  find.lParam = static_cast<LPARAM>(row);
  // Searches from the first item; -1 when the row is not shown.
  return ListView_FindItem(list_, -1, &find);
}

void ShowPreview(HWND list, const Preview& preview, Language language) {
  ::SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  ListView_DeleteAllItems(list);
  int item = 0;
  for (const PreviewCue& cue : preview.cues) {
    // The preview's items stand for no model row, so their parameter is 0.
    InsertItem(list, item, PreviewTime(cue.start), 0);
    SetCell(list, item, 1, PreviewTime(cue.end));
    SetCell(list, item, 2, OnOneLine(cue.text));
    ++item;
  }
  // A message given goes before the count of further captions. With 20 cues read out of 300
  // captions and no message, the closing line names 20 and 300; when the cues are all there is, no
  // line is added.
  std::string last = preview.message;
  if (last.empty() && preview.captions > preview.cues.size()) {
    last = Say(language, Text::kPreviewMore,
               {std::to_string(preview.cues.size()), std::to_string(preview.captions)});
  }
  if (!last.empty()) {
    // After the loop `item` is the index past the last cue. The line goes in the text column, the
    // times staying empty.
    InsertItem(list, item, "", 0);
    SetCell(list, item, 2, last);
  }
  ::SendMessageW(list, WM_SETREDRAW, TRUE, 0);
}

}  // namespace tekora::projects
