/*
 * Checks ShortenFilePath with a table of paths at a maximum of 60 and with short paths where one
 * unit decides. Lengths are UTF-16 code units. The table's test checks the input's length first,
 * so a wrong fixture stops the case before the function runs. A shortened path keeps the drive or
 * network share, one folder and the last piece, and may still exceed the maximum.
 */
#include "app/shorten_file_path.h"

#include <gtest/gtest.h>

#include <string>

namespace tekora {
namespace {

struct ShortenCase {
  // Also becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  std::u16string path;
  std::size_t pathLength;  // stated with the example, so a mistyped fixture shows up
  std::u16string shortened;
  std::size_t shortenedLength;
};

void PrintTo(const ShortenCase& c, std::ostream* out) { *out << c.name; }

// Gives one path piece of a chosen length: a to z repeated, so no backslash can split it.
std::u16string Letters(std::size_t count) {
  std::u16string letters;
  for (std::size_t i = 0; i < count; ++i) letters += static_cast<char16_t>(u'a' + i % 26);
  return letters;
}

const std::u16string kDeep =
    u"C:\\Users\\Public\\Documents\\Video Work\\Drafts Archive\\2024 Projects\\Holiday Trip\\0512";
const std::u16string kNetwork =
    u"\\\\fileserver\\share\\Video Work\\Drafts Archive\\2024 Projects\\Holiday "
    u"Trip\\0512\\draft_content.json";

class ShortenFilePathTest : public ::testing::TestWithParam<ShortenCase> {};

TEST_P(ShortenFilePathTest, ShortensToFit) {
  const ShortenCase& c = GetParam();
  ASSERT_EQ(c.path.size(), c.pathLength);
  const std::u16string result = ShortenFilePath(c.path, 60);
  EXPECT_EQ(result, c.shortened);
  EXPECT_EQ(result.size(), c.shortenedLength);
}

// In LongInnermostFolderIsSkipped the 47-letter folder would give 7 + 47 + 1 + 18 = 73 units, so
// the next folder outwards is used: 7 + 10 + 1 + 18 = 36. SingleFolderEvenWhenLonger has no other
// folder to use, so 62 units become 66.
INSTANTIATE_TEST_SUITE_P(
    Paths, ShortenFilePathTest,
    ::testing::Values(
        ShortenCase{"ExactlySixtyIsKept",
                    u"C:\\Users\\Public\\Documents\\Video Work\\0512\\draft_content.json", 60,
                    u"C:\\Users\\Public\\Documents\\Video Work\\0512\\draft_content.json", 60},
        ShortenCase{"SixtyOneIsShortened",
                    u"C:\\Users\\Public\\Documents\\Video Works\\0512\\draft_content.json", 61,
                    u"C:\\...\\0512\\draft_content.json", 30},
        ShortenCase{"Empty", u"", 0, u"", 0},
        ShortenCase{"DeepFile", kDeep + u"\\draft_content.json", 102,
                    u"C:\\...\\0512\\draft_content.json", 30},
        ShortenCase{"FolderWithoutFinalBackslash", kDeep, 83, u"C:\\...\\Holiday Trip\\0512", 24},
        ShortenCase{
            "LongInnermostFolderIsSkipped",
            u"C:\\Users\\Public\\Documents\\Video Work\\" + Letters(47) + u"\\draft_content.json",
            103, u"C:\\...\\Video Work\\draft_content.json", 36},
        ShortenCase{"SingleFolderEvenWhenLonger", u"C:\\" + Letters(40) + u"\\draft_content.json",
                    62, u"C:\\...\\" + Letters(40) + u"\\draft_content.json", 66},
        ShortenCase{
            "ForwardSlashesHaveNoFolders",
            u"D:/Users/Public/Documents/Video Work/Drafts Archive/2024 Projects/Holiday Trip", 78,
            u"D:/Users/Public/Documents/Video Work/Drafts Archive/2024 Projects/Holiday Trip", 78},
        ShortenCase{"FileInDriveRoot", u"C:\\" + Letters(70) + u".json", 78,
                    u"C:\\" + Letters(70) + u".json", 78},
        ShortenCase{"NetworkPathKeepsServerAndShare", kNetwork, 95,
                    u"\\\\fileserver\\share\\...\\0512\\draft_content.json", 46},
        ShortenCase{"NetworkPathNothingFits",
                    u"\\\\fileserver\\share\\" + Letters(30) + u"\\" + Letters(30) +
                        u"\\draft_content.json",
                    99, u"\\\\fileserver\\share\\...\\" + Letters(30) + u"\\draft_content.json",
                    72},
        ShortenCase{"TrailingBackslashHasEmptyFileName", kDeep + u"\\", 84, u"C:\\...\\0512\\", 12},
        ShortenCase{"RelativePathFirstPieceUnused", u"Video Work\\" + Letters(50) + u"\\draft.json",
                    72, u"\\...\\" + Letters(50) + u"\\draft.json", 66},
        ShortenCase{"SurrogatePairsCountTwice", u"C:\\😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀\\f", 61,
                    u"C:\\...\\😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀\\f", 65}),
    [](const auto& param) { return std::string(param.param.name); });

// Nothing follows the server name but at most a backslash, so there is no folder to leave out, and
// 72 and 73 units come back unchanged.
TEST(ShortenFilePath, NetworkShareAloneIsItsOwnDrive) {
  const std::u16string share = u"\\\\" + Letters(70);
  EXPECT_EQ(ShortenFilePath(share, 60), share);
  EXPECT_EQ(ShortenFilePath(share + u"\\", 60), share + u"\\");
}

TEST(ShortenFilePath, MaximumIsRespectedAsGiven) {
  EXPECT_EQ(ShortenFilePath(u"C:\\abc\\def\\g", 12), u"C:\\abc\\def\\g");
  // With either folder the result has 12 units, one too many. When none fits, the outermost folder
  // is taken: abc, not def.
  EXPECT_EQ(ShortenFilePath(u"C:\\abc\\def\\g", 11), u"C:\\...\\abc\\g");
  EXPECT_EQ(ShortenFilePath(u"C:\\abcdef\\de\\g", 12), u"C:\\...\\de\\g");
  // A negative maximum means that nothing fits. Converted to an unsigned size it would be huge,
  // and the path would come back whole.
  EXPECT_EQ(ShortenFilePath(u"C:\\abc\\def\\g", -1), u"C:\\...\\abc\\g");
}

}  // namespace
}  // namespace tekora
