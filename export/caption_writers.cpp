/*
 * Writes captions as plain text, SubRip, WebVTT, LRC or JSON into a BufferedOutput.
 * MakeCaptionWriter picks the writer for a format; its caller then runs Begin once, Write for each
 * caption in file order, and End once, as the WebVTT header and the JSON brackets are written
 * there. Text, SRT and VTT split a caption through WriteLines, while LRC and JSON keep it on one
 * line. SRT's cue number and JSON's first-caption flag live in the writer, so one writer serves
 * one file.
 */
#include <array>
#include <cinttypes>
#include <cstdio>

#include "export/caption_writer.h"

namespace tekora {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

// In the order of OutputFormat's enumerators: FormatName indexes the array by the enum's value and
// FormatNamed casts the index back, so a new format needs the same place in both.
constexpr std::array<std::string_view, 5> kFormatNames = {"txt", "srt", "vtt", "lrc", "json"};

// Times are cut, not rounded, to what the format shows.
std::string ClockTime(std::uint64_t microseconds, char beforeMilliseconds) {
  // 3,723,004,999 microseconds become 3,723,004 ms, shown as 01:02:03,004 with a comma; hours
  // above 99 simply take more digits.
  const std::uint64_t ms = microseconds / 1000;
  char text[48];
  std::snprintf(text, sizeof text, "%02" PRIu64 ":%02" PRIu64 ":%02" PRIu64 "%c%03" PRIu64,
                ms / 3'600'000, ms / 60'000 % 60, ms / 1000 % 60, beforeMilliseconds, ms % 1000);
  return text;
}

// Each of the caption's lines (joined by "\n") ended by CR LF.
void WriteLines(BufferedOutput& out, std::string_view text) {
  for (std::size_t at = 0;;) {
    const std::size_t end = text.find('\n', at);
    // On the last line `end` is npos and substr cuts the count to what is left, so empty text
    // still writes one line end.
    out << text.substr(at, end - at) << kLineEnd;
    if (end == std::string_view::npos) return;
    at = end + 1;
  }
}

// One caption per line, in the order given; a caption of several lines takes several.
class TxtWriter : public CaptionWriter {
 public:
  explicit TxtWriter(BufferedOutput& out) : out_(out) {}
  void Write(const TimedCaption& caption) override { WriteLines(out_, caption.text); }

 private:
  BufferedOutput& out_;
};

class SrtWriter : public CaptionWriter {
 public:
  explicit SrtWriter(BufferedOutput& out) : out_(out) {}
  void Write(const TimedCaption& caption) override {
    // Raised before it is written, so cues count from 1.
    out_ << std::to_string(++number_) << kLineEnd << ClockTime(caption.start, ',') << " --> "
         << ClockTime(caption.end, ',') << kLineEnd;
    WriteLines(out_, caption.text);
    // The blank line ends the cue; the next number would otherwise read as caption text.
    out_ << kLineEnd;
  }

 private:
  BufferedOutput& out_;
  std::uint64_t number_ = 0;
};

// WebVTT reads cue text as markup: &, < and > are written as character references.
class VttWriter : public CaptionWriter {
 public:
  explicit VttWriter(BufferedOutput& out) : out_(out) {}
  void Begin() override { out_ << "WEBVTT" << kLineEnd << kLineEnd; }
  void Write(const TimedCaption& caption) override {
    out_ << ClockTime(caption.start, '.') << " --> " << ClockTime(caption.end, '.') << kLineEnd;
    escaped_.clear();
    for (const char c : caption.text) {
      switch (c) {
        case '&': escaped_ += "&amp;"; break;
        case '<': escaped_ += "&lt;"; break;
        case '>': escaped_ += "&gt;"; break;
        default: escaped_ += c;
      }
    }
    WriteLines(out_, escaped_);
    out_ << kLineEnd;
  }

 private:
  BufferedOutput& out_;
  std::string escaped_;
};

// [mm:ss.xx] and the caption on one line: LRC has no end times and no multi-line lyrics.
class LrcWriter : public CaptionWriter {
 public:
  explicit LrcWriter(BufferedOutput& out) : out_(out) {}
  void Write(const TimedCaption& caption) override {
    // 75,129,999 microseconds are 7512 hundredths, shown as [01:15.12]. There is no hours field,
    // so minutes run on past 59.
    const std::uint64_t hundredths = caption.start / 10'000;
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "[%02" PRIu64 ":%02" PRIu64 ".%02" PRIu64 "]",
                  hundredths / 6000, hundredths / 100 % 60, hundredths % 100);
    out_ << stamp;
    for (const char c : caption.text) out_ << (c == '\n' ? ' ' : c);
    out_ << kLineEnd;
  }

 private:
  BufferedOutput& out_;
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
          // Only bytes below 0x20 get here, so the cast never widens a negative char, and the six
          // characters plus NUL fit in the buffer.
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
  void Write(const TimedCaption& caption) override {
    // The separator comes before every caption but the first, so no comma is left hanging before
    // the closing bracket.
    out_ << (first_ ? "" : ",") << kLineEnd << "{\"start\":" << std::to_string(caption.start)
         << ",\"end\":" << std::to_string(caption.end) << ",\"text\":";
    WriteJsonString(out_, caption.text);
    out_ << ",\"track\":" << std::to_string(caption.track) << ",\"material_id\":";
    WriteJsonString(out_, caption.materialId);
    out_ << ",\"form\":\"" << FormName(caption.form) << "\"}";
    first_ = false;
  }
  // Without captions the result is {"captions":[]} on a single line.
  void End() override { out_ << (first_ ? "" : kLineEnd) << "]}" << kLineEnd; }

 private:
  BufferedOutput& out_;
  bool first_ = true;
};

}  // namespace

std::string_view FormatName(OutputFormat format) {
  return kFormatNames[static_cast<std::size_t>(format)];
}

std::optional<OutputFormat> FormatNamed(std::string_view name) {
  for (std::size_t i = 0; i < kFormatNames.size(); ++i) {
    if (kFormatNames[i] == name) return static_cast<OutputFormat>(i);
  }
  return std::nullopt;
}

// The writer keeps a reference to `out`, which must outlive it.
std::unique_ptr<CaptionWriter> MakeCaptionWriter(OutputFormat format, BufferedOutput& out) {
  switch (format) {
    case OutputFormat::Txt: return std::make_unique<TxtWriter>(out);
    case OutputFormat::Srt: return std::make_unique<SrtWriter>(out);
    case OutputFormat::Vtt: return std::make_unique<VttWriter>(out);
    case OutputFormat::Lrc: return std::make_unique<LrcWriter>(out);
    case OutputFormat::Json: return std::make_unique<JsonWriter>(out);
  }
  return nullptr;
}

}  // namespace tekora
