#include "export/timeline.h"

#include <algorithm>
#include <string>
#include <vector>

namespace tekora {
namespace {

// The code point starting at `at`, advancing `at`; the text is valid UTF-8.
char32_t NextCodePoint(std::string_view text, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at++]);
  if (lead < 0x80) return lead;
  const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
  char32_t code = lead & (0x3F >> extra);
  for (int i = 0; i < extra && at < text.size(); ++i) {
    code = (code << 6) | (static_cast<unsigned char>(text[at++]) & 0x3F);
  }
  return code;
}

// Unicode's White_Space characters.
bool IsWhiteSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

bool IsBlank(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    if (!IsWhiteSpace(NextCodePoint(text, at))) return false;
  }
  return true;
}

struct Placement {
  std::uint64_t start;
  const TextSegment* segment;
  const TextMaterial* material;
};

// The materials sorted by id, the first of an id first: looked up by binary search, which needs
// no memory beyond one pointer a material.
std::vector<const TextMaterial*> MaterialsById(const std::deque<TextMaterial>& texts) {
  std::vector<const TextMaterial*> byId;
  byId.reserve(texts.size());
  for (const TextMaterial& text : texts) byId.push_back(&text);
  std::stable_sort(byId.begin(), byId.end(),
                   [](const TextMaterial* a, const TextMaterial* b) { return a->id < b->id; });
  return byId;
}

const TextMaterial* Find(const std::vector<const TextMaterial*>& byId, std::string_view id) {
  const auto found = std::lower_bound(
      byId.begin(), byId.end(), id,
      [](const TextMaterial* material, std::string_view wanted) { return material->id < wanted; });
  return found != byId.end() && (*found)->id == id ? *found : nullptr;
}

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// The end of the line starting at `at`: the next CR or LF, or the end of the text.
std::size_t LineEnd(std::string_view text, std::size_t at) {
  while (at < text.size() && !IsLineEnd(text[at])) ++at;
  return at;
}

}  // namespace

std::string_view CaptionLines(std::string_view text, std::string& buffer) {
  if (LineEnd(text, 0) == text.size()) return IsBlank(text) ? std::string_view() : text;
  buffer.clear();
  std::size_t at = 0;
  while (at <= text.size()) {
    const std::size_t end = LineEnd(text, at);
    const std::string_view line = text.substr(at, end - at);
    if (!IsBlank(line)) {
      if (!buffer.empty()) buffer += '\n';
      buffer.append(line);
    }
    at = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return buffer;
}

void TimelineCollector::Restart() {
  texts_.clear();
  segments_.clear();
  leftOut_ = 0;
}

void TimelineCollector::Text(const TextMaterial& text) {
  // A material without an id is on no track, and one without a content shows nothing.
  if (!text.id.empty() && !text.content.empty()) texts_.push_back(text);
}

void TimelineCollector::Segment(const TextSegment& segment) { segments_.push_back(segment); }

TimelineCount TimelineCollector::ForEachCaption(CaptionReader& reader,
                                                const TimedCaptionSink& onCaption) const {
  TimelineCount count;
  count.leftOut = leftOut_;
  const auto byId = MaterialsById(texts_);
  std::vector<Placement> placements;
  placements.reserve(segments_.size());
  for (const TextSegment& segment : segments_) {
    if (const TextMaterial* material = Find(byId, segment.materialId)) {
      placements.push_back({segment.start, &segment, material});
    } else {
      ++count.leftOut;
    }
  }
  // Segments come in track order, then segment order; a stable sort keeps that for equal starts.
  std::stable_sort(placements.begin(), placements.end(),
                   [](const Placement& a, const Placement& b) { return a.start < b.start; });

  std::string lines;
  for (const Placement& placement : placements) {
    const Caption caption = reader.Read(placement.material->content);
    const std::string_view text = CaptionLines(caption.text, lines);
    if (text.empty()) {
      ++count.blank;
      continue;
    }
    const TextSegment& segment = *placement.segment;
    onCaption({segment.start, segment.start + segment.duration, text, caption.form, segment.track,
               segment.materialId});
    ++count.captions;
  }
  return count;
}

}  // namespace tekora
