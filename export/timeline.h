// The captions of a draft in the order the video shows them: the segments of its text tracks,
// each naming a text material, merged by start time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "export/caption_rules.h"
#include "export/draft_json.h"

namespace tekora {

// One caption as the writers get it.
struct TimedCaption {
  std::uint64_t start = 0;  // microseconds from the start of the video
  std::uint64_t end = 0;    // start + duration
  // The caption's lines joined by "\n", none of them blank. Valid during the call only.
  std::string_view text;
  CaptionForm form = CaptionForm::None;
  std::uint32_t track = 0;  // index in the draft's `tracks`
  std::string_view materialId;
};

struct TimelineCount {
  std::size_t captions = 0;  // given to the callback
  std::size_t leftOut = 0;   // segments whose material is missing or whose time range is unusable
  std::size_t blank = 0;     // segments whose caption is empty or only white space
};

using TimedCaptionSink = std::function<void(const TimedCaption&)>;

// Calls `onCaption` for each segment of the text tracks that shows a caption, by start time;
// equal starts keep track order, then segment order.
TimelineCount ForEachTimedCaption(const std::vector<TextMaterial>& texts,
                                  const std::vector<TextSegment>& segments,
                                  CaptionReader& reader, const TimedCaptionSink& onCaption);

// The caption's lines (split at CR LF, CR or LF) without the blank ones, joined by "\n"; empty
// when every line is blank. A view of `text` when nothing had to change, else of `buffer`.
std::string_view CaptionLines(std::string_view text, std::string& buffer);

}  // namespace tekora
