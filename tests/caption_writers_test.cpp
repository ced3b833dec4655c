#include "export/captions/caption_writers.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "export/base/export_error.h"

namespace tekora {
namespace {

using namespace std::string_literals;

class StringSink : public ByteSink {
 public:
  void Write(std::string_view bytes) override { bytes_.append(bytes); }
  std::string bytes_;
};

std::string Written(OutputFormat format, const std::vector<TimedCaption>& captions) {
  StringSink sink;
  {
    BufferedOutput out(sink);
    const auto writer = MakeCaptionWriter(format, out);
    writer->Begin();
    for (const TimedCaption& caption : captions) writer->Write(caption);
    writer->End();
    out.Flush();
  }
  return sink.bytes_;
}

// Microseconds: 1 h 2 min 3.456789 s; 100 h; a time whose hundredths and milliseconds are cut.
constexpr std::uint64_t kHour = 3'600'000'000;
const std::vector<TimedCaption> kCaptions = {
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

TEST_P(CaptionWriterTest, WritesTheFormatExactly) {
  EXPECT_EQ(Written(GetParam().format, kCaptions), GetParam().all);
  EXPECT_EQ(Written(GetParam().format, {}), GetParam().none);
}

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
                   "{\"captions\":[]}\r\n"}));

// Captions holding what a reader of the format would take for its own syntax: a time line, a
// NUL, an arrow, tags at the start of an LRC line (and brackets that are no tag).
const std::string kNulCaption = "[00:59.00]x\0y--->"s;
const std::vector<TimedCaption> kSyntaxCaptions = {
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
  for (std::size_t i = 0; i < Formats().size(); ++i) {
    const FormatRow& row = Formats()[i];
    EXPECT_EQ(static_cast<std::size_t>(row.format), i) << row.name << " is out of order";
    EXPECT_TRUE(names.insert(row.name).second) << row.name;
    EXPECT_TRUE(extensions.insert(row.extension).second) << row.extension;
    EXPECT_EQ(FormatNamed(row.name), row.format);
    EXPECT_FALSE(row.help.english.empty() || row.help.chinese.empty()) << row.name;
    TimedCaption caption;
    caption.start = 1000000;
    caption.end = 2000000;
    caption.text = "words";
    EXPECT_NE(Written(row.format, {caption}).find("words"), std::string::npos) << row.name;
  }
  EXPECT_FALSE(FormatNamed("SRT").has_value());
  EXPECT_FALSE(FormatNamed("").has_value());
}

// A sink that takes `room` bytes and then refuses, as a full disk does.
class FullSink : public ByteSink {
 public:
  explicit FullSink(std::size_t room) : room_(room) {}
  void Write(std::string_view bytes) override {
    const std::size_t taken = std::min(room_, bytes.size());
    stored_.append(bytes.substr(0, taken));
    room_ -= taken;
    if (taken < bytes.size()) throw WriteError("full", {Message::kReasonDiskFull});
  }
  std::size_t room_;
  std::string stored_;
};

TEST(BufferedOutput, LargeOutputIsWrittenInChunksAndErrorsSurface) {
  const std::string caption(1000, 'x');
  FullSink sink(300 * 1000);
  auto writeAll = [&] {
    BufferedOutput out(sink);
    for (int i = 0; i < 1000; ++i) out << caption << "\r\n";
    out.Flush();
  };
  EXPECT_THROW(writeAll(), ExportError);
  EXPECT_EQ(sink.stored_.size(), 300u * 1000u);
}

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
