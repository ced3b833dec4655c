#include "export/batch_output.h"

#include "export/batch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/test_files.h"

namespace tekora {
namespace {

namespace fs = std::filesystem;
using Taken = BatchOutput::Taken;

class BatchOutputTest : public ::testing::Test {
 protected:
  // A finished export: a temporary file of the batch holding `bytes`.
  std::string Finished(BatchOutput& output, const std::string& bytes) {
    const std::string temporary = output.TemporaryPath();
    testing::WriteBytes(testing::PathOf(temporary), bytes);
    return temporary;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(out_.Path())) {
      names.push_back(testing::Utf8(entry.path().filename()));
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  testing::TempFolder out_;
  testing::TempFolder elsewhere_;
};

TEST_F(BatchOutputTest, ANameOfThisRunTakesTheNextNumberEvenWhenForced) {
  for (const bool force : {false, true}) {
    fs::remove_all(out_.Path());
    fs::create_directory(out_.Path());
    BatchOutput output(testing::Utf8(out_.Path()), force);
    for (const char* bytes : {"first", "second", "third"}) {
      const auto placed = output.Publish(Finished(output, bytes), "a.srt", std::nullopt);
      EXPECT_EQ(placed.taken, Taken::No);
    }
    EXPECT_EQ(Names(), (std::vector<std::string>{"a (2).srt", "a (3).srt", "a.srt"})) << force;
    EXPECT_EQ(testing::ReadBytes(out_ / "a.srt"), "first");
  }
}

TEST_F(BatchOutputTest, AFileFromBeforeTheRunIsSkippedOrReplacedWithoutTouchingItsOtherLinks) {
  for (const bool force : {false, true}) {
    const fs::path draft = elsewhere_ / "draft_content.json";
    testing::WriteBytes(draft, "the draft");
    fs::remove(out_ / "a.json");
    fs::create_hard_link(draft, out_ / "a.json");
    BatchOutput output(testing::Utf8(out_.Path()), force);
    EXPECT_EQ(output.TakenBeforeExport("a.json"), force ? Taken::No : Taken::Exists);
    const auto placed = output.Publish(Finished(output, "captions"), "a.json", std::nullopt);
    EXPECT_EQ(placed.taken, force ? Taken::No : Taken::Exists);
    EXPECT_EQ(testing::ReadBytes(out_ / "a.json"), force ? "captions" : "the draft");
    EXPECT_EQ(testing::ReadBytes(draft), "the draft");       // never changed through the other link
    EXPECT_EQ(Names(), std::vector<std::string>{"a.json"});  // no temporary file left
  }
}

TEST_F(BatchOutputTest, NeitherAFolderNorALinkNorTheDraftIsEverReplaced) {
  const fs::path draft = out_ / "draft.json";
  testing::WriteBytes(draft, "the draft");
  fs::create_directory(out_ / "folder.srt");
  std::vector<std::pair<std::string, Taken>> cases = {{"folder.srt", Taken::NotAFile},
                                                      {"draft.json", Taken::IsTheDraft}};
#ifndef _WIN32  // links need a privilege on Windows
  fs::create_symlink(elsewhere_ / "nothing", out_ / "dangling.srt");
  fs::create_directory_symlink(elsewhere_.Path(), out_ / "to folder.srt");
  cases.insert(cases.end(),
               {{"dangling.srt", Taken::NotAFile}, {"to folder.srt", Taken::NotAFile}});
#endif
  BatchOutput output(testing::Utf8(out_.Path()), true);
  const auto keep = platform::IdentityOf(testing::Utf8(draft));
  std::vector<std::string> names;
  for (const auto& [name, taken] : cases) {
    EXPECT_EQ(output.Publish(Finished(output, "captions"), name, keep).taken, taken) << name;
    names.push_back(name);
  }
  EXPECT_EQ(testing::ReadBytes(draft), "the draft");
  std::sort(names.begin(), names.end());
  EXPECT_EQ(Names(), names);  // each left as it was, and no temporary file
}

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

TEST(ExportBatch, ReportsEachProjectInOrderAndStopsBetweenProjectsWhenAsked) {
  testing::TempFolder drafts;
  testing::TempFolder out;
  std::vector<Project> projects;
  for (const char* name : {"one", "two", "three"}) {
    const fs::path draft = drafts / (std::string(name) + ".json");
    testing::WriteBytes(draft, R"({"materials":{"texts":[{"id":"t","content":"words"}]},)"
                               R"("tracks":[{"type":"text","segments":[{"material_id":"t",)"
                               R"("target_timerange":{"start":0,"duration":1000000}}]}]})");
    projects.push_back({name, "", testing::Utf8(draft), 0});
  }
  projects.push_back({"no draft", testing::Utf8(drafts.Path()), "", 0});
  BatchSettings settings;
  settings.options = {CaptionRule::Auto, OutputFormat::Srt};
  settings.outputFolder = testing::Utf8(out.Path());

  std::vector<std::string> reported;
  const BatchTally all =
      ExportBatch(projects, settings,
                  [&](std::size_t index, const Project& project, const ProjectOutcome& outcome) {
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
  EXPECT_EQ(left, std::vector<std::string>{"one.srt"});
}

}  // namespace
}  // namespace tekora
