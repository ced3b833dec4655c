/*
 * Checks the user-facing text: the message table in its two languages, the choice of language from
 * a locale name, and the clean-up and alignment of text for a terminal. The table is tested first
 * for its shape, then through finished sentences. The other tests mostly run lists of inputs
 * against exact expected results. No test leaves state for another, so they can run in any order.
 */
#include "export/texts/messages.h"

#include <gtest/gtest.h>

#include <string>

#include "cli/terminal_text.h"

namespace tekora {
namespace {

// Resumes two characters past each hit, so "%s%s" counts as 2.
std::size_t Placeholders(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = text.find("%s"); at != std::string_view::npos;
       at = text.find("%s", at + 2)) {
    ++count;
  }
  return count;
}

TEST(MessageCatalogue, EveryMessageHasBothLanguagesWithTheSameArguments) {
  const auto& catalogue = MessageCatalogue();
  // The last enumerator is named here, so a message added after it must take its place. A mismatch
  // ends the test before any row is read.
  ASSERT_EQ(catalogue.size(), static_cast<std::size_t>(Message::kWebOptionNotHere) + 1);
  for (std::size_t i = 0; i < catalogue.size(); ++i) {
    const MessageText& row = catalogue[i];
    EXPECT_EQ(static_cast<std::size_t>(row.message), i) << "row " << i << " is out of order";
    EXPECT_FALSE(row.english.empty()) << i;
    EXPECT_FALSE(row.chinese.empty()) << i;
    // Only the number is compared. Arguments fill by position, so a translation must also keep
    // their order.
    EXPECT_EQ(Placeholders(row.english), Placeholders(row.chinese)) << row.english;
  }
}

TEST(MessageCatalogue, FillsTheArgumentsInOrder) {
  EXPECT_EQ(Say(Language::English, Message::kIndexEntryTwice, {"root.json", "A"}),
            "\"root.json\" lists the project folder \"A\" twice; the first entry counts");
  EXPECT_EQ(Say(Language::Chinese, Message::kIndexEntryTwice, {"root.json", "A"}),
            "“root.json”两次列出项目文件夹“A”；以第一次为准");
  // An argument that looks like a placeholder is text, not a place for the next one.
  EXPECT_EQ(Say(Language::English, Message::kCannotGoTogether, {"%s", "--all"}),
            "%s and --all cannot be used together");
  // The extra parentheses keep the macro from splitting its argument at the comma inside the
  // braces.
  EXPECT_EQ((Note{Message::kNotAFolder, {"D:\\x"}}.In(Language::Chinese)), "“D:\\x”不是文件夹");
}

TEST(LanguageOfLocale, ChineseOnlyForChineseLocales) {
  const std::pair<const char*, Language> cases[] = {{"zh_CN.UTF-8", Language::Chinese},
                                                    {"zh_TW", Language::Chinese},
                                                    {"zh-Hans", Language::Chinese},
                                                    {"ZH", Language::Chinese},
                                                    {"zh.GBK", Language::Chinese},
                                                    {"en_US.UTF-8", Language::English},
                                                    {"C", Language::English},
                                                    {"POSIX", Language::English},
                                                    {"", Language::English},
                                                    {"zhx_XX", Language::English},
                                                    {"z", Language::English}};
  // "zh" must be the whole language part, in either case: "zhx_XX" and "z" fall to English.
  for (const auto& [locale, language] : cases) {
    EXPECT_EQ(LanguageOfLocale(locale), language) << locale;
  }
}

TEST(TerminalText, ShownKeepsTextOnOneLineAndHarmless) {
  const std::pair<std::string, std::string> cases[] = {
      {"岳阳楼记", "岳阳楼记"},
      {"a\tb\nc\rd", "a b c d"},
      {"\x1b]0;title\x07", "\xEF\xBF\xBD]0;title\xEF\xBF\xBD"},  // no escape sequence survives
      {"rtl\u202Egnp.exe", "rtl\xEF\xBF\xBDgnp.exe"},
      {"\xC2\x85next", "\xEF\xBF\xBDnext"},                    // C1
      {"bad\xC0\xAFutf8", "bad\xEF\xBF\xBD\xEF\xBF\xBDutf8"},  // an overlong form, byte by byte
      {"[9/9] forged\x7F", "[9/9] forged\xEF\xBF\xBD"},
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(cli::Shown(text), shown) << text;
  // Without a limit argument the cut comes after 200 characters, and the ellipsis is added on top.
  EXPECT_EQ(cli::Shown(std::string(300, 'x')), std::string(200, 'x') + "…");
  // The limit counts characters, not bytes or columns: the two kept here take six bytes and four
  // columns.
  EXPECT_EQ(cli::Shown("字字字", 2), "字字…");
}

TEST(TerminalText, ColumnsLineUpWhateverTheWidthOfTheCharacters) {
  EXPECT_EQ(cli::DisplayWidth("ab"), 2u);
  EXPECT_EQ(cli::DisplayWidth("项目"), 4u);
  EXPECT_EQ(cli::DisplayWidth("ｂ"), 2u);
  EXPECT_EQ(cli::DisplayWidth("e\xCC\x81"), 1u);  // e and a combining acute
  // Each column is as wide as its widest cell plus two spaces: "名称" takes 4 columns, so "a" gets 5
  // spaces. The last column is not padded.
  EXPECT_EQ(cli::AlignedColumns({{"名称", "字幕", "文件夹"}, {"a", "12", "/d/a"}}),
            "名称  字幕  文件夹\n"
            "a     12    /d/a\n");
}

}  // namespace
}  // namespace tekora
