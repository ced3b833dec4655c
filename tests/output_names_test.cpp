/*
 * Checks three layers of naming output files, each resting on the one before. A raw title is first
 * made into a name that a file system accepts, then folded so that names differing only in case
 * compare equal, and last numbered when its folded form has been given out already. The first two
 * are free functions without state and are tested with tables of pairs. The numbering object
 * remembers what it has handed out, so the order of calls inside its tests decides the results.
 */
#include "export/base/output_names.h"

#include <gtest/gtest.h>

#include <string>

namespace tekora {
namespace {

// One underscore stands for each refused character, not for each run of them. Bytes that are not
// valid UTF-8 count singly, so the three bytes of an encoded surrogate, ED A0 80, give three
// underscores.
TEST(SafeFileName, ReplacesWhatNoSystemTakesInAName) {
  const std::pair<std::string, std::string> cases[] = {
      {"我的项目", "我的项目"},
      {R"(a\b/c:d*e?f"g<h>i|j)", "a_b_c_d_e_f_g_h_i_j"},
      {"tab\there\nnew\x7f", "tab_here_new_"},
      {"c1\u0085\u009f", "c1__"},
      {"rtl\u202Egnp.exe", "rtl_gnp.exe"},
      {"\u200E\u200F\u202A\u202D\u2066\u2069\u061C", "_______"},
      {"not UTF-8 \xFF\xC0\xAF \xED\xA0\x80", "not UTF-8 ___ ___"},
      {"", "_"},
      {"console", "console"},
      {"com10", "com10"},
  };
  for (const auto& [name, safe] : cases) EXPECT_EQ(SafeFileName(name), safe) << name;
}

// Trailing dots and spaces go before the device name is looked for, so "lPt9. . " becomes "lPt9"
// and then "lPt9_". The underscore follows the device name itself and not the extension: "nul.txt"
// gives "nul_.txt". In "./" the slash is replaced first, and the leading dot that remains then
// gets its own underscore in front.
TEST(SafeFileName, NamesWindowsWouldChangeOrHideGetAnUnderscore) {
  const std::pair<std::string, std::string> cases[] = {
      {"CON", "CON_"},
      {"CON ", "CON_"},
      {"con.", "con_"},
      {"nul.txt", "nul_.txt"},
      {"nul.backup", "nul_.backup"},
      {"aux .x", "aux_ .x"},
      {"Com1", "Com1_"},
      {"lPt9. . ", "lPt9_"},
      {"COM0", "COM0_"},
      {"COM\u00B9", "COM\u00B9_"},
      {"lpt\u00B3.srt", "lpt\u00B3_.srt"},
      {"CONOUT$", "CONOUT$_"},
      {"Episode 1. ", "Episode 1"},
      {"..", "_"},
      {".", "_"},
      {"./", "_._"},
      {".hidden", "_.hidden"},
      {" . ", "_"},
  };
  for (const auto& [name, safe] : cases) EXPECT_EQ(SafeFileName(name), safe) << name;
}

TEST(SafeFileName, CutsLongNamesAtACharactersStart) {
  std::string name;
  for (int i = 0; i < 100; ++i) name += "字";  // three bytes each
  const std::string safe = SafeFileName(name);
  // The 300 bytes have to shrink to at most 200. A length divisible by three shows that no
  // character was split.
  EXPECT_LE(safe.size(), 200u);
  EXPECT_EQ(safe.size() % 3, 0u);
  // A cut that leaves dots and spaces at the end drops them too.
  EXPECT_EQ(SafeFileName(std::string(199, 'a') + "  b"), std::string(199, 'a'));
}

TEST(CaseFoldedKey, NamesOneFileOnWindowsOrMacOsShareAKey) {
  const std::pair<std::string, std::string> same[] = {
      {"Episode", "EPISODE"}, {"vidéo", "VIDÉO"}, {"Ωμέγα", "ΩΜΈΓΑ"}, {"ǅ", "ǆ"},
      {"straße", "STRAßE"},   {"ſ", "S"},         {"Кино", "кИНО"},   {"ＡＢ", "ａｂ"},
  };
  for (const auto& [a, b] : same) EXPECT_EQ(CaseFoldedKey(a), CaseFoldedKey(b)) << a << " " << b;
  // Scripts without case must still give different keys.
  EXPECT_NE(CaseFoldedKey("第一集"), CaseFoldedKey("第二集"));
  EXPECT_NE(CaseFoldedKey("a"), CaseFoldedKey("b"));
  // The key is the folded name itself, in UTF-8: names that differ stay apart.
  EXPECT_EQ(CaseFoldedKey("VIDÉO ΩMEGA ＡＢ"), "vidéo ωmega ａｂ");
  // The same two characters in another order are another name.
  EXPECT_NE(CaseFoldedKey("é中"), CaseFoldedKey("中é"));
}

TEST(OutputNames, NumbersRepeatedNamesWithoutRegardToCase) {
  OutputNames names;
  EXPECT_EQ(names.For("Episode", "srt"), "Episode.srt");
  EXPECT_EQ(names.For("episode", "srt"), "episode (2).srt");
  EXPECT_EQ(names.For("Episode", "srt"), "Episode (3).srt");
  // The earlier "episode (2)" has taken this name but for its case, so the title's own "(2)" stays
  // and a second number follows.
  EXPECT_EQ(names.For("Episode (2)", "srt"), "Episode (2) (2).srt");
  EXPECT_EQ(names.For("a/b", "txt"), "a_b.txt");
  // Names are compared after they are made safe: "a/b" and "a:b" both become "a_b".
  EXPECT_EQ(names.For("a:b", "txt"), "a_b (2).txt");
  EXPECT_EQ(names.For("Épisode", "srt"), "Épisode.srt");
  EXPECT_EQ(names.For("éPISODE", "srt"), "éPISODE (2).srt");
  EXPECT_EQ(names.For("Episode.", "srt"), "Episode (4).srt");
}

// The name "x (3)" is taken by a title of its own, so the count for "x" runs 1, 2, 4.
TEST(OutputNames, ARepeatTakesTheNextFreeNumberAfterItsLast) {
  OutputNames names;
  EXPECT_EQ(names.For("x (3)", "srt"), "x (3).srt");
  EXPECT_EQ(names.For("x", "srt"), "x.srt");
  EXPECT_EQ(names.For("x", "srt"), "x (2).srt");
  EXPECT_EQ(names.For("x", "srt"), "x (4).srt");
  // The extension belongs to the name compared, so "x.txt" is free although "x.srt" is not.
  EXPECT_EQ(names.For("x", "txt"), "x.txt");
  // Ten thousand repeats: each is numbered where the last left off.
  for (int copy = 5; copy <= 10'000; ++copy) {
    ASSERT_EQ(names.For("x", "srt"), "x (" + std::to_string(copy) + ").srt");
  }
}

}  // namespace
}  // namespace tekora
