#include "export/draft/timeline.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "export/base/std_compat.h"
#include "export/draft/timeline_compounds.h"
#include "export/base/utf8.h"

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

// Whether a material belongs to the editor's caption track rather than to text added with the
// text tool.
bool IsOfCaptionTrack(const TextKindFields& kind, const DraftWords* words) {
  return kind.type == "subtitle" || kind.type == "lyrics" || !kind.recognizeTaskId.empty() ||
         kind.addType == 1.0 || (words != nullptr && words->any);
}

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// The end of the line starting at `at`: the next CR or LF, or the end of the text.
std::size_t LineEnd(std::string_view text, std::size_t at) {
  while (at < text.size() && !IsLineEnd(text[at])) ++at;
  return at;
}

// `lines` converted into `converted`, and the places of its `words` (if any) moved into the
// converted text: a word starts where the converted text of what comes before it ends. A word
// that starts inside a phrase converted as a whole (内存 → 記憶體) has no such place and joins
// the word before it.
void ConvertWithWords(const ScriptConverter& converter, std::string_view lines,
                      std::string& converted, std::vector<AlignedWord>* words) {
  converted = converter.Convert(lines);
  if (words == nullptr || words->empty()) return;
  std::vector<AlignedWord> moved{words->front()};  // the first starts with the caption
  for (std::size_t i = 1; i < words->size(); ++i) {
    const AlignedWord& word = (*words)[i];
    const std::string before = converter.Convert(lines.substr(0, word.at));
    if (before.size() > moved.back().at && std::string_view(converted).starts_with(before)) {
      moved.push_back({static_cast<std::uint32_t>(before.size()), word.start, word.end});
    } else {
      moved.back().end = std::max(moved.back().end, word.end);
    }
  }
  *words = std::move(moved);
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

TimelineCollector::TimelineCollector(CaptionRule rule) : reader_(rule) { ForgetLooks(); }
TimelineCollector::~TimelineCollector() = default;

void TimelineCollector::Restart() {
  arena_.clear();
  materials_.clear();
  segments_.clear();
  leftOut_ = 0;
  mainTracks_ = lastMainTrack_ = nestedTracks_ = 0;
  fps_.reset();
  unusableFps_.reset();
  unusableCanvas_.reset();
  duration_ = 0;
  ForgetLooks();
  materialWords_.clear();
  words_.clear();
  compounds_.reset();
  mapped_.clear();
  mappedLeftOut_ = 0;
}

void TimelineCollector::KeepWords(bool keep) {
  keepWords_ = keep;
  if (keep && !aligner_) aligner_ = std::make_unique<WordAligner>();
}

std::size_t TimelineCollector::IdHash(std::string_view id, DraftNumber draft) const {
  const std::size_t hash = std::hash<std::string_view>()(id);
  // A nested draft's ids are its own: the same id in two drafts names two materials.
  constexpr auto kSpread = static_cast<std::size_t>(0x9E3779B97F4A7C15u);  // 2^64 / φ
  return draft == 0 ? hash : hash ^ (static_cast<std::size_t>(draft) * kSpread);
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
  std::string_view lines = CaptionLines(caption.text, lines_);
  const Piece id = Keep(text.id);
  const auto order = static_cast<std::uint32_t>(materials_.size());
  const std::uint32_t look = keepLooks_ ? LookIndex(LookOf(text.look)) : 0;
  const bool isCaption = kinds_ != TextKinds::All && IsOfCaptionTrack(text.kind, text.words);
  // The words spell the text as written; converted, they keep their places in the new text.
  WordsState wordsState = WordsState::None;
  if (keepWords_ && text.words != nullptr) {
    wordsState = aligner_->Align(lines, *text.words, aligned_);
  }
  if (converter_ != nullptr) {
    ConvertWithWords(*converter_, lines, converted_,
                     wordsState == WordsState::Usable ? &aligned_ : nullptr);
    lines = converted_;
  }
  if (keepWords_) {
    MaterialWords words;
    words.state = wordsState;
    if (words.state == WordsState::Usable) {
      words.first = static_cast<std::uint32_t>(words_.size());
      words.count = static_cast<std::uint32_t>(aligned_.size());
      words_.insert(words_.end(), aligned_.begin(), aligned_.end());
    }
    materialWords_.push_back(words);
  }
  materials_.push_back({IdHash(text.id, text.draft), id, Keep(lines), order, caption.form,
                        isCaption, look, text.draft});
}

void TimelineCollector::FrameRate(std::string_view number) {
  // Outside these, a broken draft: no camera or editor counts fewer than one frame a second or
  // more than a thousand, and a tiny rate would make a frame last longer than any time we write.
  constexpr double kFewestFps = 1;
  constexpr double kMostFps = 1000;
  double value = 0;
  const auto [end, error] = DoubleFromChars(number.data(), number.data() + number.size(), value);
  if (!number.empty() && error == std::errc() && end == number.data() + number.size() &&
      value >= kFewestFps && value <= kMostFps) {
    fps_ = value;
  } else {
    unusableFps_ = number.empty() ? std::string("not a number") : std::string(number);
  }
}

void TimelineCollector::Canvas(double width, double height) {
  const auto usable = [](double side) {
    return std::round(side) >= 1 && std::round(side) <= kLargestCanvas;
  };
  if (usable(width) && usable(height)) {
    looks_.canvas = {width, height};
  } else {
    unusableCanvas_ = CanvasSize{width, height};
  }
}

void TimelineCollector::Segment(const TextSegment& segment) {
  std::optional<ScreenPoint> position;
  if (segment.x || segment.y) position = ScreenPoint{segment.x.value_or(0), segment.y.value_or(0)};
  if (segment.draft != 0) {
    KeepNestedSegment(segment, position);
    return;
  }
  // Segments come in track order.
  if (mainTracks_ == 0 || lastMainTrack_ != segment.track) {
    ++mainTracks_;
    lastMainTrack_ = segment.track;
  }
  segments_.push_back({IdHash(segment.materialId, 0), Keep(segment.materialId), segment.start,
                       segment.duration, mainTracks_, 0, position});
}

TimelineCount TimelineCollector::ForEachCaption(const CueSink& onCaption,
                                                std::uint64_t timeUnit) const {
  TimelineCount count;
  count.leftOut = leftOut_ + mappedLeftOut_;
  const auto byId = MaterialsById(materials_);
  auto find = [&](const Placed& segment) -> const Material* {
    auto entry = std::lower_bound(
        byId.begin(), byId.end(), segment.idHash,
        [](const IdEntry<Material>& e, std::size_t hash) { return e.hash < hash; });
    for (; entry != byId.end() && entry->hash == segment.idHash; ++entry) {
      if (entry->material->draft == segment.draft &&
          Text(entry->material->id) == Text(segment.id)) {
        return entry->material;
      }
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

  std::vector<TimedWord> words;
  const auto emit = [&](const Placed& segment, const Material& material, std::uint64_t start,
                        std::uint64_t end, std::uint32_t track, std::uint32_t node) {
    if (kinds_ != TextKinds::All && material.isCaption != (kinds_ == TextKinds::Captions)) return;
    if (material.caption.length == 0) {
      ++count.blank;
      return;
    }
    if (timeUnit != 0 && end / timeUnit == start / timeUnit) {
      ++count.leftOut;
      return;
    }
    words.clear();
    if (keepWords_) {
      switch (materialWords_[material.order].state) {
        case WordsState::Usable: WordsOf(material, segment, node, start, end, words); break;
        case WordsState::Stale: ++count.staleWords; break;
        case WordsState::Unusable: ++count.unusableWords; break;
        case WordsState::None: break;
      }
    }
    onCaption({start, end, Text(material.caption), material.form, track, Text(segment.id),
               material.look, segment.position, words});
    ++count.captions;
  };

  // The compound clips' captions, already in order, merge with the draft's own; at equal starts
  // the draft's own come first, as their tracks' numbers do.
  std::size_t next = 0;
  const auto emitMappedUntil = [&](std::uint64_t before, bool all) {
    for (; next < mapped_.size() && (all || mapped_[next].start < before); ++next) {
      const Mapped& mapped = mapped_[next];
      const Placed& segment = *mapped.segment;
      const Material* material = find(segment);
      if (material == nullptr) {
        ++count.leftOut;
        continue;
      }
      emit(segment, *material, mapped.start, mapped.end, mapped.track, mapped.node);
    }
  };
  for (const auto& [segment, material] : placements) {
    if (!mapped_.empty()) emitMappedUntil(segment->start, false);
    emit(*segment, *material, segment->start, segment->start + segment->duration, segment->track,
         kNoClip);
  }
  emitMappedUntil(0, true);
  return count;
}

}  // namespace tekora
