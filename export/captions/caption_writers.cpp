#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <cstdio>
#include <string>
#include <type_traits>

#include "export/captions/caption_writers.h"

#include "export/captions/timed_text_writers.h"

namespace tekora {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

// A NUL (\u0000 in the draft) ends the text early for many readers and makes others take the
// file for binary; the text formats show U+FFFD, as the reader does for a lone surrogate.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Numbers and times are written by hand, backwards from the end of a small buffer: printf, and
// even appending digit by digit, cost more than the rest of writing a cue.
using Digits = std::array<char, 32>;

// `value` in decimal, at least `width` digits, ending just before `end`; returns its start.
char* WriteBackwards(char* end, std::uint64_t value, int width) {
  for (int written = 0; written < width || value != 0; ++written) {
    *--end = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return end;
}

std::string_view Number(std::uint64_t value, Digits& buffer) {
  char* const end = buffer.data() + buffer.size();
  const char* start = WriteBackwards(end, value, 1);
  return {start, static_cast<std::size_t>(end - start)};
}

// HH:MM:SS,mmm, cut (not rounded) to the millisecond; hours take as many digits as they need,
// `hourDigits` at least.
std::string_view ClockTime(std::uint64_t microseconds, char beforeMilliseconds, Digits& buffer,
                           int hourDigits = 2) {
  const std::uint64_t ms = microseconds / 1000;
  char* const end = buffer.data() + buffer.size();
  char* at = WriteBackwards(end, ms % 1000, 3);
  *--at = beforeMilliseconds;
  at = WriteBackwards(at, ms / 1000 % 60, 2);
  *--at = ':';
  at = WriteBackwards(at, ms / 60'000 % 60, 2);
  *--at = ':';
  at = WriteBackwards(at, ms / 3'600'000, hourDigits);
  return {at, static_cast<std::size_t>(end - at)};
}

// "START --> END" of a cue.
void WriteCueTimes(BufferedOutput& out, const Cue& caption, char beforeMilliseconds) {
  Digits start, end;
  out << ClockTime(caption.start, beforeMilliseconds, start) << " --> "
      << ClockTime(caption.end, beforeMilliseconds, end) << kLineEnd;
}

// The text with each NUL replaced; a view of `text` when it has none.
std::string_view WithoutNul(std::string_view text, std::string& buffer) {
  if (text.find('\0') == std::string_view::npos) return text;
  buffer.clear();
  for (const char c : text) {
    if (c == '\0') {
      buffer += kReplacement;
    } else {
      buffer += c;
    }
  }
  return buffer;
}

// SRT readers take a line holding "-->" for the times of a new cue, whatever comes before: a
// space goes between "--" and ">", which keeps every character of the caption.
std::string_view SrtText(std::string_view text, std::string& buffer) {
  if (text.find("-->") == std::string_view::npos) return WithoutNul(text, buffer);
  buffer.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\0') {
      buffer += kReplacement;
    } else {
      if (c == '>' && i >= 2 && text[i - 1] == '-' && text[i - 2] == '-') buffer += ' ';
      buffer += c;
    }
  }
  return buffer;
}

// Whether LRC readers would take the start of `text` for a tag: "[mm:ss.xx]", "[ar:Artist]".
bool StartsWithLrcTag(std::string_view text) {
  if (text.empty() || text[0] != '[') return false;
  const std::size_t close = text.find(']');
  return close != std::string_view::npos &&
         text.substr(0, close).find(':') != std::string_view::npos;
}

// Each of the caption's lines (joined by "\n") ended by CR LF.
void WriteLines(BufferedOutput& out, std::string_view text) {
  for (std::size_t at = 0;;) {
    const std::size_t end = text.find('\n', at);
    out << text.substr(at, end - at) << kLineEnd;
    if (end == std::string_view::npos) return;
    at = end + 1;
  }
}

// One caption per line, in the order given; a caption of several lines takes several.
class TxtWriter : public CaptionWriter {
 public:
  explicit TxtWriter(BufferedOutput& out) : out_(out) {}
  void Write(const Cue& caption) override { WriteLines(out_, WithoutNul(caption.text, text_)); }

 private:
  BufferedOutput& out_;
  std::string text_;
};

class SrtWriter : public CaptionWriter {
 public:
  explicit SrtWriter(BufferedOutput& out) : out_(out) {}
  void Write(const Cue& caption) override {
    Digits number;
    out_ << Number(++number_, number) << kLineEnd;
    WriteCueTimes(out_, caption, ',');
    WriteLines(out_, SrtText(caption.text, text_));
    out_ << kLineEnd;
  }
  std::uint64_t TimeUnit() const override { return 1000; }

 private:
  BufferedOutput& out_;
  std::uint64_t number_ = 0;
  std::string text_;
};

// WebVTT reads cue text as markup: &, < and > are written as character references (so no
// caption line holds "-->", which would start a cue).
// With karaoke, a timestamp tag stands before each word after the first: strictly later than the
// one before (the cue's start for the first) and before the cue's end, else the word rides with
// the one before.
class VttWriter : public CaptionWriter {
 public:
  explicit VttWriter(BufferedOutput& out) : out_(out) {}
  void Begin() override { out_ << "WEBVTT" << kLineEnd << kLineEnd; }
  void Write(const Cue& caption) override {
    WriteCueTimes(out_, caption, '.');
    escaped_.clear();
    if (caption.words.empty()) {
      Escape(caption.text);
    } else {
      std::uint64_t before = caption.start / 1000;
      const std::uint64_t end = caption.end / 1000;
      for (std::size_t i = 0; i < caption.words.size(); ++i) {
        const TimedWord& word = caption.words[i];
        const std::uint64_t at = word.start / 1000;
        if (i > 0 && at > before && at < end) {
          Digits stamp;
          escaped_.append("<").append(ClockTime(word.start, '.', stamp)).append(">");
          before = at;
        }
        Escape(word.text);
      }
    }
    WriteLines(out_, escaped_);
    out_ << kLineEnd;
  }
  std::uint64_t TimeUnit() const override { return 1000; }

 private:
  void Escape(std::string_view text) {
    for (const char c : text) {
      switch (c) {
        case '&': escaped_ += "&amp;"; break;
        case '<': escaped_ += "&lt;"; break;
        case '>': escaped_ += "&gt;"; break;
        case '\0': escaped_ += kReplacement; break;
        default: escaped_ += c;
      }
    }
  }

  BufferedOutput& out_;
  std::string escaped_;
};

// mm:ss.xx between `open` and `close`, cut to the hundredth.
std::string_view LrcStamp(std::uint64_t microseconds, char open, char close, Digits& buffer) {
  const std::uint64_t hundredths = microseconds / 10'000;
  char* const end = buffer.data() + buffer.size();
  char* at = end;
  *--at = close;
  at = WriteBackwards(at, hundredths % 100, 2);
  *--at = '.';
  at = WriteBackwards(at, hundredths / 100 % 60, 2);
  *--at = ':';
  at = WriteBackwards(at, hundredths / 6000, 2);
  *--at = open;
  return {at, static_cast<std::size_t>(end - at)};
}

// [mm:ss.xx] and the caption on one line: LRC has no end times and no multi-line lyrics. A
// caption that starts like a tag gets a space before it, else it would be read as one. With
// karaoke (enhanced LRC), each word has a <mm:ss.xx> tag before it, the first too, each later
// than the one before (else the word rides with the one before).
class LrcWriter : public CaptionWriter {
 public:
  explicit LrcWriter(BufferedOutput& out) : out_(out) {}
  void Write(const Cue& caption) override {
    Digits stamp;
    line_.assign(LrcStamp(caption.start, '[', ']', stamp));
    if (caption.words.empty()) {
      if (StartsWithLrcTag(caption.text)) line_ += ' ';
      AppendText(caption.text);
    } else {
      std::optional<std::uint64_t> before;
      for (const TimedWord& word : caption.words) {
        const std::uint64_t at = word.start / 10'000;
        if (!before || at > *before) {
          line_.append(LrcStamp(word.start, '<', '>', stamp));
          before = at;
        }
        AppendText(word.text);
      }
    }
    out_ << line_ << kLineEnd;
  }
  // Only the start is shown, in hundredths: a caption that ends within its start's hundredth
  // would stay up until the next one starts.
  std::uint64_t TimeUnit() const override { return 10'000; }

 private:
  void AppendText(std::string_view text) {
    for (const char c : text) {
      if (c == '\0') {
        line_ += kReplacement;
      } else {
        line_ += c == '\n' ? ' ' : c;
      }
    }
  }

  BufferedOutput& out_;
  std::string line_;
};

void WriteJsonString(BufferedOutput& out, std::string_view text) {
  out << '"';
  for (const char c : text) {
    switch (c) {
      case '"': out << "\\\""; break;
      case '\\': out << "\\\\"; break;
      case '\n': out << "\\n"; break;
      case '\r': out << "\\r"; break;
      case '\t': out << "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
          out << escape;
        } else {
          out << c;
        }
    }
  }
  out << '"';
}

// {"captions":[…]}, one caption per line.
class JsonWriter : public CaptionWriter {
 public:
  explicit JsonWriter(BufferedOutput& out) : out_(out) {}
  void Begin() override { out_ << "{\"captions\":["; }
  void Write(const Cue& caption) override {
    Digits start, end;
    out_ << (first_ ? "" : ",") << kLineEnd << "{\"start\":" << Number(caption.start, start)
         << ",\"end\":" << Number(caption.end, end) << ",\"text\":";
    WriteJsonString(out_, caption.text);
    Digits track;
    out_ << ",\"track\":" << Number(caption.track, track) << ",\"material_id\":";
    WriteJsonString(out_, caption.materialId);
    out_ << ",\"form\":\"" << FormName(caption.form) << "\"}";
    first_ = false;
  }
  void End() override { out_ << (first_ ? "" : kLineEnd) << "]}" << kLineEnd; }
  std::uint64_t TimeUnit() const override { return 1; }

 private:
  BufferedOutput& out_;
  bool first_ = true;
};

// RFC 4180: a field holding a comma, a quote or a line break is quoted, its quotes doubled.
void WriteCsvField(BufferedOutput& out, std::string_view field, std::string& buffer) {
  if (field.find_first_of(std::string_view(",\"\r\n\0", 5)) == std::string_view::npos) {
    out << field;
    return;
  }
  buffer.assign(1, '"');
  for (const char c : field) {
    if (c == '"') buffer += '"';
    if (c == '\0') {
      buffer += kReplacement;
    } else {
      buffer += c;
    }
  }
  buffer += '"';
  out << buffer;
}

// Seconds with three decimals, cut to the millisecond as the clock times are.
std::string_view Seconds(std::uint64_t microseconds, Digits& buffer) {
  const std::uint64_t ms = microseconds / 1000;
  char* const end = buffer.data() + buffer.size();
  char* at = WriteBackwards(end, ms % 1000, 3);
  *--at = '.';
  at = WriteBackwards(at, ms / 1000, 1);
  return {at, static_cast<std::size_t>(end - at)};
}

// The text of a caption as its cell: one that starts like a formula gets a single quote before
// it, which spreadsheets show and never evaluate (OWASP's advice for CSV opened in one), and
// which keeps a dialogue line ("- Where are you?") readable; every other byte stays.
std::string_view CellText(std::string_view text, bool raw, std::string& buffer) {
  if (raw || !StartsLikeFormula(text)) return text;
  buffer.assign(1, '\'').append(text);
  return buffer;
}

// A header row, then a row per cue; a caption's lines stay in one quoted field, joined by LF.
class CsvWriter : public CaptionWriter {
 public:
  CsvWriter(BufferedOutput& out, const WriterOptions& options)
      : out_(out), raw_(options.rawCells) {}
  void Begin() override { out_ << "start,end,start_seconds,end_seconds,track,text" << kLineEnd; }
  void Write(const Cue& caption) override {
    Digits digits;
    WriteCsvField(out_, ClockTime(caption.start, ',', digits), field_);
    out_ << ',';
    WriteCsvField(out_, ClockTime(caption.end, ',', digits), field_);
    Digits end, track;
    out_ << ',' << Seconds(caption.start, digits) << ',' << Seconds(caption.end, end) << ','
         << Number(caption.track, track) << ',';
    WriteCsvField(out_, CellText(caption.text, raw_, text_), field_);
    out_ << kLineEnd;
  }
  std::uint64_t TimeUnit() const override { return 1000; }

 private:
  BufferedOutput& out_;
  bool raw_;
  std::string field_;
  std::string text_;
};

// The largest number of a style or a place, in pixels: beyond any canvas (kLargestCanvas) ten
// times over, and well within what ASS readers keep in their numbers. A draft's 1e308 becomes
// it instead of a number that overflows.
constexpr double kLargestAssNumber = 100'000;

// A number with at most two decimals, without trailing zeros: ASS readers take no exponent and
// no decimal comma, whatever the locale. Below 0 (or not a number) is 0.
std::string AssNumber(double value) {
  const double written = value > 0 ? std::min(value, kLargestAssNumber) : 0;
  const auto hundredths = static_cast<std::uint64_t>(std::llround(written * 100));
  std::string text = std::to_string(hundredths / 100);
  if (hundredths % 100 != 0) {
    text += '.';
    text += static_cast<char>('0' + hundredths % 100 / 10);
    if (hundredths % 10 != 0) text += static_cast<char>('0' + hundredths % 10);
  }
  return text;
}

// &HAABBGGRR, where AA is transparency (00 opaque).
std::string AssColour(Colour colour) {
  char text[16];
  const std::uint32_t bgr =
      (colour.rgb & 0xFF) << 16 | (colour.rgb & 0xFF00) | (colour.rgb >> 16 & 0xFF);
  std::snprintf(text, sizeof text, "&H%02X%06X", static_cast<unsigned>(255 - colour.alpha),
                static_cast<unsigned>(bgr));
  return text;
}

// H:MM:SS.cc, cut to the hundredth.
std::string_view AssTime(std::uint64_t microseconds, Digits& buffer) {
  const std::uint64_t cs = microseconds / 10'000;
  char* const end = buffer.data() + buffer.size();
  char* at = WriteBackwards(end, cs % 100, 2);
  *--at = '.';
  at = WriteBackwards(at, cs / 100 % 60, 2);
  *--at = ':';
  at = WriteBackwards(at, cs / 6000 % 60, 2);
  *--at = ':';
  at = WriteBackwards(at, cs / 360'000, 1);
  return {at, static_cast<std::size_t>(end - at)};
}

// The middle row of ASS's numeric-keypad alignments: the draft's transform places the centre of
// the text, which the middle row anchors.
int AssAlignment(TextAlignment alignment) {
  switch (alignment) {
    case TextAlignment::Left: return 4;
    case TextAlignment::Right: return 6;
    case TextAlignment::Centre: break;
  }
  return 5;
}

// A style's and a font's names end at a comma in ASS's comma-separated lines; a NUL is U+FFFD,
// as in the captions.
std::string WithoutCommas(std::string_view text) {
  std::string name;
  name.reserve(text.size());
  for (const char c : text) {
    if (c == '\0') {
      name += kReplacement;
    } else {
      name += c == ',' || c == '\r' || c == '\n' ? ' ' : c;
    }
  }
  return name;
}

// Advanced SubStation Alpha: the draft's canvas as the script's resolution, a style per look
// of its text materials, a cue's place when the draft moves it from the style's.
class AssWriter : public CaptionWriter {
 public:
  explicit AssWriter(BufferedOutput& out) : out_(out) { looks_.looks.emplace_back(); }
  void UseDraft(const DraftFacts& draft) override { looks_ = draft.looks; }
  void Begin() override {
    const CanvasSize& canvas = looks_.canvas;
    out_ << "[Script Info]" << kLineEnd << "ScriptType: v4.00+" << kLineEnd
         << "PlayResX: " << AssNumber(std::round(canvas.width)) << kLineEnd
         << "PlayResY: " << AssNumber(std::round(canvas.height)) << kLineEnd << "WrapStyle: 0"
         << kLineEnd << "ScaledBorderAndShadow: yes" << kLineEnd << kLineEnd << "[V4+ Styles]"
         << kLineEnd
         << "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
            "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, "
            "BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding"
         << kLineEnd;
    for (std::size_t i = 0; i < looks_.looks.size(); ++i) WriteStyle(i, looks_.looks[i]);
    out_ << kLineEnd << "[Events]" << kLineEnd
         << "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text"
         << kLineEnd;
  }
  void Write(const Cue& caption) override {
    Digits start, end;
    const std::size_t look = caption.look < looks_.looks.size() ? caption.look : 0;
    out_ << "Dialogue: 0," << AssTime(caption.start, start) << ',' << AssTime(caption.end, end)
         << ',' << StyleName(look) << ",,0,0,0,,";
    const std::optional<ScreenPoint> place = PlaceOf(caption, looks_.looks[look]);
    if (place) {
      const CanvasSize& canvas = looks_.canvas;
      out_ << "{\\pos(" << AssNumber(std::round((1 + place->x) / 2 * canvas.width)) << ','
           << AssNumber(std::round((1 - place->y) / 2 * canvas.height)) << ")}";
    }
    if (caption.words.empty()) {
      out_ << AssText(caption.text) << kLineEnd;
      return;
    }
    WriteKaraoke(caption);
    out_ << kLineEnd;
  }
  std::uint64_t TimeUnit() const override { return 10'000; }

 private:
  static std::string StyleName(std::size_t look) { return "Look" + std::to_string(look + 1); }

  // A style's own place is the middle of its row: the canvas's centre for centred text, its
  // edges for text aligned left or right, where the draft's place is always written.
  static std::optional<ScreenPoint> PlaceOf(const Cue& caption, const CaptionLook& look) {
    const ScreenPoint place = caption.position.value_or(ScreenPoint{});
    if (look.alignment == TextAlignment::Centre && place.x == 0 && place.y == 0) {
      return std::nullopt;
    }
    return place;
  }

  // Sizes in the draft are relative to the canvas: a font size of 1 is a hundredth of its height.
  void WriteStyle(std::size_t index, const CaptionLook& look) {
    const double height = looks_.canvas.height;
    const double fontSize = look.fontSize * height / 100;
    const Colour black{0x000000, 255};
    out_ << "Style: " << StyleName(index) << ',' << WithoutCommas(look.fontFamily) << ','
         << AssNumber(fontSize) << ',' << AssColour(look.fill) << ',' << AssColour(look.fill) << ','
         << AssColour(look.outline.value_or(black)) << ',' << AssColour(look.shadow.value_or(black))
         << ',' << (look.bold ? "-1" : "0") << ',' << (look.italic ? "-1" : "0") << ','
         << (look.underline ? "-1" : "0") << ",0,100,100,0,0,1,"
         << AssNumber(look.outline ? look.outlineWidth * fontSize : 0) << ','
         << AssNumber(look.shadow ? look.shadowDistance * height / 1080 : 0) << ','
         << static_cast<char>('0' + AssAlignment(look.alignment)) << ",10,10,10,1" << kLineEnd;
  }

  // {\\kN} before each word, N its hundredths up to the next word's start (the last: the cue's
  // end), so that the gaps go into the word before and the values add up to the cue's length; a
  // gap before the first word gets a {\\kN} of its own, with no text.
  void WriteKaraoke(const Cue& caption) {
    const auto hundredths = [](std::uint64_t time) { return time / 10'000; };
    const std::uint64_t first = hundredths(caption.words.front().start);
    Digits digits;
    if (first > hundredths(caption.start)) {
      out_ << "{\\k" << Number(first - hundredths(caption.start), digits) << '}';
    }
    for (std::size_t i = 0; i < caption.words.size(); ++i) {
      const std::uint64_t from = hundredths(caption.words[i].start);
      const std::uint64_t to = i + 1 < caption.words.size() ? hundredths(caption.words[i + 1].start)
                                                            : hundredths(caption.end);
      out_ << "{\\k" << Number(to - from, digits) << '}' << AssText(caption.words[i].text);
    }
  }

  // Line breaks as \N; a backslash is followed by a word joiner so that no \N, \n or \h in the
  // caption acts as one, and braces, which would open an override block, become their
  // full-width forms.
  std::string_view AssText(std::string_view text) {
    text_.clear();
    for (const char c : text) {
      switch (c) {
        case '\n': text_ += "\\N"; break;
        case '\\': text_ += "\\\xE2\x81\xA0"; break;
        case '{': text_ += "\xEF\xBD\x9B"; break;
        case '}': text_ += "\xEF\xBD\x9D"; break;
        case '\0': text_ += kReplacement; break;
        default: text_ += c;
      }
    }
    return text_;
  }

  BufferedOutput& out_;
  DraftLooks looks_;
  std::string text_;
};

// H:MM:SS.mmm, cut to the millisecond.
std::string_view SbvTime(std::uint64_t microseconds, Digits& buffer) {
  return ClockTime(microseconds, '.', buffer, 1);
}

// YouTube's SubViewer captions: "START,END", the caption's lines, a blank line. A caption holds
// no blank line, so none of its lines can start a cue.
class SbvWriter : public CaptionWriter {
 public:
  explicit SbvWriter(BufferedOutput& out) : out_(out) {}
  void Write(const Cue& caption) override {
    Digits start, end;
    out_ << SbvTime(caption.start, start) << ',' << SbvTime(caption.end, end) << kLineEnd;
    WriteLines(out_, WithoutNul(caption.text, text_));
    out_ << kLineEnd;
  }
  std::uint64_t TimeUnit() const override { return 1000; }

 private:
  BufferedOutput& out_;
  std::string text_;
};

template <typename Writer>
std::unique_ptr<CaptionWriter> Make(BufferedOutput& out, const WriterOptions& options) {
  if constexpr (std::is_constructible_v<Writer, BufferedOutput&, const WriterOptions&>) {
    return std::make_unique<Writer>(out, options);
  } else {
    return std::make_unique<Writer>(out);
  }
}

constexpr FormatRow kFormats[] = {
    {OutputFormat::Txt,
     "txt",
     "txt",
     false,
     ByteOrderMark::OnRequest,
     {"plain text, one line per caption line", "纯文本，字幕的每一行写成一行"},
     Make<TxtWriter>},
    {OutputFormat::Srt,
     "srt",
     "srt",
     true,
     ByteOrderMark::OnRequest,
     {"SubRip subtitles: numbered cues with start and end", "SubRip 字幕：带编号和起止时间"},
     Make<SrtWriter>},
    {OutputFormat::Vtt,
     "vtt",
     "vtt",
     true,
     ByteOrderMark::OnRequest,
     {"WebVTT subtitles, for players and the web", "WebVTT 字幕，用于播放器和网页"},
     Make<VttWriter>,
     false,
     true},
    {OutputFormat::Lrc,
     "lrc",
     "lrc",
     true,
     ByteOrderMark::OnRequest,
     {"LRC lyrics: each caption with its start", "LRC 歌词：每条字幕带开始时间"},
     Make<LrcWriter>,
     false,
     true},
    {OutputFormat::Json,
     "json",
     "json",
     true,
     ByteOrderMark::Never,
     {"JSON: every caption with its times, track and form", "JSON：每条字幕及其时间、轨道和格式"},
     Make<JsonWriter>},
    {OutputFormat::Csv,
     "csv",
     "csv",
     true,
     ByteOrderMark::Always,
     {"CSV for spreadsheets: start, end, seconds, track, text",
      "CSV 表格：开始、结束、秒数、轨道、文字"},
     Make<CsvWriter>,
     false,
     false,
     true},
    {OutputFormat::Ass,
     "ass",
     "ass",
     true,
     ByteOrderMark::OnRequest,
     {"Advanced SubStation Alpha: the draft's fonts, colours and places",
      "ASS 字幕：保留草稿的字体、颜色和位置"},
     Make<AssWriter>,
     true,
     true},
    {OutputFormat::Fcpxml,
     "fcpxml",
     "fcpxml",
     true,
     ByteOrderMark::Never,
     {"FCPXML captions for Final Cut Pro and DaVinci Resolve",
      "FCPXML 字幕，用于 Final Cut Pro 和 DaVinci Resolve"},
     MakeFcpxmlWriter,
     true,
     false,
     false,
     true},
    {OutputFormat::Itt,
     "itt",
     "itt",
     true,
     ByteOrderMark::Never,
     {"iTT, Apple's timed text: timecode at the draft's frame rate",
      "iTT，苹果的定时文本：按草稿帧率的时间码"},
     MakeIttWriter,
     true,
     false,
     false,
     true},
    {OutputFormat::Ttml,
     "ttml",
     "ttml",
     true,
     ByteOrderMark::Never,
     {"TTML timed text for Premiere Pro and broadcast tools",
      "TTML 定时文本，用于 Premiere Pro 和广播工具"},
     MakeTtmlWriter},
    {OutputFormat::Sbv,
     "sbv",
     "sbv",
     true,
     ByteOrderMark::OnRequest,
     {"SBV subtitles for YouTube", "SBV 字幕，用于 YouTube"},
     Make<SbvWriter>},
};

}  // namespace

std::span<const FormatRow> Formats() { return kFormats; }

const FormatRow& FormatOf(OutputFormat format) {
  return kFormats[static_cast<std::size_t>(format)];
}

std::optional<OutputFormat> FormatNamed(std::string_view name) {
  for (const FormatRow& row : kFormats) {
    if (row.name == name) return row.format;
  }
  return std::nullopt;
}

std::unique_ptr<CaptionWriter> MakeCaptionWriter(OutputFormat format, BufferedOutput& out,
                                                 const WriterOptions& options) {
  return FormatOf(format).makeWriter(out, options);
}

bool StartsLikeFormula(std::string_view cell) {
  return !cell.empty() && std::string_view("=+-@\t\r").find(cell.front()) != std::string_view::npos;
}

}  // namespace tekora
