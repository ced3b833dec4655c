// Simplified and Traditional Chinese (--convert): OpenCC's conversions of the characters that
// have several counterparts, the files it needs and what is said when one is missing, and the
// captions converted as they are read (words, --max-chars). tests/convert_test.py compares the
// program with Debian's own `opencc` on the real drafts.
#include "export/draft/script_conversion.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "export/captions/export_run.h"
#include "export/draft/draft_json.h"
#include "export/draft/timeline.h"
#include "tests/test_files.h"

namespace tekora {
namespace {

using testing::TempFolder;
namespace fs = std::filesystem;

// The files the build ships, as the programs find them (cmake/TekoraOpenCC.cmake).
std::vector<std::string> ShippedFolders() { return {TEKORA_OPENCC_TEST_DATA}; }

// Whole phrases decide between counterparts: 干燥 becomes 乾燥 and 干部 becomes 幹部, while 干涉 stays. S2TW
// changes the characters alone, so 软件 becomes 軟件; S2TWP also takes the words used in Taiwan and
// gives 軟體. The text with a NUL has its length written out, 3 + 1 + 3 = 7 bytes, because a plain
// literal would end at the NUL.
TEST(ScriptConverter, ConvertsAsDebiansOpenCCDoes) {
  // What `opencc -c CONFIG.json` of Debian 12 (OpenCC 1.1.6) prints for each text.
  const struct {
    ScriptConversion conversion;
    std::string text;
    std::string converted;
  } cases[] = {
      {ScriptConversion::S2T, "头发和发展，以后皇后，里面和公里，干燥的干部干涉，台湾的台风",
       "頭髮和發展，以後皇后，裏面和公里，乾燥的幹部干涉，臺灣的颱風"},
      {ScriptConversion::S2TW, "里面和公里，台湾，软件和内存", "裡面和公里，臺灣，軟件和內存"},
      {ScriptConversion::S2TWP, "软件和内存，打印机的鼠标", "軟體和記憶體，印表機的滑鼠"},
      {ScriptConversion::S2HK, "里面，台湾的台风", "裏面，台灣的颱風"},
      {ScriptConversion::T2S, "頭髮和發展，裡面和裏面，乾燥的幹部",
       "头发和发展，里面和里面，干燥的干部"},
      {ScriptConversion::TW2S, "臺灣的颱風，軟體", "台湾的台风，软体"},
      {ScriptConversion::TW2SP, "軟體和記憶體，印表機的滑鼠", "软件和内存，打印机的鼠标"},
      {ScriptConversion::HK2S, "頭髮，裏面", "头发，里面"},
      // What OpenCC leaves alone: other scripts, line breaks, and a NUL between two pieces.
      {ScriptConversion::S2T, "Hello 你好\n世界 ١٢٣", "Hello 你好\n世界 ١٢٣"},
      {ScriptConversion::S2T, std::string("发\0发", 7), std::string("發\0發", 7)},
      {ScriptConversion::S2T, "", ""},
  };
  for (const auto& c : cases) {
    const ScriptConverter converter(c.conversion, ShippedFolders());
    EXPECT_EQ(converter.Convert(c.text), c.converted) << ConversionOf(c.conversion).name;
  }
}

// Writes the named files of the shipped set into `folder`.
void CopyShipped(const fs::path& folder, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    fs::copy_file(testing::PathOf(TEKORA_OPENCC_TEST_DATA) / name, folder / name);
  }
}

TEST(ScriptConverter, AMissingOrBrokenFileIsNamedWithWhereItWasLookedFor) {
  TempFolder empty;
  TempFolder noDictionary;
  CopyShipped(noDictionary.Path(), {"s2t.json"});
  TempFolder brokenConfiguration;
  // JSON that breaks off after the colon: the file is found, but can't be parsed.
  testing::WriteBytes(brokenConfiguration / "s2t.json", "{\"segmentation\":");
  TempFolder brokenDictionary;
  // The character dictionary is complete, so the one that is cut short is the only thing left to
  // fail on.
  CopyShipped(brokenDictionary.Path(), {"s2t.json", "STCharacters.ocd2"});
  // The header and the first bytes of the trie, which then ends.
  testing::WriteBytes(
      brokenDictionary / "STPhrases.ocd2",
      testing::ReadBytes(testing::PathOf(TEKORA_OPENCC_TEST_DATA) / "STPhrases.ocd2")
          .substr(0, 64));
  const std::string emptyPath = testing::Utf8(empty.Path());
  // Lists the folders to search, then the message and its arguments. The first folder that holds
  // s2t.json settles where the dictionaries come from: in the second case the complete shipped
  // folder comes later and is still not used. When no folder has the configuration, the message
  // names all those searched, joined with "; ".
  const struct {
    const char* name;
    std::vector<std::string> folders;
    Message message;
    std::vector<std::string> arguments;
  } cases[] = {
      {"no folder holds the configuration",
       {emptyPath, emptyPath + "-gone"},
       Message::kDictionaryMissing,
       {"s2t.json", emptyPath + "; " + emptyPath + "-gone"}},
      {"the configuration's folder lacks a dictionary: the later folder is not searched",
       {testing::Utf8(noDictionary.Path()), TEKORA_OPENCC_TEST_DATA},
       Message::kDictionaryMissing,
       {"STPhrases.ocd2", testing::Utf8(noDictionary.Path())}},
      {"a configuration that is not JSON",
       {testing::Utf8(brokenConfiguration.Path())},
       Message::kDictionaryNotUnderstood,
       {testing::Utf8(brokenConfiguration / "s2t.json"), "not JSON"}},
      {"a dictionary cut short",
       {testing::Utf8(brokenDictionary.Path())},
       Message::kDictionaryUnreadable,
       {testing::Utf8(brokenDictionary / "STPhrases.ocd2")}},
  };
  for (const auto& c : cases) {
    try {
      ScriptConverter converter(ScriptConversion::S2T, c.folders);
      // Reached only when the constructor didn't throw, which is the failure here.
      ADD_FAILURE() << c.name << ": loaded";
    } catch (const ExportError& error) {
      EXPECT_EQ(error.ClassName(), "EDictionaryError") << c.name;
      EXPECT_EQ(error.Said().message, c.message) << c.name << ": " << error.what();
      EXPECT_EQ(error.Said().arguments, c.arguments) << c.name;
    }
  }
}

TEST(ScriptConverter, NeverReadsTheCurrentFolder) {
  TempFolder current;
  // A full set for S2T, so a search that included the current folder would load and the expected
  // exceptions would not come.
  CopyShipped(current.Path(), {"s2t.json", "STPhrases.ocd2", "STCharacters.ocd2"});
  TempFolder empty;
  const fs::path before = fs::current_path();
  fs::current_path(current.Path());
  EXPECT_THROW(ScriptConverter(ScriptConversion::S2T, {testing::Utf8(empty.Path())}), ExportError);
  EXPECT_THROW(ScriptConverter(ScriptConversion::S2T, {}), ExportError);
  // EXPECT_THROW doesn't leave the test on failure, so this line is still reached then. It also
  // has to come before `current` is removed, as Windows won't delete a folder that is the current
  // one of a process.
  fs::current_path(before);
}

TEST(ScriptConverter, ThePackagesFolderIsFoundBesideTheProgram) {
  const std::vector<std::string> folders = DictionaryFolders();
  ASSERT_FALSE(folders.empty());
  // Asks the file system whether both are the same folder, so different spellings of the path
  // don't matter.
  EXPECT_TRUE(
      fs::equivalent(testing::PathOf(folders.front()), testing::PathOf(TEKORA_OPENCC_TEST_DATA)))
      << folders.front();
}

// The captions of a draft with words as the timeline gives them, converted.
std::vector<std::string> ConvertedCaptions(const std::string& json, ScriptConversion conversion) {
  // The timeline gets a pointer to this converter, so it has to live until the captions have been
  // read.
  const ScriptConverter converter(conversion, ShippedFolders());
  // Adds kJsonPadding zero bytes after the JSON, while Parse is told the length without them.
  std::string text = json + std::string(kJsonPadding, '\0');
  // Both settings are made before Parse, because captions are converted as they are read.
  TimelineCollector timeline(CaptionRule::Auto);
  timeline.KeepWords(true);
  timeline.ConvertScript(&converter);
  DraftJson reader;
  EXPECT_EQ(reader.Parse(text.data(), json.size(), timeline), DraftShape::Texts);
  std::vector<Note> notes;
  EXPECT_FALSE(timeline.PlaceCompoundClips(nullptr, notes, 1000));
  std::vector<std::string> captions;
  timeline.ForEachCaption([&](const Cue& caption) {
    // Shows a caption as its text followed by its words as [word@start-end], with times in
    // microseconds, so that one string comparison covers all of it.
    std::string shown(caption.text);
    for (const TimedWord& word : caption.words) {
      shown += " [" + std::string(word.text) + "@" + std::to_string(word.start) + "-" +
               std::to_string(word.end) + "]";
    }
    captions.push_back(shown);
  });
  return captions;
}

// One subtitle shown from 0 to 4 seconds. Its content field is itself JSON inside a string, hence
// the escaped quotes, and the caption goes in unescaped, so it must not hold quotes or
// backslashes.
std::string DraftOfOneCaption(const std::string& caption, const std::string& words) {
  return R"({"materials":{"texts":[{"id":"a","content":"{\"text\":\")" + caption +
         R"(\"}","type":"subtitle","words":)" + words +
         R"(}]},"tracks":[{"type":"text","segments":[)"
         R"({"material_id":"a","target_timerange":{"start":0,"duration":4000000}}]}]})";
}

TEST(ScriptConversion, WordsKeepTheirTimesInTheConvertedCaption) {
  // The word times go in as milliseconds and come out as microseconds: 1000 becomes 1000000. In
  // the second case 内 and 存 together become the three characters of 記憶體, which can't be divided
  // between them, so they merge into one word from 0 to 1000000. 软件 keeps its two characters and
  // both their times. In the third case the word 软件 doesn't spell the caption 内存, so the caption
  // is kept and the word is dropped.
  const struct {
    const char* name;
    std::string caption;
    std::string words;
    std::vector<std::string> captions;
  } cases[] = {
      {"a word per character, each converted alone",
       "头发",
       R"({"text":["头","发"],"start_time":[0,1000],"end_time":[1000,2000]})",
       {"頭髮 [頭@0-1000000] [髮@1000000-2000000]"}},
      {"a word inside a phrase that becomes longer joins the word before it",
       "内存软件",
       R"({"text":["内","存","软","件"],"start_time":[0,500,1000,1500],)"
       R"("end_time":[500,1000,1500,2000]})",
       {"記憶體軟體 [記憶體@0-1000000] [軟@1000000-1500000] [體@1500000-2000000]"}},
      {"words that no longer spell the caption are left out, as without conversion",
       "内存",
       R"({"text":["软件"],"start_time":[0],"end_time":[500]})",
       {"記憶體"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ConvertedCaptions(DraftOfOneCaption(c.caption, c.words), ScriptConversion::S2TWP),
              c.captions)
        << c.name;
  }
}

class StringSink : public ByteSink {
 public:
  // Appends, so the output is the same however many pieces it is written in.
  void Write(std::string_view bytes) override { bytes_.append(bytes); }
  std::string bytes_;
};

TEST(ScriptConversion, MaxCharsCountsTheConvertedText) {
  TempFolder folder;
  const fs::path draft = folder / "draft_content.json";
  // Four characters, which s2twp makes five: 軟體記憶體.
  testing::WriteBytes(draft, DraftOfOneCaption("软件内存", "[]"));
  ExportOptions options(CaptionRule::Auto, OutputFormat::Srt);
  options.shaping.maxChars = 4;
  // Changes the shared options by reference, so each call sets the conversion for its own run and
  // keeps the limit of four characters.
  const auto exported = [&](ScriptConversion conversion) {
    options.convert = conversion;
    StringSink sink;
    const ExportResult result =
        RunExport(testing::Utf8(draft), options, ExportTarget{"", &sink}, [](std::string_view) {});
    // On failure the error line of the run is printed, which says more than the difference in the
    // output would.
    EXPECT_EQ(result.outcome, ExportOutcome::Exported) << result.errorLine;
    return sink.bytes_;
  };
  EXPECT_EQ(exported(ScriptConversion::None),
            "1\r\n00:00:00,000 --> 00:00:04,000\r\n软件内存\r\n\r\n");
  // Five characters against a limit of four: 軟體記憶 fills the first line and 體 moves to a second
  // line of the same cue. Counting before the conversion would have kept them on one line, as in
  // the run above.
  EXPECT_EQ(exported(ScriptConversion::S2TWP),
            "1\r\n00:00:00,000 --> 00:00:04,000\r\n軟體記憶\r\n體\r\n\r\n");
}

}  // namespace
}  // namespace tekora
