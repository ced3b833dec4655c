/*
 * Keeps the projects in rows_ and shows them through shown_, a vector of indices into rows_.
 * Adding, relisting, filtering and sorting each end in Arrange, which builds shown_ afresh; code
 * that changes a row through At has to call Arrange itself when the filter or the order depends on
 * the change. Row indices hold while rows are appended, but not across Relist.
 */
#include "projects/row_model.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "export/texts/advice.h"

namespace tekora::projects {
namespace {

bool SameProject(const Project& a, const Project& b) {
  return a.folder == b.folder && a.draft == b.draft;
}

// A row for `listed` as it was read again: its check and result taken from the row in `before`
// for the same project, which is taken out; its draft read again.
Row Carried(Listed listed, std::vector<Row>& before) {
  // The survey is not carried over, so the count waits until the new row is surveyed.
  // `listed.project` is moved from here, which is why the search below compares with
  // `row.project`.
  Row row(std::move(listed.project), std::move(listed.added));
  const auto same = std::find_if(before.begin(), before.end(), [&](const Row& old) {
    return SameProject(old.project, row.project);
  });
  if (same != before.end()) {
    row.checked = same->checked;
    row.outcome = std::move(same->outcome);
    row.result = std::move(same->result);
    before.erase(same);
  }
  return row;
}

}  // namespace

RowModel::RowModel(Language language, TextRules rules)
    : language_(language), rules_(std::move(rules)) {}

void RowModel::SetFilter(std::string words) {
  filter_ = std::move(words);
  Arrange();
}

void RowModel::SortBy(int column) {
  const bool newestFirst = kColumns[column].sort == SortKind::Time;
  // The same column again flips the order; another column starts afresh, descending for a time and
  // ascending otherwise. The test needs the old sortColumn_, so that is set afterwards.
  sortDescending_ = column == sortColumn_ ? !sortDescending_ : newestFirst;
  sortColumn_ = column;
  Arrange();
}

void RowModel::Arrange() {
  shown_.clear();
  for (std::size_t row = 0; row < rows_.size(); ++row) {
    if (filter_.empty() || rules_.contains(rows_[row].project.name, filter_)) shown_.push_back(row);
  }
  if (sortColumn_ < 0) return;
  // Descending order swaps the arguments instead of negating Less: equal rows still compare as
  // equal and, the sort being stable, keep the order of rows_ both ways.
  std::stable_sort(shown_.begin(), shown_.end(), [&](std::size_t a, std::size_t b) {
    return sortDescending_ ? Less(b, a) : Less(a, b);
  });
}

bool RowModel::Less(std::size_t a, std::size_t b) const {
  const Row& first = rows_[a];
  const Row& second = rows_[b];
  switch (kColumns[sortColumn_].sort) {
    case SortKind::Time: return first.project.modified < second.project.modified;
    case SortKind::Number: {
      const auto count = [](const Row& row) -> std::int64_t {
        // No survey or no count gives -1, so such rows sort below a draft with 0 captions: unread,
        // 0 and 12 compare as -1, 0 and 12.
        return row.survey && row.survey->captions ? static_cast<std::int64_t>(*row.survey->captions)
                                                  : -1;
      };
      return count(first) < count(second);
    }
    case SortKind::Text: break;
  }
  return rules_.compare(CellText(a, sortColumn_), CellText(b, sortColumn_)) < 0;
}

std::size_t RowModel::Add(std::vector<Listed> added) {
  const std::size_t from = rows_.size();
  for (Listed& listed : added) {
    // Find also sees the rows added earlier in this loop, so a project given twice makes one row.
    // With 5 rows, one known project and two new ones, the new rows are 5 and 6 and 5 is returned.
    if (const std::optional<std::size_t> same = Find(listed.project)) {
      rows_[*same].checked = true;
      continue;
    }
    rows_.emplace_back(std::move(listed.project), std::move(listed.added));
    rows_.back().checked = true;
  }
  Arrange();
  return from;
}

void RowModel::Relist(std::vector<Listed> listed) {
  std::vector<Row> before = std::move(rows_);
  // A moved-from vector has no promised content, so it is emptied explicitly before Find searches
  // it.
  rows_.clear();
  for (Listed& project : listed) {
    if (Find(project.project)) continue;  // an added path the editors list too
    rows_.push_back(Carried(std::move(project), before));
  }
  Arrange();
}

std::vector<std::string> RowModel::AddedPaths() const {
  std::vector<std::string> paths;
  for (const Row& row : rows_) {
    if (!row.added.empty()) paths.push_back(row.added);
  }
  return paths;
}

std::optional<std::size_t> RowModel::Find(const Project& project) const {
  const auto same = std::find_if(rows_.begin(), rows_.end(),
                                 [&](const Row& row) { return SameProject(row.project, project); });
  if (same == rows_.end()) return std::nullopt;
  return static_cast<std::size_t>(same - rows_.begin());
}

// A checked row that the filter hides is left out. `selected` is an index into rows_, not a place
// in shown_, and counts just when no shown row is checked; one past the end is ignored.
std::vector<std::size_t> RowModel::Chosen(std::optional<std::size_t> selected) const {
  std::vector<std::size_t> chosen;
  for (std::size_t row : shown_) {
    if (rows_[row].checked) chosen.push_back(row);
  }
  if (chosen.empty() && selected && *selected < rows_.size()) chosen.push_back(*selected);
  return chosen;
}

void RowModel::CheckShown() {
  for (std::size_t row : shown_) rows_[row].checked = true;
}

std::string RowModel::CellText(std::size_t index, int column) const {
  const Row& row = rows_[index];
  switch (static_cast<Column>(column)) {
    case kName: return row.project.name;
    case kChanged: return row.project.modified > 0 ? LastChangeShown(row.project.modified) : "";
    case kCaptions:
      if (!row.survey) return Say(language_, Text::kWaitingForCount);
      return row.survey->captions ? std::to_string(*row.survey->captions) : "-";
    case kForm: return row.survey ? FormShown(*row.survey, language_, true) : "";
    case kFolder: return row.project.folder;
    case kResult: return row.result;
  }
  return {};
}

// The first case that fits wins: an export's outcome goes before the state of the draft, and a
// plaintext copy before the draft's own form.
std::string RowModel::Explanation(std::size_t index) const {
  const Row& row = rows_[index];
  if (row.outcome) {
    if (row.outcome->kind != ProjectOutcome::Kind::Exported) return Sentence(row.result);
    return Sentence(row.result) + "\r\n" + row.outcome->path;
  }
  if (row.project.draft.empty()) return Say(language_, Text::kNoDraftExplained);
  if (!row.survey) return {};
  if (row.survey->copy) {
    return Sentence(
        tekora::Say(language_, Message::kPlaintextCopyUsed,
                    {row.survey->copy->path, LastChangeShown(row.survey->copy->modified)}));
  }
  if (row.survey->form == "encrypted")
    return Sentence(std::string(advice::kEncrypted.In(language_)));
  if (row.survey->form == "unreadable") return Say(language_, Text::kUnreadableExplained);
  return {};
}

std::string Sentence(std::string text) {
  if (!text.empty() && text.front() >= 'a' && text.front() <= 'z') text.front() -= 'a' - 'A';
  return text;
}

std::string PreviewTime(std::uint64_t microseconds) {
  // Cuts off what is below a millisecond: 3723004999 becomes 3723004, shown as 01:02:03.004. Hours
  // are not wrapped at 24.
  const std::uint64_t milliseconds = microseconds / 1000;
  char text[32];
  std::snprintf(text, sizeof text, "%02llu:%02llu:%02llu.%03llu",
                static_cast<unsigned long long>(milliseconds / 3600000),
                static_cast<unsigned long long>(milliseconds / 60000 % 60),
                static_cast<unsigned long long>(milliseconds / 1000 % 60),
                static_cast<unsigned long long>(milliseconds % 1000));
  return text;
}

std::string OnOneLine(std::string_view text) {
  std::string line;
  // `<=` lets a text ending in a newline give its empty last line: "a\n" becomes "a / ", while an
  // empty text stays empty.
  for (std::size_t at = 0; at <= text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    if (at > 0) line += " / ";
    line.append(text.substr(at, end - at));
    at = end + 1;
  }
  return line;
}

}  // namespace tekora::projects
