/*
 * Checks how finished exports get their names in the output folder and how a whole batch is run.
 * BatchOutput gives out a temporary path, the export is written there, and Publish moves it to its
 * final name by the choice of skipping, numbering or replacing, or reports what holds the name.
 * ExportBatch does this for a list of projects, reporting each outcome through a callback, and
 * refuses an output folder that belongs to the editor, which EditorFolderHolding recognises. The
 * tests use real files in temporary folders.
 */
#include "export/batch/batch_output.h"

#include "export/batch/batch.h"
#include "export/batch/batch_texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "export/base/output_names.h"
#include "tests/test_files.h"

namespace tekora {
namespace {

namespace fs = std::filesystem;
using Taken = BatchOutput::Taken;

// GoogleTest builds a new fixture for each test, so both folders start empty there; a test that
// loops over cases has to empty them itself.
class BatchOutputTest : public ::testing::Test {
 protected:
  // A finished export: a temporary file of the batch holding `bytes`.
  std::string Finished(BatchOutput& output, const std::string& bytes) {
    // The path is asked for once and kept, because Publish must be given the very file that was
    // written.
    const std::string temporary = output.TemporaryPath();
    testing::WriteBytes(testing::PathOf(temporary), bytes);
    return temporary;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(out_.Path())) {
      names.push_back(testing::Utf8(entry.path().filename()));
    }
    // A directory is listed in no promised order, so the names are sorted to be comparable.
    std::sort(names.begin(), names.end());
    return names;
  }

  testing::TempFolder out_;
  // Holds drafts and link targets, apart from out_ so that they do not appear in Names().
  testing::TempFolder elsewhere_;
};

constexpr ExistingFiles kEveryChoice[] = {ExistingFiles::Skip, ExistingFiles::Number,
                                          ExistingFiles::Replace};

// The choice concerns files from before the run. Two projects of one name in the same run must
// both survive, so even Replace numbers the second, and Skip does not drop it.
TEST_F(BatchOutputTest, ANameOfThisRunTakesTheNextNumberWhateverTheChoice) {
  for (const ExistingFiles existing : kEveryChoice) {
    // Each choice starts with an empty folder and a new BatchOutput; files left by the previous
    // choice would count as older ones.
    fs::remove_all(out_.Path());
    fs::create_directory(out_.Path());
    BatchOutput output(testing::Utf8(out_.Path()), existing);
    for (const char* bytes : {"first", "second", "third"}) {
      const auto placed = output.Publish(Finished(output, bytes), "a.srt", std::nullopt);
      EXPECT_EQ(placed.taken, Taken::No);
    }
    // The order is that of the bytes: the space in "a (2).srt" (0x20) comes before the dot in
    // "a.srt" (0x2E). "first" must still be in a.srt, as the first to come keeps the plain name.
    EXPECT_EQ(Names(), (std::vector<std::string>{"a (2).srt", "a (3).srt", "a.srt"}))
        << static_cast<int>(existing);
    EXPECT_EQ(testing::ReadBytes(out_ / "a.srt"), "first");
  }
}

TEST_F(BatchOutputTest,
       AFileFromBeforeTheRunIsSkippedNumberedOrReplacedNeverTouchingItsOtherLinks) {
  const struct {
    ExistingFiles existing;
    Taken takenBefore;
    std::string name;  // the file's name once published, or empty when skipped
    const char* inA;   // what a.json holds afterwards
  } cases[] = {
      {ExistingFiles::Skip, Taken::Exists, "", "the draft"},
      {ExistingFiles::Number, Taken::No, "a (2).json", "the draft"},
      {ExistingFiles::Replace, Taken::No, "a.json", "captions"},
  };
  for (const auto& c : cases) {
    fs::remove_all(out_.Path());
    fs::create_directory(out_.Path());
    const fs::path draft = elsewhere_ / "draft_content.json";
    testing::WriteBytes(draft, "the draft");
    fs::remove(out_ / "a.json");
    fs::create_hard_link(draft, out_ / "a.json");
    BatchOutput output(testing::Utf8(out_.Path()), c.existing);
    // This answer comes before any export is made, so with Skip the work can be saved. With Number
    // and Replace the name is no obstacle, and the answer is No.
    EXPECT_EQ(output.TakenBeforeExport("a.json"), c.takenBefore);
    const auto placed = output.Publish(Finished(output, "captions"), "a.json", std::nullopt);
    EXPECT_EQ(placed.taken, c.name.empty() ? Taken::Exists : Taken::No);
    // A skipped export still names the file that was in its way.
    EXPECT_EQ(placed.name, c.name.empty() ? "a.json" : c.name);
    EXPECT_EQ(testing::ReadBytes(out_ / "a.json"), c.inA);
    EXPECT_EQ(testing::ReadBytes(draft), "the draft");  // never changed through the other link
    std::vector<std::string> expected{"a.json"};        // and no temporary file left
    // The numbered name sorts before "a.json", so it goes in front to match the sorted list.
    if (c.name != "a.json" && !c.name.empty()) expected.insert(expected.begin(), c.name);
    EXPECT_EQ(Names(), expected);
  }
}

// Replace gives way to these cases: a folder, a link and the draft being read keep their names,
// and the answer says which kind of obstacle it was.
TEST_F(BatchOutputTest, NeitherAFolderNorALinkNorTheDraftIsEverReplaced) {
  const fs::path draft = out_ / "draft.json";
  testing::WriteBytes(draft, "the draft");
  fs::create_directory(out_ / "folder.srt");
  std::vector<std::pair<std::string, Taken>> cases = {{"folder.srt", Taken::NotAFile},
                                                      {"draft.json", Taken::IsTheDraft}};
#ifndef _WIN32  // links need a privilege on Windows
  // The target does not exist, so a check that follows the link would find nothing and call the
  // name free; the link itself must be seen.
  fs::create_symlink(elsewhere_ / "nothing", out_ / "dangling.srt");
  fs::create_directory_symlink(elsewhere_.Path(), out_ / "to folder.srt");
  cases.insert(cases.end(),
               {{"dangling.srt", Taken::NotAFile}, {"to folder.srt", Taken::NotAFile}});
#endif
  BatchOutput output(testing::Utf8(out_.Path()), ExistingFiles::Replace);
  // Publish is told which file the draft is, so that it can refuse that file by identity even
  // where replacing is allowed.
  const auto keep = platform::IdentityOf(testing::Utf8(draft));
  std::vector<std::string> names;
  for (const auto& [name, taken] : cases) {
    EXPECT_EQ(output.Publish(Finished(output, "captions"), name, keep).taken, taken) << name;
    names.push_back(name);
  }
  EXPECT_EQ(testing::ReadBytes(draft), "the draft");
  // The cases are not in alphabetical order, but Names() is.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(Names(), names);  // each left as it was, and no temporary file

  // Numbering instead replaces nothing either: each such name gives "name (2)".
  BatchOutput numbering(testing::Utf8(out_.Path()), ExistingFiles::Number);
  // The refused names are merely taken when numbering, so each export goes beside them:
  // "folder.srt" leads to "folder (2).srt".
  for (const auto& [name, taken] : cases) {
    const auto placed = numbering.Publish(Finished(numbering, "captions"), name, keep);
    EXPECT_EQ(placed.taken, Taken::No) << name;
    EXPECT_EQ(placed.name, NumberedName(name, 2));
  }
  EXPECT_EQ(testing::ReadBytes(draft), "the draft");
}

// The last argument decides whether a folder deeper inside counts too: "project/deeper" is found
// with true and not with false. The answer is the listed folder, not the one asked about, so that
// a message can name it.
TEST(EditorFolderHolding, TheFolderItselfOrOneInsideIt) {
  testing::TempFolder drafts;
  fs::create_directories(drafts / "project" / "deeper");
  testing::TempFolder other;
  const std::vector<std::string> folders{testing::Utf8(drafts.Path())};
  const std::string inside = testing::Utf8(drafts / "project" / "deeper");
  EXPECT_EQ(EditorFolderHolding(testing::Utf8(drafts.Path()), folders, false), folders[0]);
  EXPECT_EQ(EditorFolderHolding(inside, folders, true), folders[0]);
  EXPECT_EQ(EditorFolderHolding(inside, folders, false), std::nullopt);
  EXPECT_EQ(EditorFolderHolding(testing::Utf8(other.Path()), folders, true), std::nullopt);
  // Another spelling of the same folder is the same folder.
  EXPECT_EQ(EditorFolderHolding(testing::Utf8(drafts / "project" / ".."), folders, false),
            folders[0]);
}

// The first run goes through to the end; the second is stopped from within its first report.
TEST(ExportBatch, ReportsEachProjectInOrderAndStopsBetweenProjectsWhenAsked) {
  testing::TempFolder drafts;
  testing::TempFolder out;
  std::vector<Project> projects;
  for (const char* name : {"one", "two", "three"}) {
    // The smallest draft that gives a caption: one text, and one segment on a text track that
    // refers to it by its id.
    const fs::path draft = drafts / (std::string(name) + ".json");
    testing::WriteBytes(draft, R"({"materials":{"texts":[{"id":"t","content":"words"}]},)"
                               R"("tracks":[{"type":"text","segments":[{"material_id":"t",)"
                               R"("target_timerange":{"start":0,"duration":1000000}}]}]})");
    projects.push_back({name, "", testing::Utf8(draft), 0});
  }
  // A project without a draft path does not end the batch. It is reported in its turn with no file
  // name and counted as refused.
  projects.push_back({"no draft", testing::Utf8(drafts.Path()), "", 0});
  BatchSettings settings;
  settings.options = {CaptionRule::Auto, OutputFormat::Srt};
  settings.outputFolder = testing::Utf8(out.Path());

  std::vector<std::string> reported;
  const BatchTally all =
      ExportBatch(projects, settings,
                  [&](std::size_t index, const Project& project, const ProjectOutcome& outcome) {
                    // The index and the name are joined with the file, so one list shows the
                    // order, the pairing of project and outcome, and the file names: the last
                    // entry, "3no draft:", ends in nothing.
                    reported.push_back(std::to_string(index) + project.name + ":" + outcome.file);
                  });
  EXPECT_EQ(reported, (std::vector<std::string>{"0one:one.srt", "1two:two.srt", "2three:three.srt",
                                                "3no draft:"}));
  EXPECT_EQ(all.exported, 3u);
  EXPECT_EQ(all.refused, 1u);

  testing::TempFolder second;
  settings.outputFolder = testing::Utf8(second.Path());
  std::stop_source stop;
  std::size_t reports = 0;
  const BatchTally stopped = ExportBatch(
      projects, settings,
      [&](std::size_t, const Project&, const ProjectOutcome&) {
        // The request is made while the first project is being reported, so the second must not be
        // reported, even if its export is already under way.
        if (++reports == 1) stop.request_stop();
      },
      stop.get_token());
  EXPECT_EQ(reports, 1u);
  EXPECT_EQ(stopped.Projects(), 1u);
  // Exports the workers had begun are not named, and leave nothing behind.
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(second.Path())) {
    left.push_back(testing::Utf8(entry.path().filename()));
  }
  // Only what was reported may stay: an unreported export would leave a file that the tally does
  // not count.
  EXPECT_EQ(left, std::vector<std::string>{"one.srt"});
}

// A project folder with a draft of one caption.
Project ProjectIn(const fs::path& folder, const std::string& name) {
  fs::create_directories(folder);
  testing::WriteBytes(folder / "draft_content.json",
                      R"({"materials":{"texts":[{"id":"t","content":"words"}]},)"
                      R"("tracks":[{"type":"text","segments":[{"material_id":"t",)"
                      R"("target_timerange":{"start":0,"duration":1000000}}]}]})");
  return {name, testing::Utf8(folder), testing::Utf8(folder / "draft_content.json"), 0};
}

TEST(ExportBatch, RefusesAnOutputFolderOfTheEditorsHoweverItIsWrittenAndWritesNothing) {
  testing::TempFolder drafts;
  // The name is chosen for the check at the end: as JSON this project's export would be
  // draft_info.json, a name under which the editor keeps a draft.
  const Project project = ProjectIn(drafts / "p", "draft_info");
  // This project lies beside the drafts folder and not in it, so only the list of projectFolders
  // can forbid writing there.
  const Project elsewhere =
      ProjectIn(drafts / ".." / (drafts.Path().filename().string() + "-x"), "other");
  const std::string draftsFolder = testing::Utf8(drafts.Path());
  // The first output resolves to the drafts folder and the second to the project inside it. The
  // second is the project's own folder as well, yet draftFolder is true: the draft folder is the
  // reason given where both apply. With no draft folders listed, the project's own folder and that
  // of another shown project are refused with false.
  const struct {
    std::string output;  // the output folder, written otherwise than the folder it is
    std::vector<std::string> draftFolders;
    std::vector<std::string> shown;  // the front end's other projects
    bool draftFolder;
  } cases[] = {
      {testing::Utf8(drafts / "p" / ".."), {draftsFolder}, {}, true},
      {testing::Utf8(drafts / "p" / "." / "sub" / ".."), {draftsFolder}, {}, true},
      {testing::Utf8(drafts / "p" / "."), {}, {}, false},  // the project's own folder
      {testing::Utf8(fs::path(elsewhere.folder) / "."), {}, {elsewhere.folder}, false},
  };
  // Made before the cases run, since "sub/.." can be resolved on disk only if sub exists.
  fs::create_directories(drafts / "p" / "sub");
  for (const auto& c : cases) {
    BatchSettings settings;
    settings.options = {CaptionRule::Auto, OutputFormat::Json};
    settings.outputFolder = c.output;
    settings.existing = ExistingFiles::Number;
    settings.draftFolders = c.draftFolders;
    settings.projectFolders = c.shown;
    bool reported = false;
    const BatchTally tally =
        ExportBatch({project}, settings,
                    [&](std::size_t, const Project&, const ProjectOutcome&) { reported = true; });
    // The refusal is for the batch as a whole: `forbidden` is set, the callback is never called
    // and no project is counted.
    ASSERT_TRUE(tally.forbidden.has_value()) << c.output;
    EXPECT_EQ(tally.forbidden->draftFolder, c.draftFolder) << c.output;
    EXPECT_FALSE(reported);
    EXPECT_EQ(tally.Projects(), 0u);
    for (const fs::path& folder :
         {drafts / "p", drafts / "p" / "sub", fs::path(elsewhere.folder)}) {
      EXPECT_FALSE(fs::exists(folder / "draft_info.json")) << c.output;
    }
    EXPECT_FALSE(fs::exists(drafts / "draft_info.json"));
  }
}

// The four runs share one output folder and build on each other, so their order matters. The first
// finds it empty and writes the plain name even with Skip; the second finds that file and writes
// "项目 (2).srt"; the third is skipped because of it; the fourth replaces it.
TEST(ExportBatch, ASecondRunNumbersReplacesOrSkipsAsChosenAndSaysWhereItWrote) {
  testing::TempFolder drafts;
  testing::TempFolder out;
  const Project project = ProjectIn(drafts / "p", "项目");
  const struct {
    ExistingFiles existing;
    ProjectOutcome::Kind kind;
    const char* file;
    const char* english;  // the start of the outcome's text
  } runs[] = {
      {ExistingFiles::Skip, ProjectOutcome::Kind::Exported, "项目.srt", "1 caption → 项目.srt"},
      {ExistingFiles::Number, ProjectOutcome::Kind::Exported, "项目 (2).srt",
       "1 caption → 项目 (2).srt"},
      {ExistingFiles::Skip, ProjectOutcome::Kind::Skipped, "项目.srt", "skipped: \""},
      {ExistingFiles::Replace, ProjectOutcome::Kind::Exported, "项目.srt", "1 caption → 项目.srt"},
  };
  for (const auto& run : runs) {
    BatchSettings settings;
    settings.options = {CaptionRule::Auto, OutputFormat::Srt};
    settings.outputFolder = testing::Utf8(out.Path());
    settings.existing = run.existing;
    // Made anew for each run, so that a missing report cannot pass with the outcome of the run
    // before.
    std::optional<ProjectOutcome> outcome;
    ExportBatch({project}, settings,
                [&](std::size_t, const Project&, const ProjectOutcome& o) { outcome = o; });
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->kind, run.kind);
    EXPECT_EQ(outcome->file, run.file);
    // A skipped outcome carries a path too, that of the file that was in the way.
    EXPECT_EQ(outcome->path, testing::Utf8(out / run.file));
    const std::string text = OutcomeText(Language::English, project, *outcome);
    // rfind from position 0 tests only the start, as the skip's text goes on with a path that
    // differs from run to run.
    EXPECT_EQ(text.rfind(run.english, 0), 0u) << text;
  }
  // The skip says the file exists, not that it is something else.
  ProjectOutcome skipped;
  // Built by hand with a fixed path, so that the whole sentence can be compared in both languages.
  skipped.kind = ProjectOutcome::Kind::Skipped;
  skipped.taken = BatchOutput::Taken::Exists;
  skipped.path = "/out/a.srt";
  EXPECT_EQ(OutcomeText(Language::English, project, skipped),
            "skipped: \"/out/a.srt\" exists (--force replaces it)");
  EXPECT_EQ(OutcomeText(Language::Chinese, project, skipped),
            "已跳过：“/out/a.srt”已存在（--force 会替换它）");
}

}  // namespace
}  // namespace tekora
