/*
 * Follows the project window's settings through their whole path: from boxes and choices to
 * command-line arguments, from those through the option parser to run options, and to named texts
 * in storage and back. Because the window builds arguments and lets the parser judge them, the
 * tests check both which settings are left out beforehand and how a refusal is worded. Cue
 * settings live in a map keyed by option name and are described by a table of rows, which also
 * decides whether a box can be used with the current format.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "projects/window_settings.h"

namespace tekora::projects {
namespace {

using Strings = std::vector<std::string>;

// Settings that differ from the defaults only in the format and the given cue values, keyed by
// option with its dashes. An absent key means that the box was never touched.
WindowSettings With(std::string format, std::map<std::string, std::string, std::less<>> cue = {}) {
  WindowSettings settings;
  settings.format = std::move(format);
  settings.cue = std::move(cue);
  return settings;
}

TEST(ProjectWindowSettings, GiveTheCommandLinesOptionsWhereItTakesThem) {
  WindowSettings paired = With("srt");
  paired.pairTracks = true;
  paired.only = "captions";
  paired.words = "karaoke";
  // Plain text has no times, so the word timings are dropped silently while the line length, which
  // still makes sense, is passed on.
  WindowSettings untimed = With("txt", {{"--max-chars", "16"}});
  untimed.words = "words";
  const struct {
    const char* what;
    WindowSettings settings;
    Strings arguments;
  } cases[] = {
      {"nothing chosen", {}, {"--format", "txt"}},
      {"the main window's boxes",
       paired,
       {"--format", "srt", "--pair-tracks", "--only", "captions", "--karaoke"}},
      {"no word timings for a format without times",
       untimed,
       {"--format", "txt", "--max-chars=16"}},
      {"every cue setting, a value as one argument",
       With("srt", {{"--max-chars", " 42 "},
                    {"--max-lines", "2"},
                    {"--min-gap", "0"},
                    {"--offset", "-500ms"},
                    {"--snap", "1"},
                    {"--bom", "1"}}),
       {"--format", "srt", "--max-chars=42", "--max-lines=2", "--min-gap=0", "--offset=-500ms",
        "--snap", "--bom"}},
      {"empty boxes and boxes not checked give nothing",
       With("srt", {{"--max-chars", ""}, {"--offset", "  "}, {"--snap", "0"}}),
       {"--format", "srt"}},
      {"no lines per cue without a line length",
       With("srt", {{"--max-lines", "2"}}),
       {"--format", "srt"}},
      {"no mark where the format has none", With("json", {{"--bom", "1"}}), {"--format", "json"}},
      {"nor where it always has one", With("csv", {{"--bom", "1"}}), {"--format", "csv"}},
  };
  // The whole list is compared, so order counts too: "--bom" comes last although the map sorts it
  // first. Spaces round a value are trimmed, and the value is joined with "=", so that "-500ms"
  // never stands as an argument of its own.
  for (const auto& c : cases) EXPECT_EQ(ArgumentsOf(c.settings), c.arguments) << c.what;
}

TEST(ProjectWindowSettings, GreyedOutWhereTheCommandLineRefusesTheCombination) {
  // Finds the table row for an option and asks what the window offers. An unknown option fails the
  // test, and the value returned after that only satisfies the return type.
  const auto offer = [](std::string_view option, const WindowSettings& settings) {
    for (const CueSetting& row : CueSettings()) {
      if (row.option == option) return OfferOf(row, settings).offer;
    }
    ADD_FAILURE() << option;
    return Offer::Yes;
  };
  // A number of lines means nothing until a line length is set, so the box opens only once
  // "--max-chars" has a value.
  EXPECT_EQ(offer("--max-lines", With("srt")), Offer::No);
  EXPECT_EQ(offer("--max-lines", With("srt", {{"--max-chars", "40"}})), Offer::Yes);
  EXPECT_EQ(offer("--max-chars", With("txt")), Offer::Yes);
  // Goes through the format table itself, so a format added later is covered as well. Only a mark
  // made on request leaves the user a choice; otherwise the box is fixed, on for formats that
  // always have the mark and off for those that never do.
  for (const FormatRow& format : Formats()) {
    const Offer expected = format.byteOrderMark == ByteOrderMark::OnRequest ? Offer::Yes
                           : format.byteOrderMark == ByteOrderMark::Always  ? Offer::DecidedOn
                                                                            : Offer::DecidedOff;
    EXPECT_EQ(offer("--bom", With(std::string(format.name))), expected) << format.name;
  }
}

TEST(ProjectWindowSettings, AChoiceIsOneRow) {
  // The first text of each choice is the value kept and passed on, the pair after it the label in
  // English and Chinese. An empty value stands for no choice.
  constexpr CueChoice kScripts[] = {{"", {"None", "无"}},
                                    {"s2t", {"Simplified → Traditional", "简→繁"}}};
  // A table of one row, handed over in place of the window's own, shows that a new choice setting
  // needs an entry and no further code.
  const CueSetting rows[] = {{"--convert",
                              "ProjectsConvert",
                              CueSettingKind::Choice,
                              {"&Chinese script:", "繁简转换(&C)："},
                              {},
                              nullptr,
                              kScripts}};
  EXPECT_EQ(ArgumentsOf(With("srt", {{"--convert", "s2t"}}), rows),
            (Strings{"--format", "srt", "--convert=s2t"}));
  // With the empty choice the option is left out altogether, not passed as "--convert=".
  EXPECT_EQ(ArgumentsOf(With("srt", {{"--convert", ""}}), rows), (Strings{"--format", "srt"}));
}

TEST(ProjectWindowSettings, ConfigureTheRunThroughTheOptionParser) {
  const RunConfiguration run = Configure(With("srt", {{"--max-chars", "42"},
                                                      {"--max-lines", "2"},
                                                      {"--min-gap", "3"},
                                                      {"--offset", "-1.5s"},
                                                      {"--snap", "1"},
                                                      {"--bom", "1"}}),
                                         Language::English);
  // Stops here if the parser refused something, since the options below would then tell nothing.
  ASSERT_EQ(run.problem, "");
  EXPECT_EQ(run.options.format, OutputFormat::Srt);
  // No caption kind was chosen, so the rule stays automatic.
  EXPECT_EQ(run.options.captions, CaptionRule::Auto);
  EXPECT_EQ(run.options.shaping.maxChars, 42u);
  EXPECT_EQ(run.options.shaping.maxLines, 2u);
  EXPECT_EQ(run.options.shaping.minGapFrames, 3u);
  // The sign is kept apart from the amount: "-1.5s" becomes true for negative and 1,500,000
  // microseconds.
  EXPECT_EQ(run.options.shaping.offset, (TimeOffset{true, 1500000, 0}));
  EXPECT_TRUE(run.options.shaping.snap);
  EXPECT_TRUE(run.options.byteOrderMark);
  EXPECT_FALSE(Configure(With("srt"), Language::English).options.shaping.Any())
      << "the default file is the command line's default file";
}

TEST(ProjectWindowSettings, ARefusedValueNamesTheSettingAsTheWindowDoes) {
  // SRT has times but cannot carry karaoke. This is reported to the user, whereas word timings for
  // a format without times are left out quietly.
  WindowSettings karaoke = With("srt");
  karaoke.words = "karaoke";
  const struct {
    WindowSettings settings;
    Language language;
    std::string problem;
  } cases[] = {
      {With("srt", {{"--max-chars", "0"}}), Language::English,
       "Max characters per line: '0' is not a whole number from 1"},
      {With("srt", {{"--max-chars", "4a"}}), Language::Chinese,
       "每行最多字数：“4a”不是从 1 起的整数"},
      {With("srt", {{"--max-chars", "9"}, {"--max-lines", "-1"}}), Language::English,
       "Max lines per cue: '-1' is not a whole number from 1"},
      {With("srt", {{"--min-gap", "2.5"}}), Language::English,
       "Min gap between cues: '2.5' is not a whole number from 0"},
      {With("srt", {{"--offset", "soon"}}), Language::Chinese,
       "时间偏移：“soon”不是时间（HH:MM:SS:FF，或秒数如 3600s，或毫秒数如 -500ms）"},
      {karaoke, Language::English,
       "Karaoke is for VTT, LRC, ASS only: choose one of those formats, or other word timings."},
  };
  // The message starts with the setting's label, freed of its shortcut mark and colon, and not
  // with the option's name. Quotation marks follow the language. The case with "-1" lines also
  // sets a valid line length, because without one the bad value would be dropped before the parser
  // saw it. The lowest number allowed differs: 1 for characters and lines, 0 for the gap.
  for (const auto& c : cases) EXPECT_EQ(Configure(c.settings, c.language).problem, c.problem);
}

TEST(ProjectWindowSettings, KeptInTheRegistryUnderTheNamesEarlierVersionsUsed) {
  WindowSettings chosen = With("vtt", {{"--max-chars", "40"}, {"--snap", "1"}});
  chosen.pairTracks = true;
  chosen.only = "text";
  chosen.words = "words";
  chosen.outputFolder = "D:\\字幕";
  // Starts from the defaults, so whatever matches afterwards came through the stored texts.
  WindowSettings restored;
  // Values are restored one name at a time, as they would be read from separate registry entries.
  for (auto& [name, text] : StoredValues(chosen)) RestoreValue(restored, name, text);
  EXPECT_EQ(StoredValues(restored), StoredValues(chosen));
  EXPECT_EQ(restored.Cue("--snap"), "1");
  // A switch that was off must come back off, not merely be absent.
  EXPECT_FALSE(restored.replace);

  const std::vector<std::string_view> names = StoredNames();
  // Two settings under one name would overwrite each other, so the names have to be distinct.
  EXPECT_EQ(std::set<std::string_view>(names.begin(), names.end()).size(), names.size());
  // Renaming any of these would lose the choice a user has already stored under it.
  for (std::string_view earlier : {"ProjectsFormat", "ProjectsPairTracks", "ProjectsReplace",
                                   "ProjectsOutputFolder", "ProjectsOnly", "ProjectsWords"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), earlier), names.end()) << earlier;
  }
}

// A single "&" marks the shortcut letter and is removed, while "&&" is a real ampersand and
// becomes one. Chinese labels carry the shortcut in brackets, so "(&L)" goes as a whole. A closing
// colon is dropped in its ASCII and its full-width form, which lets the label open an error
// message.
TEST(ProjectWindowSettings, PlainLabels) {
  EXPECT_EQ(PlainLabel("Max characters per &line:"), "Max characters per line");
  EXPECT_EQ(PlainLabel("每行最多字数(&L)："), "每行最多字数");
  EXPECT_EQ(PlainLabel("&Snap times to frames"), "Snap times to frames");
  EXPECT_EQ(PlainLabel("Salt && pepper"), "Salt & pepper");
}

}  // namespace
}  // namespace tekora::projects
