// The caption file formats: one small writer each, behind one interface.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "export/caption_output.h"
#include "export/timeline.h"

namespace tekora {

enum class OutputFormat { Txt, Srt, Vtt, Lrc, Json };

std::string_view FormatName(OutputFormat format);  // also the file name's extension
std::optional<OutputFormat> FormatNamed(std::string_view name);

// Every text format ends its lines with CR LF and is UTF-8 without a byte-order mark.
class CaptionWriter {
 public:
  virtual ~CaptionWriter() = default;
  virtual void Begin() {}
  virtual void Write(const TimedCaption& caption) = 0;
  virtual void End() {}
  // The smallest time the format shows, in microseconds (0: it shows none). A caption whose
  // start and end are equal once cut to it would show for no time, or, where a cue must end
  // after it starts, break the file; the timeline leaves such captions out.
  virtual std::uint64_t TimeUnit() const { return 0; }
};

std::unique_ptr<CaptionWriter> MakeCaptionWriter(OutputFormat format, BufferedOutput& out);

}  // namespace tekora
