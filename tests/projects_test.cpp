/*
 * Checks how the editors' draft folders are located, which projects such a folder holds and which
 * draft file stands for a project, down to the times shown and the caption counts. The first tests
 * are pure: text and paths go in, paths come out, and no disk is touched. The later ones build
 * small trees in a TempFolder or read the checked-in fixture, then compare the returned projects
 * and the notes passed to the callback. Notes are collected in English, since the tests match
 * their wording or count. In DraftFolderTest the tree has to be complete before Read(), because
 * TearDown compares the disk with what Read() saw.
 */
#include "export/batch/project_folders.h"

#include <gtest/gtest.h>

#include <limits>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "export/batch/draft_folders.h"
#include "export/draft/draft_survey.h"
#include "export/base/platform.h"
#include "tests/test_files.h"

namespace tekora {
namespace {

using testing::TempFolder;

// --- where the draft folders are ---------------------------------------------------------------

struct FoldersCase {
  // Becomes the last part of the test's name, so it may hold nothing but letters, digits and
  // underscores and must differ from the other cases.
  const char* name;
  // Filled by position: system, home folder, local application data, the folder from the registry,
  // then the text of JianYing's settings file and of CapCut's.
  EditorEnvironment environment;
  // The expected candidates in order of preference; the comparison is of whole vectors, so a
  // swapped order fails too.
  std::vector<std::string> folders;
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name in its output
// instead of the raw bytes of the struct.
void PrintTo(const FoldersCase& c, std::ostream* out) { *out << c.name; }

class CandidateFolders : public ::testing::TestWithParam<FoldersCase> {};

TEST_P(CandidateFolders, FollowEachSystemsRules) {
  EXPECT_EQ(CandidateDraftFolders(GetParam().environment), GetParam().folders);
}

// Has to be defined before the two defaults below, which are built from it: objects in one source
// file are initialised in the order of their definitions.
const std::string kLocal = R"(C:\Users\u\AppData\Local)";
const std::string kJianyingDefault =
    kLocal + R"(\JianyingPro\User Data\Projects\com.lveditor.draft)";
const std::string kCapcutDefault = kLocal + R"(\CapCut\User Data\Projects\com.lveditor.draft)";

// On Windows the registry's folder leads, then JianYing's settings and default, then CapCut's
// settings and default. In the first case the settings text holds E:\\剪映草稿 with two backslashes,
// which are read as one. In WindowsRepeatsOnce the registry, the settings and the default all name
// the same folder, and it is listed a single time, at its first place. Without local application
// data there are no defaults, so D:/drafts stands alone. On the other systems a registry path has
// no effect, as D:/x in the last case shows.
INSTANTIATE_TEST_SUITE_P(
    Systems, CandidateFolders,
    ::testing::Values(
        FoldersCase{"WindowsRegistryThenSettingsThenDefaults",
                    {HostSystem::Windows, R"(C:\Users\u)", kLocal, "D:/JianyingPro Drafts",
                     "[General]\ncurrentCustomDraftPath=E:\\\\剪映草稿\n",
                     "[General]\r\ncurrentCustomDraftPath=F:/CapCut Drafts\r\n"},
                    {"D:/JianyingPro Drafts", R"(E:\剪映草稿)", kJianyingDefault,
                     "F:/CapCut Drafts", kCapcutDefault}},
        FoldersCase{"WindowsDefaultsOnly",
                    {HostSystem::Windows, R"(C:\Users\u)", kLocal, "", "", ""},
                    {kJianyingDefault, kCapcutDefault}},
        FoldersCase{"WindowsRepeatsOnce",
                    {HostSystem::Windows, "", kLocal, kJianyingDefault,
                     "[General]\ncurrentCustomDraftPath=" + kJianyingDefault + "\n", ""},
                    {kJianyingDefault, kCapcutDefault}},
        FoldersCase{"WindowsWithoutLocalAppData",
                    {HostSystem::Windows, "", "", "D:/drafts", "", ""},
                    {"D:/drafts"}},
        FoldersCase{"MacOS",
                    {HostSystem::MacOS, "/Users/u", "", "", "", ""},
                    {"/Users/u/Movies/JianyingPro/User Data/Projects/com.lveditor.draft",
                     "/Users/u/Movies/CapCut/User Data/Projects/com.lveditor.draft",
                     "/Users/u/Library/Containers/com.lemon.lvpro/Data/Movies/JianyingPro/User "
                     "Data/Projects/com.lveditor.draft"}},
        FoldersCase{
            "OtherSystemsHaveNoEditor", {HostSystem::Other, "/home/u", "", "D:/x", "", ""}, {}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(SettingsFile, IsUnderLocalAppData) {
  EXPECT_EQ(SettingsFile(kLocal, Editor::JianYing),
            kLocal + R"(\JianyingPro\User Data\Config\globalSetting)");
  EXPECT_EQ(SettingsFile(kLocal, Editor::CapCut),
            kLocal + R"(\CapCut\User Data\Config\globalSetting)");
}

TEST(CustomDraftPath, ReadsTheGeneralSection) {
  // The pairs are the settings text and the path read from it. Doubled backslashes become single
  // ones, spaces and quotes around the value go, and a byte order mark, CRLF or a missing last
  // line break does no harm. The key counts in [General] alone and has to match as a whole:
  // currentCustomDraftPathOld is passed over and the next line gives D:/yes.
  const std::pair<std::string, std::string> cases[] = {
      {"[General]\ncurrentCustomDraftPath=D:\\\\a\\\\b\n", R"(D:\a\b)"},
      {"[General]\r\ncurrentCustomDraftPath = \"D:/my drafts\" \r\n", "D:/my drafts"},
      {"\xEF\xBB\xBF[General]\ncurrentCustomDraftPath=D:/x", "D:/x"},
      {"[Other]\ncurrentCustomDraftPath=D:/no\n[General]\nkey=1\n", ""},
      {"[General]\ncurrentCustomDraftPathOld=D:/no\ncurrentCustomDraftPath=D:/yes\n", "D:/yes"},
      {"currentCustomDraftPath=D:/outside a section\n", ""},
      {"", ""},
      {"[General]\ncurrentCustomDraftPath=\n", ""},
  };
  for (const auto& [settings, path] : cases) {
    // PrintToString escapes the line breaks, so a failing settings text stays readable on one
    // line.
    EXPECT_EQ(CustomDraftPath(settings), path) << ::testing::PrintToString(settings);
  }
}

// --- the projects of a draft folder ------------------------------------------------------------

std::string Name(const std::filesystem::path& path) { return testing::Utf8(path.filename()); }

// A single project folder, empty at the start of each test, with helpers that name files relative
// to it.
class ProjectDraftTest : public ::testing::Test {
 protected:
  // Clears the notes first, so that after a call notes_ holds what this one choice reported; the
  // tests that call it repeatedly count on that.
  std::string Draft() {
    notes_.clear();
    return ProjectDraft(testing::Utf8(folder_.Path()),
                        [&](const Note& note) { notes_.push_back(note.In(Language::English)); });
  }
  void Write(const std::string& relative, const std::string& bytes) {
    const auto path = folder_ / relative;
    std::filesystem::create_directories(path.parent_path());
    testing::WriteBytes(path, bytes);
  }
  // Moves the file's time back from the one it has now, which makes one file older than another
  // without waiting. Calls on the same file add up.
  void Age(const std::string& relative, int seconds) {
    const auto path = folder_ / relative;
    std::filesystem::last_write_time(
        path, std::filesystem::last_write_time(path) - std::chrono::seconds(seconds));
  }
  // Takes the temporary folder off the chosen path, so that expectations don't depend on where
  // that folder was created.
  std::string Relative(const std::string& draft) const {
    return testing::Utf8(std::filesystem::relative(testing::PathOf(draft), folder_.Path()));
  }

  TempFolder folder_;
  std::vector<std::string> notes_;
};

TEST_F(ProjectDraftTest, NoneInAnEmptyFolder) {
  EXPECT_EQ(Draft(), "");
  EXPECT_TRUE(notes_.empty());
}

TEST_F(ProjectDraftTest, TheMoreRecentlyChangedOfTheTwo) {
  Write("draft_content.json", "{}");
  EXPECT_EQ(Relative(Draft()), "draft_content.json");
  Write("draft_info.json", "{}");
  Age("draft_content.json", 60);
  EXPECT_EQ(Relative(Draft()), "draft_info.json");
  Age("draft_info.json", 120);
  EXPECT_EQ(Relative(Draft()), "draft_content.json");
}

// Timelines/project.json names T1 as the main timeline, so the draft inside Timelines/T1 wins
// although the project folder has a draft of its own.
TEST_F(ProjectDraftTest, TheMainTimelineComesFirst) {
  Write("draft_content.json", "{}");
  Write("Timelines/project.json", R"({"main_timeline_id":"T1"})");
  Write("Timelines/T1/draft_info.json", "{}");
  // Compared as paths, not as strings, so that the separator of the system makes no difference.
  EXPECT_EQ(testing::PathOf(Relative(Draft())),
            std::filesystem::path("Timelines/T1/draft_info.json"));
  EXPECT_TRUE(notes_.empty());
}

TEST_F(ProjectDraftTest, ABrokenTimelineIndexFallsBackWithANote) {
  Write("draft_content.json", "{}");
  // An id without a folder, an id that climbs out of the Timelines folder, an id that is a number,
  // and a file that is not JSON. For all four the project's own draft is used and one note says
  // so.
  for (const std::string index :
       {R"({"main_timeline_id":"missing"})", R"({"main_timeline_id":"../.."})",
        R"({"main_timeline_id":7})", "not json"}) {
    Write("Timelines/project.json", index);
    EXPECT_EQ(Relative(Draft()), "draft_content.json") << index;
    EXPECT_EQ(notes_.size(), 1u) << index;
  }
}

const std::filesystem::path kFixture =
    std::filesystem::path(TEKORA_SOURCE_DIR) / "tests/data/drafts/com.lveditor.draft";

// Reads the checked-in draft folder through its index. A failure in name, folder, draft or order
// shows up in one comparison, because each project is flattened to a line such as "空项目 |
// empty-project | -", where the dash means that there is no draft file.
TEST(ProjectsIn, TheFixtureDraftFolder) {
  std::vector<std::string> notes;
  const std::vector<Project> projects = ProjectsIn(testing::Utf8(kFixture), [&](const Note& note) {
    notes.push_back(note.In(Language::English));
  });
  std::vector<std::string> seen;
  for (const Project& project : projects) {
    seen.push_back(project.name + " | " + Name(testing::PathOf(project.folder)) + " | " +
                   (project.draft.empty() ? "-" : Name(testing::PathOf(project.draft))));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "加密的项目 | 加密项目 | draft_content.json",
                      "我的项目 | 8F4C3D1A-0B7E-4E5F-9A12-3C4D5E6F7A8B | draft_content.json",
                      "未列出的项目 | unlisted | draft_content.json",
                      "时间线项目 | timeline-project | draft_info.json",
                      "旧项目: 第1集 | old | draft_content.json",
                      "空项目 | empty-project | -",
                  }));
  // Times are microseconds since 1970, whatever unit the editor wrote.
  EXPECT_EQ(projects[0].modified, 1765100000000000);
  EXPECT_EQ(projects[4].modified, 1762000000000000);  // written in seconds
  // The missing folder, the repeated one and the one outside the draft folder.
  EXPECT_EQ(notes.size(), 3u);
  // The list above compares bare file names, and a draft_info.json could also lie directly in the
  // project folder; this makes sure that it is the one of the timeline.
  EXPECT_NE(projects[3].draft.find("Timelines"), std::string::npos);
}

// A missing index, a broken one and one whose all_draft_store is not a list all lead to the same
// result: the folder is searched, "a" counts because it holds a draft, and "not a project" is left
// out because it is empty.
TEST(ProjectsIn, WithoutAnIndexEveryProjectFolderCounts) {
  TempFolder drafts;
  std::filesystem::create_directories(drafts / "a");
  std::filesystem::create_directories(drafts / "not a project");
  testing::WriteBytes(drafts / "a" / "draft_content.json", "{}");
  for (const std::string index : {"", "{not json", R"({"all_draft_store":5})"}) {
    // An empty text means that no index is written. That pass has to come before the others, since
    // an index file stays in the folder for the passes after it.
    if (!index.empty()) testing::WriteBytes(drafts / "root_meta_info.json", index);
    std::vector<std::string> notes;
    const auto projects = ProjectsIn(testing::Utf8(drafts.Path()), [&](const Note& note) {
      notes.push_back(note.In(Language::English));
    });
    // An assertion that ends the test, because the next lines index into the vector.
    ASSERT_EQ(projects.size(), 1u) << index;
    EXPECT_EQ(projects[0].name, "a");
    // No file here states a time of change, yet the project still gets one.
    EXPECT_GT(projects[0].modified, 0);
    // Having no index is normal and gives no note; an index that can't be used gives one.
    EXPECT_EQ(notes.size(), index.empty() ? 0u : 1u) << index;
  }
}

// The path x\f is found as "f" in the draft folder: its last part counts, and a backslash
// separates parts on every system. The folder is empty, but as the index names it, it is listed,
// with an empty draft.
TEST(ProjectsIn, TheOldIndexNameIsReadToo) {
  TempFolder drafts;
  std::filesystem::create_directories(drafts / "f");
  testing::WriteBytes(drafts / "root_draft_meta_info.json",
                      R"({"all_draft_store":[{"draft_name":"旧名","draft_fold_path":"x\\f"}]})");
  const auto projects = ProjectsIn(testing::Utf8(drafts.Path()), [](const Note&) {});
  ASSERT_EQ(projects.size(), 1u);
  EXPECT_EQ(projects[0].name, "旧名");
  EXPECT_EQ(projects[0].draft, "");
}

// A draft folder beside a folder outside it, both made by the test; reading never changes a byte
// or a time of either.
class DraftFolderTest : public ::testing::Test {
 protected:
  // Both folders exist before a test adds anything, so a test may link to them or read an empty
  // draft folder.
  void SetUp() override {
    std::filesystem::create_directories(drafts_);
    std::filesystem::create_directories(outside_);
  }
  // Runs after a test that called Read() and compares paths, bytes and times, so a file that was
  // added or removed is noticed as well. A test that was skipped before Read() has nothing to
  // compare.
  void TearDown() override {
    if (before_) {
      EXPECT_EQ(Snapshot(), *before_) << "the reading changed a file";
    }
  }

  // Starts the reading: what is there now must be there, unchanged, after it.
  std::vector<Project> Read() {
    // Taken before ProjectsIn runs; whatever a test writes after Read() would be reported in
    // TearDown as a change made by the reading.
    before_ = Snapshot();
    notes_.clear();
    return ProjectsIn(testing::Utf8(drafts_),
                      [&](const Note& note) { notes_.push_back(note.In(Language::English)); });
  }
  void Write(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    testing::WriteBytes(path, bytes);
  }
  // Takes the entries as raw JSON objects separated by commas, so a test can write escapes and odd
  // paths exactly as they should stand in the file.
  void Index(const std::string& entries) {
    Write(drafts_ / "root_meta_info.json", R"({"all_draft_store":[)" + entries + "]}");
  }
  // Whether this system lets the test make symbolic links (Windows asks for a privilege).
  bool Link(const std::filesystem::path& target, const std::filesystem::path& link) {
    std::error_code error;
    // Windows has separate kinds of link for folders and for files, so the kind follows the
    // target, which must exist already.
    if (std::filesystem::is_directory(target)) {
      std::filesystem::create_directory_symlink(target, link, error);
    } else {
      std::filesystem::create_symlink(target, link, error);
    }
    return !error;
  }
  // Sorted, so that tests about which folders are found don't depend on the order of the projects.
  // Capitals sort first: "Bar" comes before "foo".
  static std::vector<std::string> Folders(const std::vector<Project>& projects) {
    std::vector<std::string> names;
    for (const Project& project : projects) names.push_back(Name(testing::PathOf(project.folder)));
    std::sort(names.begin(), names.end());
    return names;
  }
  std::size_t NotesWith(std::string_view words) const {
    return static_cast<std::size_t>(std::count_if(notes_.begin(), notes_.end(), [&](auto& note) {
      return note.find(words) != std::string::npos;
    }));
  }

  TempFolder root_;
  // Built from root_ and therefore declared after it, since members are initialised in the order
  // of their declaration.
  const std::filesystem::path drafts_ = root_ / "drafts";
  const std::filesystem::path outside_ = root_ / "outside";
  std::vector<std::string> notes_;

 private:
  // Links are left out, and the iterator doesn't descend into linked folders by default. Their
  // targets under root_ are recorded under their own paths.
  std::map<std::string, std::pair<std::string, std::filesystem::file_time_type>> Snapshot() const {
    std::map<std::string, std::pair<std::string, std::filesystem::file_time_type>> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root_.Path())) {
      if (entry.is_regular_file() && !entry.is_symlink()) {
        files[testing::Utf8(entry.path())] = {testing::ReadBytes(entry.path()),
                                              entry.last_write_time()};
      }
    }
    return files;
  }
  // Empty until Read() fills it, which is how TearDown knows whether there was a reading to check.
  std::optional<std::map<std::string, std::pair<std::string, std::filesystem::file_time_type>>>
      before_;
};

TEST_F(DraftFolderTest, EachFolderIsOneProjectHoweverTheIndexWritesIt) {
  Write(drafts_ / "foo" / "draft_content.json", "{}");
  Write(drafts_ / "Bar" / "draft_content.json", "{}");
  // Where case does not count and trailing dots and spaces are dropped (Windows), the first three
  // are foo and Bar; the last three would be the draft folder itself.
  Index(R"({"draft_fold_path":"C:/d/FOO"},{"draft_fold_path":"C:\\d\\foo."},)"
        R"({"draft_fold_path":"C:/d/bar"},{"draft_fold_path":"C:/d/foo"},)"
        R"({"draft_fold_path":"C:/d/."},{"draft_fold_path":"C:/d/..."},)"
        R"({"draft_fold_path":"C:/d/. "})");
  const std::vector<Project> projects = Read();
  // The names are those on the disk, not the index's spellings such as FOO or "foo.". On a system
  // where case counts, Bar is still found, because folders that the index doesn't list are
  // projects too.
  EXPECT_EQ(Folders(projects), (std::vector<std::string>{"Bar", "foo"}));
  for (const Project& project : projects) {
    EXPECT_NE(project.draft, "") << project.folder;
  }
}

TEST_F(DraftFolderTest, NamesHoldingNulAreRefused) {
  Write(drafts_ / "p" / "draft_content.json", "{}");
  Write(drafts_ / "p" / "Timelines" / "project.json",
        R"({"main_timeline_id":"project.json\u0000"})");
  Write(drafts_ / "p" / "Timelines" / "T" / "draft_info.json", "{}");
  Index(R"({"draft_fold_path":"..\u0000"},{"draft_fold_path":"p\u0000"},)"
        R"({"draft_fold_path":"C:/x\u0000/p","draft_name":"through a NUL"})");
  const std::vector<Project> projects = Read();
  ASSERT_EQ(Folders(projects), std::vector<std::string>{"p"});
  // The folder p is found without the index, and the refused entry passes on no name: it is "p",
  // not "through a NUL".
  EXPECT_EQ(projects[0].name, "p");
  EXPECT_EQ(Name(testing::PathOf(projects[0].draft)), "draft_content.json");
  EXPECT_EQ(NotesWith("\\u0000"), 4u);
}

// A lone half of a surrogate pair has no UTF-8 form, so each is replaced by U+FFFD, the bytes EF
// BF BD, and the rest of the name is kept. The time 2e15 is in microseconds and falls in 2033. The
// folder "unlisted" counts as a project through its meta file alone.
TEST_F(DraftFolderTest, UnpairedSurrogatesInTheIndexAndMetaFilesAreRepaired) {
  Write(drafts_ / "listed" / "draft_content.json", "{}");
  Write(drafts_ / "unlisted" / "draft_meta_info.json", R"({"draft_name":"\udc00 b"})");
  Index(R"({"draft_fold_path":"listed","draft_name":"a \ud800","tm_draft_modified":2e15})");
  const std::vector<Project> projects = Read();
  ASSERT_EQ(projects.size(), 2u);
  EXPECT_EQ(projects[0].name, "a \xEF\xBF\xBD");
  EXPECT_EQ(projects[1].name, "\xEF\xBF\xBD b");
  EXPECT_TRUE(notes_.empty());
}

TEST_F(DraftFolderTest, LinksLeadingOutsideAreNotFollowed) {
  Write(outside_ / "project" / "draft_content.json", "{}");
  Write(outside_ / "Timelines" / "project.json", R"({"main_timeline_id":"T"})");
  Write(outside_ / "Timelines" / "T" / "draft_info.json", "{}");
  Write(drafts_ / "inside" / "draft_content.json", "{}");
  Write(drafts_ / "timelines elsewhere" / "draft_content.json", "{}");
  std::filesystem::create_directories(drafts_ / "draft elsewhere");
  // The first link is also the trial of whether links can be made at all. Once it has worked, the
  // later ones are asserted, as their failure would be an error in the test.
  if (!Link(outside_ / "project", drafts_ / "project elsewhere")) {
    GTEST_SKIP() << "this system does not let the test make links";
  }
  // A link that stays within the draft folder leads to a project that is there already, so
  // "inside" has to appear once and "another way in" not at all.
  ASSERT_TRUE(Link(drafts_ / "inside", drafts_ / "another way in"));
  ASSERT_TRUE(Link(outside_ / "Timelines", drafts_ / "timelines elsewhere" / "Timelines"));
  ASSERT_TRUE(Link(outside_ / "project" / "draft_content.json",
                   drafts_ / "draft elsewhere" / "draft_content.json"));
  Index(R"({"draft_fold_path":"project elsewhere"},{"draft_fold_path":"another way in"})");
  const std::vector<Project> projects = Read();
  EXPECT_EQ(Folders(projects),
            (std::vector<std::string>{"draft elsewhere", "inside", "timelines elsewhere"}));
  // "timelines elsewhere" falls back from the linked timelines to its own draft_content.json; no
  // draft path may lead outside or through Timelines.
  for (const Project& project : projects) {
    EXPECT_EQ(project.draft.find(testing::Utf8(outside_)), std::string::npos) << project.draft;
    EXPECT_EQ(project.draft.find("Timelines"), std::string::npos) << project.draft;
  }
  // The project folder, the timelines and the draft; the index entry is not in the folder.
  EXPECT_EQ(NotesWith("through a link"), 3u);
  EXPECT_EQ(NotesWith("\"project elsewhere\", which is not in the draft folder"), 1u);
}

// Given a draft file or its project folder, the name comes from the project, not from the UUID of
// the folder. A file that belongs to no project takes its own name without the extension.
TEST(ProjectAt, ADraftFileTakesItsProjectsName) {
  const auto uuid = kFixture / "8F4C3D1A-0B7E-4E5F-9A12-3C4D5E6F7A8B";
  EXPECT_EQ(ProjectAt(testing::Utf8(uuid / "draft_content.json"), [](const Note&) {}).name,
            "我的项目");
  EXPECT_EQ(ProjectAt(testing::Utf8(uuid), [](const Note&) {}).name, "我的项目");
  TempFolder loose;
  testing::WriteBytes(loose / "episode 1.json", "{}");
  EXPECT_EQ(ProjectAt(testing::Utf8(loose / "episode 1.json"), [](const Note&) {}).name,
            "episode 1");
}

TEST(LastChangeShown, AMomentNoSystemCanShowWithAFourDigitYearIsUnknownOnEverySystem) {
  // A year of 365 days in microseconds. 365LL makes the whole product 64 bits wide, and even 30000
  // of these years, about 9.5e17, stay below the limit of about 9.2e18.
  constexpr std::int64_t kYear = 365LL * 24 * 3600 * 1000000;
  EXPECT_EQ(LastChangeShown(std::numeric_limits<std::int64_t>::max()), "-");
  EXPECT_EQ(LastChangeShown(std::numeric_limits<std::int64_t>::min()), "-");
  EXPECT_EQ(LastChangeShown(30000 * kYear), "-");  // beyond what Windows converts
  EXPECT_EQ(LastChangeShown(9000 * kYear), "-");   // a year of five digits
  // The moment is 6 December 2025 in UTC. The comparison stops after the month, because the day
  // and hour shown may depend on the time zone.
  EXPECT_EQ(LastChangeShown(1765000000000000).substr(0, 8), "2025-12-");
}

// The size of the number tells its unit: 1765000000 is taken as seconds and multiplied by 1000000,
// 1765000000123 as milliseconds and multiplied by 1000, and a number of 16 digits is kept. A
// double holds all of these exactly, as they are below 2^53.
TEST(EditorTime, SecondsAndMillisecondsAreToldApart) {
  EXPECT_EQ(MicrosecondsFromEditorTime(1765000000), 1765000000000000);
  EXPECT_EQ(MicrosecondsFromEditorTime(1765000000123.0), 1765000000123000);
  EXPECT_EQ(MicrosecondsFromEditorTime(1765000000123456.0), 1765000000123456);
}

TEST(SurveyDraft, CountsTheTimelinesCaptionsAndTheirForm) {
  struct Case {
    const char* project;
    // Without a value when the draft couldn't be read, which differs from 0: root_meta_info.json
    // is readable but holds no captions. The project "empty-project" has no draft file, so its
    // case asks for a file that isn't there.
    std::optional<std::size_t> captions;
    std::string_view form;
  };
  for (const Case& c : {Case{"8F4C3D1A-0B7E-4E5F-9A12-3C4D5E6F7A8B/draft_content.json", 3, "json"},
                        Case{"unlisted/draft_content.json", 2, "markup"},
                        Case{"old/draft_content.json", 2, "mixed"},
                        Case{"加密项目/draft_content.json", std::nullopt, "encrypted"},
                        Case{"empty-project/draft_content.json", std::nullopt, "unreadable"},
                        Case{"root_meta_info.json", 0, "none"}}) {
    const DraftSurvey survey = SurveyDraft(testing::Utf8(kFixture / testing::PathOf(c.project)));
    EXPECT_EQ(survey.captions, c.captions) << c.project;
    EXPECT_EQ(survey.form, c.form) << c.project;
  }
}

}  // namespace
}  // namespace tekora
