/*
 * Tests caption export from a list of cues to the bytes of a finished file. Written() runs the
 * whole path in memory: the writer made for a format sends its output through a BufferedOutput
 * into a sink that collects it. Tests compare those bytes with literal text, or search them for
 * fragments in the two frame-based formats. Others check frame rates, language tags, XML escaping
 * and the format table directly, and the last two check what reaches the sink when a write fails
 * or an exception cuts the output short.
 */
#include "export/captions/caption_writers.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "export/base/export_error.h"
#include "export/captions/caption_language.h"
#include "export/captions/frame_rate.h"
#include "export/captions/xml_text.h"

namespace tekora {
namespace {

using namespace std::string_literals;

// Joins the written pieces in call order, so a test sees the same bytes however the buffer splits
// them.
class StringSink : public ByteSink {
 public:
  void Write(std::string_view bytes) override { bytes_.append(bytes); }
  std::string bytes_;
};

// Returns the complete output of one writer. Without a draft UseDraft is never called, so a format
// tested that way has to manage on its defaults.
std::string Written(OutputFormat format, const std::vector<Cue>& captions,
                    const std::optional<DraftFacts>& draft = std::nullopt,
                    const WriterOptions& options = {}) {
  StringSink sink;
  {
    // The inner scope ends before the sink is read. The writer is declared after the buffer it was
    // given, so it is destroyed first and never outlives it.
    BufferedOutput out(sink);
    const auto writer = MakeCaptionWriter(format, out, options);
    // Draft facts come before Begin, because a header written there may depend on them, as the
    // frame rate in the ITT header does.
    if (draft) writer->UseDraft(*draft);
    writer->Begin();
    for (const Cue& caption : captions) writer->Write(caption);
    writer->End();
    // Flushing here lets a write error reach the test as an exception, which a destructor,
    // noexcept by default, could not do.
    out.Flush();
  }
  return sink.bytes_;
}

// Microseconds: 1 h 2 min 3.456789 s; 100 h; a time whose hundredths and milliseconds are cut.
constexpr std::uint64_t kHour = 3'600'000'000;
// The tracks run 1, 0, 3, so a writer that takes the first cue for the first track gives itself
// away in the language and lane checks. The texts bring a line break, XML special characters,
// quotes and a control byte, and the ids a quote and an empty string.
const std::vector<Cue> kCaptions = {
    {0, 1'999'999, "第一句", CaptionForm::Json, 1, "m1"},
    {kHour + 123'456'789, kHour + 125'000'000, "two\nlines <i>&</i> \"q\"", CaptionForm::Markup, 0,
     "m\"2"},
    {100 * kHour, 100 * kHour + 9'999, "late\t\x01", CaptionForm::Plain, 3, ""},
};

struct FormatCase {
  OutputFormat format;
  std::string all;   // the three captions above
  std::string none;  // no caption at all
};

void PrintTo(const FormatCase& c, std::ostream* out) { *out << FormatName(c.format); }

class CaptionWriterTest : public ::testing::TestWithParam<FormatCase> {};

// The empty list has its own expectation because some formats still need a frame around nothing:
// VTT keeps its header and JSON its empty array, while SRT gives an empty file.
TEST_P(CaptionWriterTest, WritesTheFormatExactly) {
  EXPECT_EQ(Written(GetParam().format, kCaptions), GetParam().all);
  EXPECT_EQ(Written(GetParam().format, {}), GetParam().none);
}

// One instant shows how the formats differ: 3723456789 microseconds is 01:02:03,456 in SRT,
// 1:02:03.456 in SBV, and [62:03.45] in LRC, which has no hours, so minutes run on past 59. Times
// are cut, not rounded: 1999999 ends at 01,999. JSON keeps the microseconds. The line break inside
// a caption becomes CRLF in TXT, SRT, VTT and SBV, a space in LRC, \n in JSON and <br/> in TTML.
INSTANTIATE_TEST_SUITE_P(
    Formats, CaptionWriterTest,
    ::testing::Values(
        FormatCase{OutputFormat::Txt, "第一句\r\ntwo\r\nlines <i>&</i> \"q\"\r\nlate\t\x01\r\n",
                   ""},
        FormatCase{OutputFormat::Srt,
                   "1\r\n00:00:00,000 --> 00:00:01,999\r\n第一句\r\n\r\n"
                   "2\r\n01:02:03,456 --> 01:02:05,000\r\ntwo\r\nlines <i>&</i> \"q\"\r\n\r\n"
                   "3\r\n100:00:00,000 --> 100:00:00,009\r\nlate\t\x01\r\n\r\n",
                   ""},
        FormatCase{
            OutputFormat::Vtt,
            "WEBVTT\r\n\r\n"
            "00:00:00.000 --> 00:00:01.999\r\n第一句\r\n\r\n"
            "01:02:03.456 --> 01:02:05.000\r\ntwo\r\nlines &lt;i&gt;&amp;&lt;/i&gt; \"q\"\r\n\r\n"
            "100:00:00.000 --> 100:00:00.009\r\nlate\t\x01\r\n\r\n",
            "WEBVTT\r\n\r\n"},
        FormatCase{OutputFormat::Lrc,
                   "[00:00.00]第一句\r\n[62:03.45]two lines <i>&</i> \"q\"\r\n"
                   "[6000:00.00]late\t\x01\r\n",
                   ""},
        FormatCase{OutputFormat::Json,
                   "{\"captions\":[\r\n"
                   "{\"start\":0,\"end\":1999999,\"text\":\"第一句\",\"track\":1,"
                   "\"material_id\":\"m1\",\"form\":\"json\"},\r\n"
                   "{\"start\":3723456789,\"end\":3725000000,"
                   "\"text\":\"two\\nlines <i>&</i> \\\"q\\\"\",\"track\":0,"
                   "\"material_id\":\"m\\\"2\",\"form\":\"markup\"},\r\n"
                   "{\"start\":360000000000,\"end\":360000009999,\"text\":\"late\\t\\u0001\","
                   "\"track\":3,\"material_id\":\"\",\"form\":\"plain\"}\r\n"
                   "]}\r\n",
                   "{\"captions\":[]}\r\n"},
        FormatCase{OutputFormat::Sbv,
                   "0:00:00.000,0:00:01.999\r\n第一句\r\n\r\n"
                   "1:02:03.456,1:02:05.000\r\ntwo\r\nlines <i>&</i> \"q\"\r\n\r\n"
                   "100:00:00.000,100:00:00.009\r\nlate\t\x01\r\n\r\n",
                   ""},
        // The file's language is its first track's (0); another's is its cue's own.
        FormatCase{OutputFormat::Ttml,
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                   "<tt xmlns=\"http://www.w3.org/ns/ttml\" "
                   "xmlns:ttp=\"http://www.w3.org/ns/ttml#parameter\" ttp:timeBase=\"media\" "
                   "xml:lang=\"en\">\r\n  <body>\r\n    <div>\r\n"
                   "      <p begin=\"00:00:00.000\" end=\"00:00:01.999\" "
                   "xml:lang=\"zh-Hans\">第一句</p>\r\n"
                   "      <p begin=\"01:02:03.456\" end=\"01:02:05.000\">two<br/>lines "
                   "&lt;i&gt;&amp;&lt;/i&gt; &quot;q&quot;</p>\r\n"
                   "      <p begin=\"100:00:00.000\" end=\"100:00:00.009\">late\t\uFFFD</p>\r\n"
                   "    </div>\r\n  </body>\r\n</tt>\r\n",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                   "<tt xmlns=\"http://www.w3.org/ns/ttml\" "
                   "xmlns:ttp=\"http://www.w3.org/ns/ttml#parameter\" ttp:timeBase=\"media\" "
                   "xml:lang=\"und\">\r\n  <body>\r\n    <div>\r\n"
                   "    </div>\r\n  </body>\r\n</tt>\r\n"}));

// At 29.97 frames a second, 100 hours in: times stay whole frames of 1001/30000 s (numerators
// past 32 bits), a caption shorter than a frame lasts one, each track takes a lane of its own,
// and the gap reaches the last caption when the draft's own length is shorter.
TEST(TimedTextWriters, FramesOfTheDraftsRateLateInALongTimeline) {
  DraftFacts draft;
  draft.looks.looks.emplace_back();
  draft.fps = 29.97;
  // One hour, far short of the last caption at 100 hours, so the gap has to take its length from
  // the captions.
  draft.duration = kHour;
  draft.projectName = "a & b";
  const std::string fcpxml = Written(OutputFormat::Fcpxml, kCaptions, draft);
  // The second caption starts at 3723.456789 s, about 111592.1 frames, so it lands on frame
  // 111592, and 111592 x 1001 = 111703592. The third starts and ends nearest to frame 10789211 and
  // is stretched to end at 10789212, which times 1001 is the gap's 10800001212. Lanes follow the
  // order in which tracks first appear: tracks 1, 0 and 3 become lanes 1, 2 and 3.
  for (const std::string_view expected :
       {R"(<format id="r1" frameDuration="1001/30000s" width="1920" height="1080"/>)",
        R"(<project name="a &amp; b">)",
        R"(<gap name="Gap" offset="0s" start="0s" duration="10800001212/30000s">)",
        R"(<caption lane="1" offset="0s" duration="60060/30000s" )"
        R"(role="iTT?captionFormat=ITT.zh-Hans">)",
        R"(<caption lane="2" offset="111703592/30000s" duration="46046/30000s" )"
        R"(role="iTT?captionFormat=ITT.en">)",
        R"(<caption lane="3" offset="10800000211/30000s" duration="1001/30000s" )"
        R"(role="iTT?captionFormat=ITT.en">)",
        "<text-style ref=\"ts2\">two\r\nlines &lt;i&gt;&amp;&lt;/i&gt; "
        "&quot;q&quot;</text-style>"}) {
    EXPECT_NE(fcpxml.find(expected), std::string::npos) << expected << "\n" << fcpxml;
  }
  // These timecodes count 30 frames to the second without skipping numbers, so they fall behind
  // the clock at 29.97: frame 111592 is 3719 x 30 + 22, hence 01:01:59:22 for a caption that
  // starts at 01:02:03.456.
  const std::string itt = Written(OutputFormat::Itt, kCaptions, draft);
  for (const std::string_view expected :
       {R"(ttp:timeBase="smpte" ttp:frameRate="30" ttp:frameRateMultiplier="1000 1001")",
        R"(<p begin="01:01:59:22" end="01:02:01:08" region="bottom">)",
        R"(<p begin="99:54:00:11" end="99:54:00:12" region="bottom">)"}) {
    EXPECT_NE(itt.find(expected), std::string::npos) << expected << "\n" << itt;
  }
}

// Rates close to a common one snap to its exact ratio, so 29.97 and its single-precision neighbour
// both become 30000/1001. Other rates are reduced, 12.5 to 25/2, and 0.0001 comes out as 1/1000
// rather than as zero frames.
TEST(FrameRate, TheDraftsFpsAsAWholeRatio) {
  const std::tuple<double, std::uint64_t, std::uint64_t> cases[] = {
      {30, 30, 1},           {30.000001, 30, 1},
      {29.97, 30000, 1001},  {29.970029830932617, 30000, 1001},
      {23.976, 24000, 1001}, {59.94, 60000, 1001},
      {25, 25, 1},           {12.5, 25, 2},
      {1000, 1000, 1},       {0.0001, 1, 1000}};
  for (const auto& [fps, frames, seconds] : cases) {
    const FrameRate rate = FrameRateOf(fps);
    EXPECT_EQ(rate.frames, frames) << fps;
    EXPECT_EQ(rate.seconds, seconds) << fps;
  }
  // Thirty frames last exactly 1001000 microseconds. NearestFrame rounds to the closer frame,
  // while FrameFrom gives the first frame at or after the time, so a single microsecond more
  // already means frame 31.
  const FrameRate ntsc = FrameRateOf(29.97);
  EXPECT_EQ(ntsc.NearestFrame(1'001'000), 30u);
  EXPECT_EQ(ntsc.FrameFrom(1'001'000), 30u);
  EXPECT_EQ(ntsc.FrameFrom(1'001'001), 31u);
  EXPECT_EQ(ntsc.TimecodeFrames(), 30u);
  // The latest time a draft places, without the product overflowing.
  constexpr std::uint64_t kLatest = std::uint64_t{1} << 53;
  // At 1000 frames the product 2^53 x 1000 still fits in 64 bits, but 2^53 x 30000 is about 2.7 x
  // 10^20 and does not. The second check therefore fails if the time is simply multiplied by the
  // frames first.
  EXPECT_EQ(FrameRateOf(1000).NearestFrame(kLatest), 9'007'199'254'741u);
  EXPECT_EQ(ntsc.NearestFrame(kLatest), 269'946'031'611u);
}

// Digits, spaces and punctuation count for no script, so a text without letters gives "und". The
// line with iPhone has six Latin letters against six Han characters and must still come out as
// Chinese.
TEST(CaptionLanguage, TheScriptMostLettersAreIn) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"我们现在开始", "zh-Hans"},
      {"我們現在開始", "zh-Hant"},
      {"第一句", "zh-Hans"},  // no character of one script alone
      {"我用iPhone拍的视频", "zh-Hans"},
      {"今日はいい天気ですね", "ja"},
      {"안녕하세요", "ko"},
      {"Привет, мир", "ru"},
      {"مرحبا بالعالم", "ar"},
      {"שלום", "he"},
      {"Γειά σου", "el"},
      {"สวัสดี", "th"},
      {"नमस्ते", "hi"},
      {"Hello, Tekora", "en"},
      {"12:30 !!", "und"},
      {"", "und"},
  };
  ScriptCounter counter;
  for (const auto& [text, tag] : cases) {
    // Fresh counts for each text, since Count adds to what it is given; only the counter is shared
    // between cases.
    ScriptCounts counts;
    counter.Count(text, counts);
    EXPECT_EQ(LanguageTag(counts), tag) << text;
  }
}

TEST(XmlText, EscapedReplacedOrAsTyped) {
  // Bytes that are not valid UTF-8 are replaced one by one: the cut-off \xE5\xAD gives two U+FFFD,
  // and the overlong pair plus the three surrogate bytes give five. U+FFFE and U+FFFF are
  // well-formed UTF-8 but not allowed in XML, so each becomes a single U+FFFD. Tabs and direction
  // marks stay.
  const std::pair<std::string_view, std::string_view> texts[] = {
      {"a<b&c>\"d\"", "a&lt;b&amp;c&gt;&quot;d&quot;"},
      {"]]>", "]]&gt;"},
      {"x\x01y\x1F\tz", "x\uFFFDy\uFFFD\tz"},
      {"\xEF\xBF\xBE\xEF\xBF\xBF\xEF\xBF\xBD", "\uFFFD\uFFFD\uFFFD"},  // U+FFFE, U+FFFF, U+FFFD
      {"cut \xE5\xAD", "cut \uFFFD\uFFFD"},
      {"\xC0\xAF\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},  // overlong, a surrogate
      {"مرحبا \u202Eabc", "مرحبا \u202Eabc"},
      {"two\nlines", "two<br/>lines"},
  };
  for (const auto& [text, escaped] : texts) {
    std::string out;
    AppendXmlText(out, text, "<br/>");
    EXPECT_EQ(out, escaped) << text;
  }
  std::string attribute;
  // In an attribute, tab and newline have to be character references, because an XML parser turns
  // the bare characters into spaces.
  AppendXmlAttribute(attribute, "a\tb\nc\"<");
  EXPECT_EQ(attribute, "a&#9;b&#10;c&quot;&lt;");
}

// Captions holding what a reader of the format would take for its own syntax: a time line, a
// NUL, an arrow, tags at the start of an LRC line (and brackets that are no tag).
const std::string kNulCaption = "[00:59.00]x\0y--->"s;
// The s suffix on the caption above keeps its NUL; as a plain C string it would end after x. That
// string has to stay defined before this list, since globals of one source file are initialized
// from top to bottom.
const std::vector<Cue> kSyntaxCaptions = {
    {0, 1000, "12\n00:00:50,000 --> 00:00:51,000", CaptionForm::Plain, 0, "a"},
    {1000, 2000, kNulCaption, CaptionForm::Plain, 0, "b"},
    {20'000, 30'000, "[Music] [ar:me]", CaptionForm::Plain, 0, "c"},
};

TEST(CaptionWriters, CaptionsNeverReadAsTheFormatsOwnSyntax) {
  const std::pair<OutputFormat, std::string> cases[] = {
      {OutputFormat::Txt,
       "12\r\n00:00:50,000 --> 00:00:51,000\r\n[00:59.00]x\uFFFDy--->\r\n[Music] [ar:me]\r\n"},
      {OutputFormat::Srt,
       "1\r\n00:00:00,000 --> 00:00:00,001\r\n12\r\n00:00:50,000 -- > 00:00:51,000\r\n\r\n"
       "2\r\n00:00:00,001 --> 00:00:00,002\r\n[00:59.00]x\uFFFDy--- >\r\n\r\n"
       "3\r\n00:00:00,020 --> 00:00:00,030\r\n[Music] [ar:me]\r\n\r\n"},
      {OutputFormat::Vtt,
       "WEBVTT\r\n\r\n"
       "00:00:00.000 --> 00:00:00.001\r\n12\r\n00:00:50,000 --&gt; 00:00:51,000\r\n\r\n"
       "00:00:00.001 --> 00:00:00.002\r\n[00:59.00]x\uFFFDy---&gt;\r\n\r\n"
       "00:00:00.020 --> 00:00:00.030\r\n[Music] [ar:me]\r\n\r\n"},
      {OutputFormat::Lrc,
       "[00:00.00]12 00:00:50,000 --> 00:00:51,000\r\n[00:00.00] [00:59.00]x\uFFFDy--->\r\n"
       "[00:00.02][Music] [ar:me]\r\n"},
      {OutputFormat::Json,
       "{\"captions\":[\r\n"
       "{\"start\":0,\"end\":1000,\"text\":\"12\\n00:00:50,000 --> 00:00:51,000\",\"track\":0,"
       "\"material_id\":\"a\",\"form\":\"plain\"},\r\n"
       "{\"start\":1000,\"end\":2000,\"text\":\"[00:59.00]x\\u0000y--->\",\"track\":0,"
       "\"material_id\":\"b\",\"form\":\"plain\"},\r\n"
       "{\"start\":20000,\"end\":30000,\"text\":\"[Music] [ar:me]\",\"track\":0,"
       "\"material_id\":\"c\",\"form\":\"plain\"}\r\n"
       "]}\r\n"},
  };
  for (const auto& [format, expected] : cases) {
    EXPECT_EQ(Written(format, kSyntaxCaptions), expected) << FormatName(format);
  }
}

TEST(OutputFormats, EveryRowHasAWriterAndNamesOfItsOwn) {
  std::set<std::string_view> names, extensions;
  // Going through the table itself brings a newly added format under test without a change here.
  // It also runs the frame-based formats without a draft.
  for (std::size_t i = 0; i < Formats().size(); ++i) {
    const FormatRow& row = Formats()[i];
    // A row's position has to equal its enum value, so a new format takes the same place in both
    // lists.
    EXPECT_EQ(static_cast<std::size_t>(row.format), i) << row.name << " is out of order";
    // The set's insert reports false for a value it already holds, which catches two rows sharing
    // a name; extensions are checked the same way.
    EXPECT_TRUE(names.insert(row.name).second) << row.name;
    EXPECT_TRUE(extensions.insert(row.extension).second) << row.extension;
    EXPECT_EQ(FormatNamed(row.name), row.format);
    EXPECT_FALSE(row.help.english.empty() || row.help.chinese.empty()) << row.name;
    Cue caption;
    caption.start = 1000000;
    caption.end = 2000000;
    caption.text = "words";
    // A loose check that suits any format: the caption's words must appear somewhere in the
    // output.
    EXPECT_NE(Written(row.format, {caption}).find("words"), std::string::npos) << row.name;
  }
  // Names match by exact case, and an unknown or empty name gives an empty optional, not a default
  // format.
  EXPECT_FALSE(FormatNamed("SRT").has_value());
  EXPECT_FALSE(FormatNamed("").has_value());
}

// A sink that takes `room` bytes and then refuses, as a full disk does.
class FullSink : public ByteSink {
 public:
  // The room shrinks with each write and never grows back, so once full the sink refuses any
  // further byte.
  explicit FullSink(std::size_t room) : room_(room) {}
  void Write(std::string_view bytes) override {
    // The part that still fits is stored before the throw, as with a partly finished write, so a
    // test can count exactly what got through.
    const std::size_t taken = std::min(room_, bytes.size());
    stored_.append(bytes.substr(0, taken));
    room_ -= taken;
    if (taken < bytes.size()) throw WriteError("full", {Message::kReasonDiskFull});
  }
  std::size_t room_;
  std::string stored_;
};

// A cell that starts like a formula gets a single quote and keeps every other byte; any other
// cell, and every cell with rawCells, is the caption as typed (RFC 4180 quoted as needed).
TEST(CsvCells, StartingLikeAFormulaGetASingleQuoteUnlessRaw) {
  // The characters that bring the quote are =, +, -, @, tab and carriage return, and just in first
  // place: "a=1", a leading space and the full-width minus stay as they are. The single quote goes
  // in before CSV quoting, so it stands inside the double quotes. A line break within a cell
  // remains a bare \n and is not turned into CRLF.
  const struct {
    std::string caption;
    std::string cell;  // as the file holds it
    std::string raw;   // with rawCells
  } cases[] = {
      {R"c(=HYPERLINK("http://x","click"))c", R"c("'=HYPERLINK(""http://x"",""click"")")c",
       R"c("=HYPERLINK(""http://x"",""click"")")c"},
      {"=cmd|' /C calc'!A0", "'=cmd|' /C calc'!A0", "=cmd|' /C calc'!A0"},
      {"+1+1", "'+1+1", "+1+1"},
      {"- Where are you?\n- Here.", "\"'- Where are you?\n- Here.\"",
       "\"- Where are you?\n- Here.\""},
      {"@SUM(1)", "'@SUM(1)", "@SUM(1)"},
      {"\t=1", "'\t=1", "\t=1"},
      {"\r=1", "\"'\r=1\"", "\"\r=1\""},
      {"a=1", "a=1", "a=1"},
      {" =1", " =1", " =1"},
      {"'quoted'", "'quoted'", "'quoted'"},
      {"－全角", "－全角", "－全角"},
  };
  // The header and the fixed columns of the one row. The times are quoted because they hold a
  // comma, and the caption's cell follows directly.
  const std::string start =
      "start,end,start_seconds,end_seconds,track,text\r\n"
      R"("00:00:00,000","00:00:01,000",0.000,1.000,1,)";
  for (const auto& c : cases) {
    const std::vector<Cue> captions = {{0, 1'000'000, c.caption, CaptionForm::Plain, 1, ""}};
    EXPECT_EQ(Written(OutputFormat::Csv, captions), start + c.cell + "\r\n") << c.caption;
    EXPECT_EQ(Written(OutputFormat::Csv, captions, std::nullopt, {.rawCells = true}),
              start + c.raw + "\r\n")
        << c.caption;
  }
}

TEST(BufferedOutput, LargeOutputIsWrittenInChunksAndErrorsSurface) {
  const std::string caption(1000, 'x');
  // The loop offers 1000 x 1002 = 1002000 bytes, so the sink fills up long before the end.
  FullSink sink(300 * 1000);
  auto writeAll = [&] {
    BufferedOutput out(sink);
    for (int i = 0; i < 1000; ++i) out << caption << "\r\n";
    out.Flush();
  };
  // The buffer is destroyed while the error travels out of the lambda. A second throw from the
  // full sink must not leave its destructor then, as that would end the program.
  EXPECT_THROW(writeAll(), ExportError);
  // Exactly the room is filled: the bytes before the failure arrive, and nothing is added after
  // it.
  EXPECT_EQ(sink.stored_.size(), 300u * 1000u);
}

// No Flush is called here, so the bytes can reach the sink only through the destructor that runs
// as the exception leaves the block. The sink is declared outside the try block so that it is
// still there to be checked.
TEST(BufferedOutput, WhatWasBufferedReachesTheSinkWhenTheWriterIsLeft) {
  StringSink sink;
  try {
    BufferedOutput out(sink);
    out << "kept";
    throw std::runtime_error("the run stops");
  } catch (const std::runtime_error&) {}
  EXPECT_EQ(sink.bytes_, "kept");
}

}  // namespace
}  // namespace tekora
