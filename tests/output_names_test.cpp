#include "cli/output_names.h"

#include <gtest/gtest.h>

#include <string>

namespace tekora::cli {
namespace {

TEST(SafeFileName, ReplacesWhatNoSystemTakesInAName) {
  const std::pair<std::string, std::string> cases[] = {
      {"我的项目", "我的项目"},
      {R"(a\b/c:d*e?f"g<h>i|j)", "a_b_c_d_e_f_g_h_i_j"},
      {"tab\there\nnew\x7f", "tab_here_new_"},
      {"", "_"},
      {"CON", "CON_"},
      {"nul.backup", "nul.backup_"},
      {"Com1", "Com1_"},
      {"console", "console"},
      {"..", ".."},
  };
  for (const auto& [name, safe] : cases) EXPECT_EQ(SafeFileName(name), safe) << name;
}

TEST(SafeFileName, CutsLongNamesAtACharactersStart) {
  std::string name;
  for (int i = 0; i < 100; ++i) name += "字";  // three bytes each
  const std::string safe = SafeFileName(name);
  EXPECT_LE(safe.size(), 200u);
  EXPECT_EQ(safe.size() % 3, 0u);
}

TEST(OutputNames, NumbersRepeatedNamesWithoutRegardToCase) {
  OutputNames names;
  EXPECT_EQ(names.For("Episode", "srt"), "Episode.srt");
  EXPECT_EQ(names.For("episode", "srt"), "episode (2).srt");
  EXPECT_EQ(names.For("Episode", "srt"), "Episode (3).srt");
  EXPECT_EQ(names.For("Episode (2)", "srt"), "Episode (2) (2).srt");
  EXPECT_EQ(names.For("a/b", "txt"), "a_b.txt");
  EXPECT_EQ(names.For("a:b", "txt"), "a_b (2).txt");
}

}  // namespace
}  // namespace tekora::cli
