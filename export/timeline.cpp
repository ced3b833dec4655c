#include "export/timeline.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include "export/utf8.h"
#include "export/std_compat.h"

namespace tekora {
namespace {

// Unicode's White_Space characters.
bool IsWhiteSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

bool IsBlank(std::string_view text) {
  // Most captions start with a visible ASCII character: no need to decode them.
  if (!text.empty() && text[0] > ' ' && text[0] < 0x7F) return false;
  for (std::size_t at = 0; at < text.size();) {
    if (!IsWhiteSpace(utf8::Next(text, at))) return false;
  }
  return true;
}

// A segment with the material it shows.
template <typename Placed, typename Material>
struct Placement {
  const Placed* segment;
  const Material* material;
};

// A material by the hash of its id: sorted by the hash, then by the materials' order, the first
// material of an id comes first among its equals, and a lookup seldom compares an id's text.
template <typename Material>
struct IdEntry {
  std::size_t hash;
  const Material* material;

  bool operator<(const IdEntry& other) const {
    return hash != other.hash ? hash < other.hash : material->order < other.material->order;
  }
};

template <typename Material>
std::vector<IdEntry<Material>> MaterialsById(const ChunkedList<Material>& materials) {
  std::vector<IdEntry<Material>> byId;
  byId.reserve(materials.size());
  materials.ForEach([&](const Material& material) {
    byId.push_back({material.idHash, &material});
  });
  std::sort(byId.begin(), byId.end());
  return byId;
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
  arena_.clear();
  materials_.clear();
  segments_.clear();
  leftOut_ = 0;
  textTracks_.clear();
  fps_.reset();
  unusableFps_.reset();
  ForgetLooks();
}

void TimelineCollector::ForgetLooks() {
  looks_ = DraftLooks();
  lookIndex_.clear();
  LookIndex(LookOf(TextLookFields()));
}

std::uint32_t TimelineCollector::LookIndex(CaptionLook look) {
  const auto [entry, added] =
      lookIndex_.try_emplace(std::move(look), static_cast<std::uint32_t>(looks_.looks.size()));
  if (added) looks_.looks.push_back(entry->first);
  return entry->second;
}

TimelineCollector::Piece TimelineCollector::Keep(std::string_view text) {
  const Piece piece{static_cast<std::uint32_t>(arena_.size()),
                    static_cast<std::uint32_t>(text.size())};
  arena_.append(text);
  return piece;
}

void TimelineCollector::Text(const TextMaterial& text) {
  // A material without an id is on no track, and one without a content shows nothing.
  if (text.id.empty() || text.content.empty()) return;
  const Caption caption = reader_.Read(text.content);
  const std::string_view lines = CaptionLines(caption.text, lines_);
  const Piece id = Keep(text.id);
  const auto order = static_cast<std::uint32_t>(materials_.size());
  const std::uint32_t look = keepLooks_ ? LookIndex(LookOf(text.look)) : 0;
  materials_.push_back(
      {std::hash<std::string_view>()(text.id), id, Keep(lines), order, caption.form, look});
}

void TimelineCollector::FrameRate(std::string_view number) {
  constexpr double kMostFps = 1000;  // beyond any camera's or editor's rate: a broken draft
  double value = 0;
  const auto [end, error] = DoubleFromChars(number.data(), number.data() + number.size(), value);
  if (!number.empty() && error == std::errc() && end == number.data() + number.size() &&
      value > 0 && value <= kMostFps) {
    fps_ = value;
  } else {
    unusableFps_ = number.empty() ? std::string("not a number") : std::string(number);
  }
}

void TimelineCollector::Segment(const TextSegment& segment) {
  // Segments come in track order.
  if (textTracks_.empty() || textTracks_.back() != segment.track) {
    textTracks_.push_back(segment.track);
  }
  std::optional<ScreenPoint> position;
  if (segment.x || segment.y) position = ScreenPoint{segment.x.value_or(0), segment.y.value_or(0)};
  segments_.push_back({std::hash<std::string_view>()(segment.materialId), Keep(segment.materialId),
                       segment.start, segment.duration, segment.track, position});
}

TimelineCount TimelineCollector::ForEachCaption(const TimedCaptionSink& onCaption,
                                                std::uint64_t timeUnit) const {
  TimelineCount count;
  count.leftOut = leftOut_;
  const auto byId = MaterialsById(materials_);
  auto find = [&](const Placed& segment) -> const Material* {
    auto entry = std::lower_bound(
        byId.begin(), byId.end(), segment.idHash,
        [](const IdEntry<Material>& e, std::size_t hash) { return e.hash < hash; });
    for (; entry != byId.end() && entry->hash == segment.idHash; ++entry) {
      if (Text(entry->material->id) == Text(segment.id)) return entry->material;
    }
    return nullptr;
  };
  std::vector<Placement<Placed, Material>> placements;
  placements.reserve(segments_.size());
  segments_.ForEach([&](const Placed& segment) {
    if (const Material* material = find(segment)) {
      placements.push_back({&segment, material});
    } else {
      ++count.leftOut;
    }
  });
  // Segments come in track order, then segment order; a stable sort keeps that for equal starts.
  std::stable_sort(placements.begin(), placements.end(), [](const auto& a, const auto& b) {
    return a.segment->start < b.segment->start;
  });

  for (const auto& [segment, material] : placements) {
    if (material->caption.length == 0) {
      ++count.blank;
      continue;
    }
    const std::uint64_t end = segment->start + segment->duration;
    if (timeUnit != 0 && end / timeUnit == segment->start / timeUnit) {
      ++count.leftOut;
      continue;
    }
    onCaption({segment->start, end, Text(material->caption), material->form, segment->track,
               Text(segment->id), material->look, segment->position});
    ++count.captions;
  }
  return count;
}

}  // namespace tekora
