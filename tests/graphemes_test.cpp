/*
 * Checks how text is cut into the characters a reader sees, from the cluster boundaries themselves
 * up to the line wrapping and length counting that captions use. Boundaries are compared with
 * Unicode's published cases, wrapping with hand-written examples and then with random text. The
 * random check relies on VisibleLength both as its limit and as its tally of characters, so a
 * fault there can blur its result; the last test pins that function down on its own.
 */
#include "export/base/graphemes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "export/captions/cue_shaping.h"
#include "export/base/utf8.h"

namespace tekora {
namespace {

// Byte offsets where clusters end: the start, 0, is left out and the last entry is text.size().
// Empty text gives an empty list. The loop ends because ClusterEnd must return an offset past
// `at`.
std::vector<std::size_t> Boundaries(std::string_view text) {
  std::vector<std::size_t> found;
  for (std::size_t at = 0; at < text.size();) {
    at = graphemes::ClusterEnd(text, at);
    found.push_back(at);
  }
  return found;
}

// Unicode's GraphemeBreakTest.txt: lines such as "÷ 0020 × 0308 ÷ 0020 ÷", a boundary where ÷
// stands. The lines of surrogates, which UTF-8 cannot hold, are left out.
TEST(Graphemes, BreakWhereUnicodesOwnTestsBreak) {
  std::ifstream file(std::string(TEKORA_UNICODE_DATA_DIR) + "/auxiliary/GraphemeBreakTest.txt");
  if (!file) GTEST_SKIP() << "no GraphemeBreakTest.txt in " << TEKORA_UNICODE_DATA_DIR;
  int cases = 0;
  for (std::string line; std::getline(file, line);) {
    line = line.substr(0, line.find('#'));
    if (line.empty()) continue;
    std::istringstream tokens(line);
    std::string text, token;
    std::vector<std::size_t> expected;
    bool surrogate = false;
    while (tokens >> token) {
      if (token == "\xC3\xB7") {  // ÷
        // The ÷ that opens a line comes before any text and is skipped, as Boundaries does not
        // report 0. "÷ 0020 × 0308 ÷ 0020 ÷" makes 1 + 2 + 1 bytes and expects {3, 4}.
        if (!text.empty()) expected.push_back(text.size());
      } else if (token != "\xC3\x97") {  // ×
        const auto code = static_cast<char32_t>(std::stoul(token, nullptr, 16));
        surrogate = surrogate || (code >= 0xD800 && code <= 0xDFFF);
        utf8::Append(text, code);
      }
    }
    if (surrogate) continue;
    EXPECT_EQ(Boundaries(text), expected) << line;
    ++cases;
  }
  // Guards against a file that opens but yields few or no cases, which would otherwise pass
  // without testing much.
  EXPECT_GT(cases, 500);
}

struct WrapCase {
  const char* name;
  std::string text;
  std::size_t maxChars;
  std::string expected;
};

// Widths count clusters, not bytes or code points. In the last case "aaaa" would fit in 5, but the
// next line would then start with the no-break space; one "a" moves down with it, giving lines of
// 3, 5 and 1.
TEST(WrapLines, NeverSplitsACharacterAsReadersSeeItNorBreaksAtANoBreakSpace) {
  const WrapCase cases[] = {
      {"Thai vowel signs stay on their consonants", "สวัสดีครับทุกคน", 4, "สวัสดี\nครับทุ\nกคน"},
      {"Myanmar's vowel signs, asat and virama too", "မြန်မာမင်္ဂလာပါ", 3, "မြန်မာ\nမင်္ဂ\nလာပါ"},
      {"Tamil viramas", "வணக்கம்", 2, "வண\nக்க\nம்"},
      {"Bengali vowel signs", "বাংলাদেশ", 3, "বাংলাদে\nশ"},
      {"an emoji family joined by ZWJ is one character",
       "👨‍👩‍👧‍👦👨‍👩‍👧‍👦👨‍👩‍👧‍👦", 2,
       "👨‍👩‍👧‍👦👨‍👩‍👧‍👦\n👨‍👩‍👧‍👦"},
      {"a flag is one character", "🇫🇷🇩🇪🇯🇵", 2, "🇫🇷🇩🇪\n🇯🇵"},
      {"French quotes hold their no-break spaces",
       "Il a dit «\u00a0oui\u00a0» et «\u00a0non\u00a0»", 10,
       "Il a dit\n«\u00a0oui\u00a0» et\n«\u00a0non\u00a0»"},
      {"a number's narrow and figure spaces hold it whole", "Prix\u00a0: 100\u202f000\u2007€ HT",
       10, "Prix\u00a0:\n100\u202f000\u2007€\nHT"},
      {"a no-break space holds CJK too", "价格\u00a0100元", 6, "价格\u00a0100\n元"},
      {"a word cut is cut away from its no-break space", "aaaa\u00a0bbbb", 5, "aaa\na\u00a0bbb\nb"},
  };
  for (const WrapCase& test : cases) {
    EXPECT_EQ(WrapLines(test.text, test.maxChars), test.expected) << test.name;
  }
}

// Text without the spaces a line may break at (and drop there).
std::string WithoutBreakingSpaces(std::string_view text) {
  // No-break and zero-width spaces are kept, so losing one in wrapping shows up as a difference.
  std::string kept;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t from = at;
    const char32_t c = utf8::Next(text, at);
    if (c != ' ' && c != '\n' && c != 0x3000) kept.append(text.substr(from, at - from));
  }
  return kept;
}

// Lines of random mixtures of scripts: nothing is lost or split, and no line is too long.
TEST(WrapLines, LosesNoCharacterSplitsNoneAndKeepsEveryLineShortEnough) {
  static const char* const kPieces[] = {
      "a",
      "bc",
      " ",
      " ",
      "\u00a0",
      "\u202f",
      "字",
      "，",
      "「",
      "」",
      "e\u0301",
      "🇫🇷",
      "👨‍👩‍👧",
      "ก",
      "ทุ",
      "ம்",
      "\u200b",
      "\u3000",
      "100",
  };
  // A fixed seed repeats the same texts on each run, so a failure can be reproduced.
  std::mt19937 random(29);
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    for (int k = static_cast<int>(random() % 40); k > 0; --k) {
      text += kPieces[random() % std::size(kPieces)];
    }
    const std::size_t maxChars = 1 + random() % 10;
    const std::string wrapped = WrapLines(text, maxChars);
    ASSERT_EQ(WithoutBreakingSpaces(wrapped), WithoutBreakingSpaces(text)) << text;
    std::size_t clusters = 0;
    for (std::size_t at = 0, end = 0; end != std::string::npos; at = end + 1) {
      end = wrapped.find('\n', at);
      const std::string_view line = std::string_view(wrapped).substr(at, end - at);
      ASSERT_LE(VisibleLength(line), maxChars) << text << " -> " << wrapped;
      // A cluster cut by a line break counts once on each side and raises this sum. The text
      // comparison above cannot see that, since it drops the line breaks.
      clusters += VisibleLength(WithoutBreakingSpaces(line));
    }
    ASSERT_EQ(clusters, VisibleLength(WithoutBreakingSpaces(text))) << text << " -> " << wrapped;
  }
}

TEST(VisibleLength, CountsCharactersAsReadersSeeThem) {
  EXPECT_EQ(VisibleLength("e\u0301te\u0301"), 3u);
  EXPECT_EQ(VisibleLength("👨‍👩‍👧‍👦🇫🇷"), 2u);
  EXPECT_EQ(VisibleLength("\r\n"), 1u);
  EXPECT_EQ(VisibleLength("a\u200bb\u2060c"), 3u) << "zero-width space and word joiner";
}

}  // namespace
}  // namespace tekora
