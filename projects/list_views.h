// The window's two list views: the projects, drawn from the row model, and the preview of the
// selected project's first cues.
#pragma once

#include <windows.h>

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "export/captions/export_run.h"
#include "projects/layout.h"
#include "projects/row_model.h"

namespace tekora::projects {

// Adds `columns`, each with its title, width and alignment.
void AddColumns(HWND list, std::span<const ColumnSpec> columns, Language language, Scale scale);

// Widens the last column to the width the others leave, never below `least`.
void FitLastColumn(HWND list, int least);

// The projects' list view, showing the rows the model shows in its order.
class ProjectList {
 public:
  explicit ProjectList(const RowModel& model) : model_(model) {}
  void Attach(HWND list) { list_ = list; }

  // Every shown row again, the selection kept.
  void ShowRows();
  // One row's cells and check box again.
  void ShowRow(std::size_t row);
  void CheckShown();
  void Select(std::size_t row);

  std::optional<std::size_t> SelectedRow() const;
  std::optional<std::size_t> RowOfItem(int item) const;
  // Whether the list view is being filled: its check box changes are not the user's then.
  bool Filling() const { return filling_; }

 private:
  int ItemOf(std::size_t row) const;
  void Fill(int item, std::size_t row);

  HWND list_ = nullptr;
  const RowModel& model_;
  bool filling_ = false;
};

// What the preview pane shows.
struct Preview {
  std::vector<PreviewCue> cues;
  std::size_t captions = 0;  // in the whole file
  std::string message;       // instead of cues: why there are none, or that they are read
};

void ShowPreview(HWND list, const Preview& preview, Language language);

}  // namespace tekora::projects
