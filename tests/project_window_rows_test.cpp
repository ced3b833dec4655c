/*
 * Exercises the model behind the project list without a window: sorting, filtering, merging a
 * fresh listing into the old one, choosing what to export, and the texts of cells. Rows are
 * addressed by their place in the model, while the shown list holds those same numbers in display
 * order, so sorting and filtering leave row numbers alone and a relist can change them. Most tests
 * start from the same four projects and then set surveys, checks or outcomes on the rows directly.
 * Text comparison and search are handed to the model as functions, which keeps the expected order
 * independent of the system's locale.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/texts/advice.h"
#include "projects/row_model.h"

namespace tekora::projects {
namespace {

// Byte order and an ASCII case-blind search: enough to tell the model's order and filter from
// the system's rules, which the window gives it.
TextRules PlainRules() {
  // Folds A to Z only; bytes of other scripts pass through unchanged.
  const auto lower = [](std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return lowered;
  };
  // The comparison returns a negative, zero or positive number. Under byte order capitals come
  // before small letters, so "Delta" sorts before "alpha". The search captures its helper by copy
  // because it outlives this function.
  return {[](std::string_view a, std::string_view b) { return a.compare(b); },
          [lower](std::string_view text, std::string_view wanted) {
            return lower(text).find(lower(wanted)) != std::string::npos;
          }};
}

// The folder and draft path are derived from the name, so two calls with the same name describe
// the same project. An empty last argument marks a project from the editor's own list; otherwise
// it is the path by which the project was added.
Listed Project(std::string name, std::int64_t modified, std::string added = {}) {
  return {{name, "/drafts/" + name, "/drafts/" + name + "/draft_content.json", modified},
          std::move(added)};
}

// No caption count means that the survey ran but could not count, which differs from a row with no
// survey at all.
DraftSurvey Surveyed(std::optional<std::size_t> captions, std::string_view form = "json") {
  DraftSurvey survey;
  survey.captions = captions;
  survey.form = form;
  return survey;
}

// Four projects in the core's order, newest first, two read by the survey.
RowModel Listing(Language language = Language::English) {
  RowModel model(language, PlainRules());
  model.Relist({Project("Delta", 4000000), Project("alpha", 3000000), Project("Charlie", 2000000),
                Project("bravo", 1000000)});
  // Row 1 is left without a survey, so the rows cover three states: counted, unreadable and not
  // read yet.
  model.At(0).survey = Surveyed(12);
  model.At(2).survey = Surveyed(std::nullopt, "unreadable");
  model.At(3).survey = Surveyed(3);
  return model;
}

// Turns the shown row numbers into names, so that a failed check prints something readable.
std::vector<std::string> ShownNames(const RowModel& model) {
  std::vector<std::string> names;
  for (std::size_t row : model.Shown()) names.push_back(model.At(row).project.name);
  return names;
}

TEST(ProjectRows, SortedByEachKindOfColumnAndFiltered) {
  const struct {
    // Columns clicked in order. A second click on the same column reverses it, and a click on
    // another column starts that one in its own first direction.
    std::vector<int> clicks;
    std::string filter;
    std::vector<std::string> shown;
  } cases[] = {
      {{}, "", {"Delta", "alpha", "Charlie", "bravo"}},  // the core's order
      {{kName}, "", {"Charlie", "Delta", "alpha", "bravo"}},
      {{kName, kName}, "", {"bravo", "alpha", "Delta", "Charlie"}},
      {{kChanged}, "", {"Delta", "alpha", "Charlie", "bravo"}},  // newest first at once
      {{kChanged, kChanged}, "", {"bravo", "Charlie", "alpha", "Delta"}},
      // Not read yet and unreadable first, and those two in the order they had.
      {{kCaptions}, "", {"alpha", "Charlie", "bravo", "Delta"}},
      {{kCaptions, kName}, "", {"Charlie", "Delta", "alpha", "bravo"}},
      {{}, "A", {"Delta", "alpha", "Charlie", "bravo"}},
      {{kName}, "ha", {"Charlie", "alpha"}},
      {{}, "nothing", {}},
  };
  for (const auto& c : cases) {
    // Each case needs a fresh model, since clicks build on the sorting already in force.
    RowModel model = Listing();
    for (int column : c.clicks) model.SortBy(column);
    model.SetFilter(c.filter);
    // Captions sort as numbers: bravo with 3 comes before Delta with 12, which a comparison of the
    // cell texts would turn round. The filter ignores case, so "A" keeps all four and "ha" keeps
    // Charlie and alpha.
    EXPECT_EQ(ShownNames(model), c.shown)
        << ::testing::PrintToString(c.clicks) << " filter '" << c.filter << "'";
  }
}

TEST(ProjectRows, RelistKeepsChecksAndResultsOfProjectsStillThere) {
  RowModel model = Listing();
  // The added project becomes row 4, after the four listed ones.
  model.Add({Project("added", 500, "/elsewhere/added")});
  model.At(1).checked = true;  // alpha
  model.At(1).result = "3 captions → alpha.srt";
  model.At(3).checked = true;  // bravo, which goes
  // Projects are matched by what they are and not by row number. The second Delta carries an added
  // path but is the project already listed, so it makes no row.
  model.Relist({Project("new", 5000000), Project("alpha", 3000000), Project("Delta", 4000000),
                Project("added", 500, "/elsewhere/added"),
                Project("Delta", 4000000, "/drafts/Delta")});  // added too, listed once
  // Row numbers from before no longer hold: "added" moved from 4 to 3, and Delta from 0 to 2.
  EXPECT_EQ(ShownNames(model), (std::vector<std::string>{"new", "alpha", "Delta", "added"}));
  EXPECT_FALSE(model.At(0).checked);
  EXPECT_TRUE(model.At(1).checked);
  EXPECT_EQ(model.At(1).result, "3 captions → alpha.srt");
  // Delta had a survey with 12 captions before the relist. Unlike checks and results, it is not
  // carried over, even with the same modification time.
  EXPECT_FALSE(model.At(2).survey) << "read again";
  EXPECT_TRUE(model.At(3).checked) << "added paths come in checked and stay so";
  // Delta's repeated entry leaves no added path behind.
  EXPECT_EQ(model.AddedPaths(), std::vector<std::string>{"/elsewhere/added"});
}

TEST(ProjectRows, AddedPathsCheckedAndAProjectListedAlreadyNotTwice) {
  RowModel model = Listing();
  // Alpha is given by its draft file and is recognised as row 1, which only gets checked. The
  // returned 4 is the row of "outside", the first that is new.
  const std::size_t first =
      model.Add({Project("alpha", 3000000, "/drafts/alpha/draft_content.json"),
                 Project("outside", 7, "/outside")});
  EXPECT_EQ(first, 4u);
  EXPECT_EQ(model.Rows().size(), 5u);
  EXPECT_TRUE(model.At(1).checked);
  EXPECT_TRUE(model.At(1).added.empty()) << "still the editor's own";
  EXPECT_TRUE(model.At(4).checked);
  EXPECT_EQ(model.Find(model.At(4).project), 4u);
}

TEST(ProjectRows, AnExportTakesTheCheckedRowsShownElseTheSelectedOne) {
  RowModel model = Listing();
  // With nothing checked the selected row is taken, and with no selection either there is nothing
  // to export.
  EXPECT_EQ(model.Chosen(2), std::vector<std::size_t>{2});
  EXPECT_EQ(model.Chosen(std::nullopt), std::vector<std::size_t>{});
  model.At(0).checked = model.At(3).checked = true;
  model.SortBy(kName);
  // Checked rows take precedence: the selected row 2 is ignored once rows 0 and 3 are checked.
  EXPECT_EQ(model.Chosen(2), (std::vector<std::size_t>{0, 3})) << "in the list's order";
  model.SetFilter("bra");
  EXPECT_EQ(model.Chosen(2), std::vector<std::size_t>{3})
      << "a checked row filtered out is not exported";
  model.SetFilter("");
  // Checks the rows the filter lets through, here all four as it was just cleared.
  model.CheckShown();
  EXPECT_EQ(model.Chosen(std::nullopt).size(), 4u);
}

TEST(ProjectRows, CellTextsAndExplanations) {
  for (const Language language : {Language::English, Language::Chinese}) {
    RowModel model = Listing(language);
    // Row 4 is a folder with an empty draft path and a time of 0, which leads to the blank time
    // cell and an explanation of its own.
    model.Add({{{"no draft", "/x/no draft", "", 0}, "/x/no draft"}});
    EXPECT_EQ(model.CellText(0, kCaptions), "12");
    EXPECT_EQ(model.CellText(1, kCaptions), "…") << "not read yet";
    EXPECT_EQ(model.CellText(2, kCaptions), "-");
    EXPECT_EQ(model.CellText(4, kChanged), "") << "no time";
    EXPECT_EQ(model.CellText(0, kFolder), "/drafts/Delta");
    EXPECT_EQ(model.CellText(0, kForm), FormShown(*model.At(0).survey, language, true));

    // A row that was read without trouble and has not been exported has nothing to explain.
    EXPECT_EQ(model.Explanation(0), "");
    EXPECT_EQ(model.Explanation(2), Say(language, Text::kUnreadableExplained));
    EXPECT_EQ(model.Explanation(4), Say(language, Text::kNoDraftExplained));
    model.At(3).survey = Surveyed(std::nullopt, "encrypted");
    EXPECT_EQ(model.Explanation(3), Sentence(std::string(advice::kEncrypted.In(language))));
    // A readable copy found beside an encrypted draft is named in the explanation, so the user can
    // find it.
    model.At(3).survey->copy = PlaintextCopy{"/drafts/bravo/template-2.tmp", 1766000000000000};
    EXPECT_NE(model.Explanation(3).find("template-2.tmp"), std::string::npos);

    ProjectOutcome written;
    written.kind = ProjectOutcome::Kind::Exported;
    written.path = "/out/Delta.srt";
    model.At(0).outcome = written;
    model.At(0).result = "12 captions → Delta.srt";
    // After an export the explanation is the result with the full path on a second line, since the
    // result itself gives only the file name.
    EXPECT_EQ(model.Explanation(0), "12 captions → Delta.srt\r\n/out/Delta.srt");
    // The path stays set in the outcome, so it is the kind that decides whether it is shown. The
    // result's first letter is also raised to a capital.
    model.At(0).outcome->kind = ProjectOutcome::Kind::Skipped;
    model.At(0).result = "skipped: …";
    EXPECT_EQ(model.Explanation(0), "Skipped: …") << "no path for a file not written";
  }
}

// Times are in microseconds and are cut to milliseconds, not rounded: 3723004999 is 1 h 2 min 3 s
// and 4.999 ms, shown as .004. Hours grow past two digits instead of wrapping at 100.
TEST(ProjectRows, PreviewCellsOnOneLine) {
  EXPECT_EQ(PreviewTime(0), "00:00:00.000");
  EXPECT_EQ(PreviewTime(1234567), "00:00:01.234");
  EXPECT_EQ(PreviewTime(3723004999), "01:02:03.004");
  EXPECT_EQ(PreviewTime(360000000000), "100:00:00.000");
  EXPECT_EQ(OnOneLine("one"), "one");
  EXPECT_EQ(OnOneLine("上一行\nnext line"), "上一行 / next line");
  EXPECT_EQ(OnOneLine(""), "");
}

}  // namespace
}  // namespace tekora::projects
