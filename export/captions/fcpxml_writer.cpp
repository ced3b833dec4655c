// FCPXML 1.10, as Final Cut Pro 10.6 and later and DaVinci Resolve import it: a project whose
// sequence is one gap as long as the timeline, the captions anchored on it.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "export/captions/frame_rate.h"
#include "export/captions/kept_captions.h"
#include "export/captions/timed_text_writers.h"
#include "export/captions/xml_text.h"

namespace tekora {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

// A time of `frames` frames as FCPXML writes it: a whole number of frame durations over the
// rate's frames, "90/30s" or "90090/30000s", never a decimal.
std::string FcpxmlTime(const FrameRate& rate, std::uint64_t frames) {
  if (frames == 0) return "0s";
  return std::to_string(frames * rate.seconds) + "/" + std::to_string(rate.frames) + "s";
}

// 0 to 255 as a fraction of 1 with up to three decimals: "1", "0.502".
std::string Fraction(unsigned value) {
  const unsigned thousandths = (value * 1000 + 127) / 255;
  std::string text = std::to_string(thousandths / 1000);
  if (thousandths % 1000 != 0) {
    std::string decimals = std::to_string(1000 + thousandths % 1000).substr(1);
    decimals.erase(decimals.find_last_not_of('0') + 1);
    text += "." + decimals;
  }
  return text;
}

std::string FontColour(const Colour& colour) {
  return Fraction(colour.rgb >> 16 & 0xFF) + " " + Fraction(colour.rgb >> 8 & 0xFF) + " " +
         Fraction(colour.rgb & 0xFF) + " " + Fraction(colour.alpha);
}

// A caption on the frame grid: it starts at the frame nearest to its start and lasts until the
// frame nearest to its end, at least one frame.
struct FramedCaption {
  std::uint64_t start;
  std::uint64_t end;
};

// The lanes above the gap, each holding the captions of one text track that do not overlap: a
// caption takes the first of its track's lanes free when it starts, or a new one.
class Lanes {
 public:
  std::uint32_t For(std::uint32_t track, const FramedCaption& caption) {
    for (std::size_t i = 0; i < lanes_.size(); ++i) {
      if (lanes_[i].track == track && lanes_[i].freeFrom <= caption.start) {
        lanes_[i].freeFrom = caption.end;
        return static_cast<std::uint32_t>(i + 1);
      }
    }
    lanes_.push_back({track, caption.end});
    return static_cast<std::uint32_t>(lanes_.size());
  }

 private:
  struct Lane {
    std::uint32_t track;
    std::uint64_t freeFrom;
  };
  std::vector<Lane> lanes_;
};

class FcpxmlWriter : public CaptionWriter {
 public:
  explicit FcpxmlWriter(BufferedOutput& out) : out_(out) {}
  void UseDraft(const DraftFacts& draft) override { draft_ = draft; }
  void Write(const Cue& caption) override { kept_.Keep(caption); }
  void End() override {
    const FrameRate rate = FrameRateOf(draft_.fps);
    std::vector<FramedCaption> framed;
    framed.reserve(kept_.All().size());
    std::uint64_t length = std::max<std::uint64_t>(rate.FrameFrom(draft_.duration), 1);
    for (const KeptCaption& caption : kept_.All()) {
      const std::uint64_t start = rate.NearestFrame(caption.start);
      const std::uint64_t end = std::max(rate.NearestFrame(caption.end), start + 1);
      framed.push_back({start, end});
      length = std::max(length, end);
    }
    WriteHead(rate, length);
    Lanes lanes;
    for (std::size_t i = 0; i < framed.size(); ++i) {
      const KeptCaption& caption = kept_.All()[i];
      WriteCaption(rate, caption, framed[i], lanes.For(caption.track, framed[i]), i + 1);
    }
    out_ << "            </gap>" << kLineEnd << "          </spine>" << kLineEnd
         << "        </sequence>" << kLineEnd << "      </project>" << kLineEnd << "    </event>"
         << kLineEnd << "  </library>" << kLineEnd << "</fcpxml>" << kLineEnd;
  }
  std::uint64_t TimeUnit() const override { return 1000; }

 private:
  void WriteHead(const FrameRate& rate, std::uint64_t length) {
    std::string name;
    AppendXmlAttribute(name, draft_.projectName);
    const CanvasSize& canvas = draft_.looks.canvas;
    const std::string duration = FcpxmlTime(rate, length);
    out_ << R"(<?xml version="1.0" encoding="UTF-8"?>)" << kLineEnd << "<!DOCTYPE fcpxml>"
         << kLineEnd << R"(<fcpxml version="1.10">)" << kLineEnd << "  <resources>" << kLineEnd
         << R"(    <format id="r1" frameDuration=")" << FcpxmlTime(rate, 1) << R"(" width=")"
         << std::to_string(std::llround(canvas.width)) << R"(" height=")"
         << std::to_string(std::llround(canvas.height)) << R"("/>)" << kLineEnd << "  </resources>"
         << kLineEnd << "  <library>" << kLineEnd << R"(    <event name=")" << name << R"(">)"
         << kLineEnd << R"(      <project name=")" << name << R"(">)" << kLineEnd
         << R"(        <sequence format="r1" duration=")" << duration
         << R"(" tcStart="0s" tcFormat="NDF">)" << kLineEnd << "          <spine>" << kLineEnd
         << R"(            <gap name="Gap" offset="0s" start="0s" duration=")" << duration
         << R"(">)" << kLineEnd;
  }

  // The caption's text, its lines kept, in a style of its own (the draft's fill colour, bold,
  // italic, underline), as Final Cut Pro writes a caption.
  void WriteCaption(const FrameRate& rate, const KeptCaption& caption, const FramedCaption& at,
                    std::uint32_t lane, std::size_t number) {
    const std::string style = "ts" + std::to_string(number);
    line_.assign(R"(              <caption lane=")").append(std::to_string(lane));
    line_.append(R"(" offset=")").append(FcpxmlTime(rate, at.start));
    line_.append(R"(" duration=")").append(FcpxmlTime(rate, at.end - at.start));
    line_.append(R"(" role="iTT?captionFormat=ITT.)").append(kept_.LanguageOf(caption.track));
    line_.append(R"(">)").append(kLineEnd);
    line_.append(R"(                <text placement=")").append(caption.atTop ? "top" : "bottom");
    line_.append(R"("><text-style ref=")").append(style).append(R"(">)");
    AppendXmlText(line_, kept_.TextOf(caption), kLineEnd);
    line_.append("</text-style></text>").append(kLineEnd);
    const std::vector<CaptionLook>& looks = draft_.looks.looks;
    const CaptionLook& look = caption.look < looks.size() ? looks[caption.look] : plain_;
    line_.append(R"(                <text-style-def id=")").append(style);
    line_.append(R"("><text-style fontColor=")").append(FontColour(look.fill)).append("\"");
    if (look.bold) line_.append(R"( bold="1")");
    if (look.italic) line_.append(R"( italic="1")");
    if (look.underline) line_.append(R"( underline="1")");
    line_.append("/></text-style-def>").append(kLineEnd);
    line_.append("              </caption>").append(kLineEnd);
    out_ << line_;
  }

  BufferedOutput& out_;
  DraftFacts draft_;
  const CaptionLook plain_;  // for a caption whose look the draft does not give
  KeptCaptions kept_;
  std::string line_;
};

}  // namespace

std::unique_ptr<CaptionWriter> MakeFcpxmlWriter(BufferedOutput& out,
                                                const WriterOptions& /*options*/) {
  return std::make_unique<FcpxmlWriter>(out);
}

}  // namespace tekora
