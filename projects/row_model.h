// The project window's list without the list view: its rows (a project, its survey, its check
// and its result), the search filter, the order of a column and each cell's text. Portable, so
// that the tests run it anywhere; what needs the system's locale (comparing names as the user's
// language sorts them, finding a word in a name) is given to it by the window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/batch/batch.h"
#include "export/draft/draft_survey.h"
#include "export/texts/messages.h"
#include "projects/window_texts.h"

namespace tekora::projects {

struct Row {
  explicit Row(Project listed, std::string addedBy = {})
      : project(std::move(listed)), added(std::move(addedBy)) {}

  Project project;
  std::string added;  // the path the user added it by; empty for the editors' own projects
  std::optional<DraftSurvey> survey;  // once the background thread has read the draft
  bool checked = false;
  std::optional<ProjectOutcome> outcome;  // once exported
  std::string result;                     // the outcome as the Result column says it
};

enum class Alignment { Left, Right };

// How a column's rows are ordered when its heading is clicked.
enum class SortKind {
  Text,    // by the cell's text, as the user's language sorts it
  Time,    // by the project's last change, newest first at the first click
  Number,  // by the caption count, a draft not read yet or unreadable first
};

struct ColumnSpec {
  Text title;
  int width;  // at 96 DPI; the last column's is its least: it takes the width the others leave
  Alignment alignment;
  SortKind sort;
};

enum Column : int { kName, kChanged, kCaptions, kForm, kFolder, kResult };

// The list's columns, in the order of Column.
inline constexpr ColumnSpec kColumns[] = {
    {Text::kColumnName, 170, Alignment::Left, SortKind::Text},
    {Text::kColumnChanged, 112, Alignment::Left, SortKind::Time},
    {Text::kColumnCaptions, 64, Alignment::Right, SortKind::Number},
    {Text::kColumnForm, 180, Alignment::Left, SortKind::Text},
    {Text::kColumnFolder, 170, Alignment::Left, SortKind::Text},
    {Text::kColumnResult, 120, Alignment::Left, SortKind::Text},
};
inline constexpr int kColumnCount = static_cast<int>(std::size(kColumns));
static_assert(kResult == kColumnCount - 1, "the result column is the last, which takes the rest");

// The user's language's rules for text, from the system.
struct TextRules {
  // Below zero, zero or above zero as `a` sorts before, with or after `b`.
  std::function<int(std::string_view a, std::string_view b)> compare;
  // Whether `text` holds `wanted` (a search box's words), as the user's language matches them.
  std::function<bool(std::string_view text, std::string_view wanted)> contains;
};

// A project read again from the file system, with the path the user added it by.
struct Listed {
  Project project;
  std::string added;
};

class RowModel {
 public:
  RowModel(Language language, TextRules rules);

  const std::vector<Row>& Rows() const { return rows_; }
  Row& At(std::size_t row) { return rows_.at(row); }
  const Row& At(std::size_t row) const { return rows_.at(row); }

  // The rows the list shows, in its order: those whose name the filter finds, sorted by the
  // chosen column (the core's order, newest first, until one is chosen).
  const std::vector<std::size_t>& Shown() const { return shown_; }
  void SetFilter(std::string words);
  // The first click on a column sorts it up (the last change: newest first), the next reverses.
  void SortBy(int column);
  // Shown() made again, after a change to the rows.
  void Arrange();

  // Rows for `paths` the user added: each checked, a project listed already checked again rather
  // than listed twice. Returns the first new row's index.
  std::size_t Add(std::vector<Listed> added);
  // The list read again (the editors' projects, then those added that are still there): a
  // project still listed keeps its check and result, the others are dropped.
  void Relist(std::vector<Listed> listed);
  // The paths the user added projects by.
  std::vector<std::string> AddedPaths() const;
  // The row of `project` (its folder and draft), if any.
  std::optional<std::size_t> Find(const Project& project) const;

  // The rows an export takes: the checked ones shown, else the selected one.
  std::vector<std::size_t> Chosen(std::optional<std::size_t> selected) const;
  void CheckShown();

  std::string CellText(std::size_t row, int column) const;
  // What the line under the list says of a row: its whole result and file, or what keeps the
  // project from being read.
  std::string Explanation(std::size_t row) const;

 private:
  bool Less(std::size_t a, std::size_t b) const;

  Language language_;
  TextRules rules_;
  std::vector<Row> rows_;
  std::vector<std::size_t> shown_;
  std::string filter_;
  int sortColumn_ = -1;  // -1: the core's order, newest first
  bool sortDescending_ = false;
};

// A text shown on its own, as a sentence: its first letter a capital.
std::string Sentence(std::string text);

// A preview's time: "HH:MM:SS.mmm", as the web page shows it.
std::string PreviewTime(std::uint64_t microseconds);

// A cue's lines on the one line of a list's cell.
std::string OnOneLine(std::string_view text);

}  // namespace tekora::projects
