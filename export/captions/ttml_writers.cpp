// TTML 1 in two profiles: plain, in media time, for Premiere Pro and broadcast tools; and
// Apple's iTT, in SMPTE timecode at the draft's frame rate, with a top and a bottom region.
#include <algorithm>
#include <numeric>
#include <string>

#include "export/captions/frame_rate.h"
#include "export/captions/kept_captions.h"
#include "export/captions/timed_text_writers.h"
#include "export/captions/xml_text.h"

namespace tekora {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

// Zeros fill the left up to `width` and nothing is ever cut: 7 at width 2 gives 07, 100 at width 2
// gives 100.
void AppendPadded(std::string& out, std::uint64_t value, std::size_t width) {
  const std::string digits = std::to_string(value);
  if (digits.size() < width) out.append(width - digits.size(), '0');
  out += digits;
}

// HH:MM:SS and `fraction` after `separator`, `fractionWidth` digits; hours take as many digits
// as they need.
void AppendClock(std::string& out, std::uint64_t seconds, char separator, std::uint64_t fraction,
                 std::size_t fractionWidth) {
  AppendPadded(out, seconds / 3600, 2);
  out += ':';
  AppendPadded(out, seconds / 60 % 60, 2);
  out += ':';
  AppendPadded(out, seconds % 60, 2);
  out += separator;
  AppendPadded(out, fraction, fractionWidth);
}

enum class Profile { Plain, Itt };

// Nothing is written until End, because the root element names the first language of the kept
// captions and so goes out only once all of them are in. Write just hands each cue to `kept_`; End
// then writes the head, the captions and the closing tags in one go. `out_` is a reference, so the
// output must outlive the writer.
class TtmlWriter : public CaptionWriter {
 public:
  TtmlWriter(BufferedOutput& out, Profile profile) : out_(out), profile_(profile) {}
  // The rate is first read in End, so this may come before or after the cues but must come before
  // End.
  void UseDraft(const DraftFacts& draft) override { rate_ = FrameRateOf(draft.fps); }
  void Write(const Cue& caption) override { kept_.Keep(caption); }
  void End() override {
    const std::string_view language = kept_.FirstLanguage();
    WriteHead(language);
    for (const KeptCaption& caption : kept_.All()) {
      // The last attribute value is left open, and each later piece begins with the quote that
      // closes it, so the order of these appends matters.
      line_.assign(R"(      <p begin=")");
      AppendTimes(caption);
      if (profile_ == Profile::Itt) {
        line_.append(R"(" region=")").append(caption.atTop ? "top" : "bottom");
      }
      const std::string_view own = kept_.LanguageOf(caption.track);
      // An element inherits xml:lang from the root, so only a caption in another language names
      // its own.
      if (own != language) line_.append(R"(" xml:lang=")").append(own);
      line_.append(R"(">)");
      AppendXmlText(line_, kept_.TextOf(caption), "<br/>");
      line_.append("</p>").append(kLineEnd);
      out_ << line_;
    }
    out_ << "    </div>" << kLineEnd << "  </body>" << kLineEnd << "</tt>" << kLineEnd;
  }
  std::uint64_t TimeUnit() const override { return 1000; }

 private:
  void WriteHead(std::string_view language) {
    out_ << R"(<?xml version="1.0" encoding="UTF-8"?>)" << kLineEnd
         << R"(<tt xmlns="http://www.w3.org/ns/ttml")"
         << R"( xmlns:ttp="http://www.w3.org/ns/ttml#parameter")";
    if (profile_ == Profile::Plain) {
      out_ << R"( ttp:timeBase="media" xml:lang=")" << language << R"(">)" << kLineEnd << "  <body>"
           << kLineEnd << "    <div>" << kLineEnd;
      return;
    }
    const std::uint64_t timecode = rate_.TimecodeFrames();
    out_ << R"( xmlns:tts="http://www.w3.org/ns/ttml#styling" ttp:timeBase="smpte" ttp:frameRate=")"
         << std::to_string(timecode) << '"';
    // 29.97 is 30 frames a timecode second counts, times 1000/1001.
    const std::uint64_t numerator = rate_.frames, denominator = rate_.seconds * timecode;
    // For 30000 frames in 1001 seconds and 30 timecode frames, 30000 is compared with 30030, and
    // their common divisor 30 leaves 1000 1001. For 25 frames in one second both sides are 25 and
    // the attribute is left out.
    if (numerator != denominator) {
      const std::uint64_t common = std::gcd(numerator, denominator);
      out_ << R"( ttp:frameRateMultiplier=")" << std::to_string(numerator / common) << ' '
           << std::to_string(denominator / common) << '"';
    }
    // nonDrop matches AppendTimecode, which skips no frame number. Each region is 15% of the
    // height, and displayAlign holds the text to its outer edge, so extra lines grow towards the
    // middle.
    out_ << R"( ttp:dropMode="nonDrop" xml:lang=")" << language << R"(">)" << kLineEnd << "  <head>"
         << kLineEnd << "    <styling>" << kLineEnd
         << R"(      <style xml:id="normal" tts:fontFamily="sansSerif" tts:fontWeight="normal")"
         << R"( tts:fontStyle="normal" tts:color="white" tts:fontSize="100%"/>)" << kLineEnd
         << "    </styling>" << kLineEnd << "    <layout>" << kLineEnd
         << R"(      <region xml:id="top" tts:origin="0% 0%" tts:extent="100% 15%")"
         << R"( tts:textAlign="center" tts:displayAlign="before"/>)" << kLineEnd
         << R"(      <region xml:id="bottom" tts:origin="0% 85%" tts:extent="100% 15%")"
         << R"( tts:textAlign="center" tts:displayAlign="after"/>)" << kLineEnd << "    </layout>"
         << kLineEnd << "  </head>" << kLineEnd << R"(  <body style="normal" region="bottom">)"
         << kLineEnd << "    <div>" << kLineEnd;
  }

  // Plain: media time cut to the millisecond, as SRT's. iTT: the frame nearest to each time, a
  // caption lasting at least one frame, as HH:MM:SS:FF.
  void AppendTimes(const KeptCaption& caption) {
    if (profile_ == Profile::Plain) {
      AppendMilliseconds(caption.start / 1000);
      line_.append(R"(" end=")");
      AppendMilliseconds(caption.end / 1000);
      return;
    }
    const std::uint64_t start = rate_.NearestFrame(caption.start);
    AppendTimecode(start);
    line_.append(R"(" end=")");
    // At 25 frames a second, 1,000,000 and 1,010,000 microseconds both round to frame 25. The end
    // is raised to 26, which gives 00:00:01:00 to 00:00:01:01.
    AppendTimecode(std::max(rate_.NearestFrame(caption.end), start + 1));
  }
  void AppendMilliseconds(std::uint64_t ms) { AppendClock(line_, ms / 1000, '.', ms % 1000, 3); }
  // Frame 1805 at 30 a second is 60 seconds and 5 frames, 00:01:00:05.
  void AppendTimecode(std::uint64_t frame) {
    const std::uint64_t perSecond = rate_.TimecodeFrames();
    AppendClock(line_, frame / perSecond, ':', frame % perSecond, 2);
  }

  BufferedOutput& out_;
  Profile profile_;
  // Holds when UseDraft is not called before End.
  FrameRate rate_ = FrameRateOf(30);
  KeptCaptions kept_;
  // The caption being built: End starts it afresh and the Append methods add to its end. Keeping
  // it as a member lets its memory be reused.
  std::string line_;
};

}  // namespace

std::unique_ptr<CaptionWriter> MakeIttWriter(BufferedOutput& out,
                                             const WriterOptions& /*options*/) {
  return std::make_unique<TtmlWriter>(out, Profile::Itt);
}

std::unique_ptr<CaptionWriter> MakeTtmlWriter(BufferedOutput& out,
                                              const WriterOptions& /*options*/) {
  return std::make_unique<TtmlWriter>(out, Profile::Plain);
}

}  // namespace tekora
