// The draft's layout on the strict JSON walk: which members of which objects the export reads,
// and what they become. Every other value is left to the walk, which checks it.
#include "export/draft/draft_json.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <variant>

#include "export/draft/json_walker.h"
#include "export/base/std_compat.h"

namespace tekora {
namespace {

static_assert(kJsonPadding >= kJsonWalkPadding);

// A time of target_timerange, however the draft writes it (2100000, 2.1e6, 2100000.0): a whole
// number of microseconds from 0 to kLatestTime, or nothing. `token` is a valid JSON number.
std::optional<std::uint64_t> WholeMicroseconds(std::string_view token) {
  const char* end = token.data() + token.size();
  if (token.find_first_of(".eE-") == std::string_view::npos) {
    std::uint64_t value = 0;
    const auto [stop, error] = std::from_chars(token.data(), end, value);
    if (error != std::errc() || stop != end || value > kLatestTime) return std::nullopt;
    return value;
  }
  double value = 0;
  const auto [stop, error] = DoubleFromChars(token.data(), end, value);
  if (error != std::errc() || stop != end) return std::nullopt;
  if (!(value >= 0) || value > static_cast<double>(kLatestTime) || value != std::floor(value)) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(value);
}

// The first member of a name counts; later ones with the same name are only checked.
bool FirstTime(bool& seen) {
  const bool first = !seen;
  seen = true;
  return first;
}

// A finite number into `number`; any other value leaves it as it was.
JsonConsumed Number(JsonValue value, std::optional<double>& number) {
  return value.IfNumber([&](std::string_view token) {
    double parsed = 0;
    const auto [stop, error] = DoubleFromChars(token.data(), token.data() + token.size(), parsed);
    if (error == std::errc() && stop == token.data() + token.size() && std::isfinite(parsed)) {
      number = parsed;
    }
  });
}

// The members of a text material that say how it looks; a member met again is only checked.
class LookMembers {
 public:
  explicit LookMembers(TextLookFields& look) : look_(look) {}

  // The reading of `value` when `key` is one of them, met for the first time.
  std::optional<JsonConsumed> Read(std::string_view key, JsonValue& value) {
    const auto& members = Members();
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (key != members[i].name) continue;
      if (!FirstTime(seen_[i])) return std::nullopt;
      return std::visit([&](auto field) { return ReadInto(value, look_.*field); },
                        members[i].field);
    }
    return std::nullopt;
  }

 private:
  using StringField = std::string_view TextLookFields::*;
  using NumberField = std::optional<double> TextLookFields::*;
  using FlagField = std::optional<bool> TextLookFields::*;
  struct Member {
    std::string_view name;
    std::variant<StringField, NumberField, FlagField> field;
  };
  static constexpr std::size_t kCount = 16;

  static const std::array<Member, kCount>& Members() {
    // JianYing for macOS writes has_underline where the others write underline.
    static const std::array<Member, kCount> members = {{
        {"font_name", &TextLookFields::fontName},
        {"font_path", &TextLookFields::fontPath},
        {"font_size", &TextLookFields::fontSize},
        {"text_color", &TextLookFields::textColor},
        {"border_color", &TextLookFields::borderColor},
        {"shadow_color", &TextLookFields::shadowColor},
        {"text_alpha", &TextLookFields::textAlpha},
        {"border_alpha", &TextLookFields::borderAlpha},
        {"shadow_alpha", &TextLookFields::shadowAlpha},
        {"border_width", &TextLookFields::borderWidth},
        {"shadow_distance", &TextLookFields::shadowDistance},
        {"bold_width", &TextLookFields::boldWidth},
        {"italic_degree", &TextLookFields::italicDegree},
        {"alignment", &TextLookFields::alignment},
        {"underline", &TextLookFields::underline},
        {"has_shadow", &TextLookFields::hasShadow},
    }};
    return members;
  }
  static JsonConsumed ReadInto(JsonValue& value, std::string_view& text) {
    return value.String(text);
  }
  static JsonConsumed ReadInto(JsonValue& value, std::optional<double>& number) {
    return Number(value, number);
  }
  static JsonConsumed ReadInto(JsonValue& value, std::optional<bool>& flag) {
    return value.IfBool(flag);
  }

  TextLookFields& look_;
  std::array<bool, kCount> seen_{};
};

// Room the walk reuses from element to element: a track's segments, a segment's references, a
// material's words.
struct WalkRoom {
  std::vector<TextSegment> trackSegments;  // the current track's
  std::vector<ClipSegment> trackClips;     // the current track's, when compounds are read
  std::vector<std::string_view> refs;      // the current track's clips' extra_material_refs
  DraftWords words;
  std::vector<std::optional<double>> starts, ends;  // parallel arrays of words
  std::vector<std::optional<std::string_view>> wordTexts;
  // The draft's own name, copied: a string with escapes is decoded into a buffer that the next
  // string reuses.
  std::string name;
};

// A time of a range's member: a whole number of microseconds from 0 to kLatestTime.
JsonConsumed Time(JsonValue value, std::optional<std::uint64_t>& time) {
  return value.IfNumber([&](std::string_view token) { time = WholeMicroseconds(token); });
}

// {"start": …, "duration": …}; `range` is set only when both are usable times that end by
// kLatestTime.
inline JsonConsumed ReadTimeRange(JsonValue value, std::optional<TimeRange>& range) {
  bool startSeen = false, durationSeen = false;
  std::optional<std::uint64_t> start, duration;
  const JsonConsumed done = value.IfObject([&](std::string_view key, JsonValue member) {
    if (key == "start" && FirstTime(startSeen)) return Time(member, start);
    if (key == "duration" && FirstTime(durationSeen)) return Time(member, duration);
    return member.Skip();
  });
  if (start && duration && *start + *duration <= kLatestTime) range = TimeRange{*start, *duration};
  return done;
}

// A finite number into `number`; anything else sets `unusable`.
JsonConsumed NumberOrUnusable(JsonValue value, std::optional<double>& number, bool& unusable) {
  unusable = true;
  return value.IfNumber([&](std::string_view token) {
    double parsed = 0;
    const auto [stop, error] = DoubleFromChars(token.data(), token.data() + token.size(), parsed);
    if (error == std::errc() && stop == token.data() + token.size() && std::isfinite(parsed)) {
      number = parsed;
      unusable = false;
    }
  });
}

// A material's `words`: parallel arrays or an array of objects, into `room.words`.
class WordsReader {
 public:
  explicit WordsReader(WalkRoom& room) : room_(room) {}

  JsonConsumed Read(JsonValue value) {
    DraftWords& words = room_.words;
    words.words.clear();
    words.any = words.malformed = false;
    room_.starts.clear();
    room_.ends.clear();
    room_.wordTexts.clear();
    bool textSeen = false, startSeen = false, endSeen = false;
    bool arrays = false;
    const JsonConsumed done = value.IfObjectOrArray(
        [&](std::string_view key, JsonValue member) {
          arrays = true;
          if (key == "text" && FirstTime(textSeen)) return Texts(member);
          if (key == "start_time" && FirstTime(startSeen)) return Times(member, room_.starts);
          if (key == "end_time" && FirstTime(endSeen)) return Times(member, room_.ends);
          return member.Skip();
        },
        [&](JsonValue element) { return Word(element); });
    if (done.error() != simdjson::SUCCESS || !arrays) return done;
    const std::size_t count = room_.wordTexts.size();
    words.any = count > 0 || !room_.starts.empty() || !room_.ends.empty();
    if (room_.starts.size() != count || room_.ends.size() != count) words.malformed = true;
    for (std::size_t i = 0; i < std::min({count, room_.starts.size(), room_.ends.size()}); ++i) {
      if (!room_.wordTexts[i]) words.malformed = true;
      words.words.push_back({room_.wordTexts[i].value_or(""), room_.starts[i], room_.ends[i]});
    }
    return done;
  }

 private:
  JsonConsumed Texts(JsonValue value) {
    bool isArray = false;
    const JsonConsumed done = value.IfArray(
        [&](JsonValue element) {
          std::optional<std::string_view>& text = room_.wordTexts.emplace_back();
          return StringOrNothing(element, text);
        },
        isArray);
    if (!isArray) room_.words.malformed = true;
    return done;
  }

  JsonConsumed Times(JsonValue value, std::vector<std::optional<double>>& times) {
    bool isArray = false;
    const JsonConsumed done = value.IfArray(
        [&](JsonValue element) {
          bool unusable = false;
          return NumberOrUnusable(element, times.emplace_back(), unusable);
        },
        isArray);
    if (!isArray) room_.words.malformed = true;
    return done;
  }

  // {"text": …, "start_time": …, "end_time": …}
  JsonConsumed Word(JsonValue element) {
    DraftWords& words = room_.words;
    words.any = true;
    DraftWord word;
    std::optional<std::string_view> text;
    bool textSeen = false, startSeen = false, endSeen = false, isObject = false, unusable = false;
    const JsonConsumed done = element.IfObject([&](std::string_view key, JsonValue member) {
      isObject = true;
      if (key == "text" && FirstTime(textSeen)) return StringOrNothing(member, text);
      if (key == "start_time" && FirstTime(startSeen)) {
        return NumberOrUnusable(member, word.start, unusable);
      }
      if (key == "end_time" && FirstTime(endSeen)) {
        return NumberOrUnusable(member, word.end, unusable);
      }
      return member.Skip();
    });
    if (!text) words.malformed = true;
    word.text = text.value_or("");
    words.words.push_back(word);
    return done;
  }

  static JsonConsumed StringOrNothing(JsonValue value, std::optional<std::string_view>& text) {
    return value.IfString(text);
  }

  WalkRoom& room_;
};

// The export's members of one draft: fps, materials.texts[].{id,content} and
// tracks[].segments[].{material_id,target_timerange}, and for a visitor that wants compound
// clips, materials.drafts (each holding a draft of its own, read by a DraftLayout of its own),
// materials.videos' compound entries and the segments that place them. Nothing is copied but
// the strings that hold escapes.
class DraftLayout {
 public:
  DraftLayout(DraftVisitor& visitor, WalkRoom& room, DraftNumber draft)
      : visitor_(visitor),
        room_(room),
        draft_(draft),
        wantsLooks_(visitor.WantsLooks()),
        wantsKinds_(visitor.WantsKinds() || visitor.WantsWords()),
        wantsCompounds_(visitor.WantsCompounds()) {}

  // The walk starts again from the top.
  void Restart() {
    visitor_.Restart();
    textsFound_ = materialsIsObject_ = tracksIsArray_ = false;
    materialsSeen_ = textsSeen_ = tracksSeen_ = fpsSeen_ = canvasSeen_ = false;
    draftsSeen_ = videosSeen_ = durationSeen_ = nameSeen_ = false;
    mayHoldCompounds_ = false;
    if (draft_ == 0) room_.name.clear();
  }

  bool TextsFound() const { return textsFound_; }
  bool LooksLikeDraft() const { return materialsIsObject_ && tracksIsArray_; }

  JsonConsumed TopMember(std::string_view key, JsonValue value) {
    if (key == "fps" && draft_ == 0 && FirstTime(fpsSeen_)) return FrameRate(value);
    if (key == "name" && draft_ == 0 && FirstTime(nameSeen_)) return Name(value);
    if (key == "canvas_config" && wantsLooks_ && draft_ == 0 && FirstTime(canvasSeen_)) {
      return Canvas(value);
    }
    if (key == "materials" && FirstTime(materialsSeen_)) {
      const JsonConsumed done =
          value.IfObject([&](std::string_view materialKey, JsonValue material) {
            materialsIsObject_ = true;
            return Material(materialKey, material);
          });
      materialsRead_ = true;
      return done;
    }
    if (key == "tracks" && FirstTime(tracksSeen_)) {
      std::uint32_t track = 0;
      return value.IfArray([&](JsonValue element) { return Track(element, track++); },
                           tracksIsArray_);
    }
    if (key == "duration" && FirstTime(durationSeen_)) {
      std::optional<std::uint64_t> duration;
      const JsonConsumed done = Time(value, duration);
      if (duration) visitor_.DraftDuration(draft_, *duration);
      return done;
    }
    return value.Skip();
  }

 private:
  // Copied: a string with escapes is decoded into a buffer that the next string reuses.
  JsonConsumed Name(JsonValue value) {
    std::string_view name;
    const JsonConsumed done = value.String(name);
    room_.name.assign(name);
    return done;
  }

  // The number as written; empty when the value is no number.
  JsonConsumed FrameRate(JsonValue value) {
    bool number = false;
    const JsonConsumed done = value.IfNumber([&](std::string_view token) {
      number = true;
      visitor_.FrameRate(token);
    });
    if (!number) visitor_.FrameRate({});
    return done;
  }

  JsonConsumed Canvas(JsonValue value) {
    std::optional<double> width, height;
    bool widthSeen = false, heightSeen = false;
    const JsonConsumed done = value.IfObject([&](std::string_view key, JsonValue member) {
      if (key == "width" && FirstTime(widthSeen)) return Number(member, width);
      if (key == "height" && FirstTime(heightSeen)) return Number(member, height);
      return member.Skip();
    });
    if (width > 0.0 && height > 0.0) visitor_.Canvas(*width, *height);
    return done;
  }

  JsonConsumed Material(std::string_view key, JsonValue value) {
    if (key == "texts" && FirstTime(textsSeen_)) {
      bool isArray = false;
      // Two walks, so that one that reads no kinds pays nothing for them.
      const JsonConsumed done =
          wantsKinds_ ? value.IfArray([&](JsonValue text) { return Text<true>(text); }, isArray)
                      : value.IfArray([&](JsonValue text) { return Text<false>(text); }, isArray);
      textsFound_ = isArray;
      return done;
    }
    if (wantsCompounds_ && key == "drafts" && FirstTime(draftsSeen_)) {
      return value.IfArray([&](JsonValue entry) { return Entry(entry); });
    }
    if (wantsCompounds_ && key == "videos" && FirstTime(videosSeen_)) {
      return value.IfArray([&](JsonValue video) { return Video(video); });
    }
    return value.Skip();
  }

  template <bool kKinds>
  JsonConsumed Text(JsonValue element) {
    TextMaterial text;
    text.draft = draft_;
    bool idSeen = false, contentSeen = false, macUnderlineSeen = false;
    [[maybe_unused]] bool typeSeen = false, addTypeSeen = false, taskSeen = false;
    [[maybe_unused]] bool wordsSeen = false;
    LookMembers look(text.look);
    const JsonConsumed done = element.IfObject([&](std::string_view key, JsonValue value) {
      if (key == "content" && FirstTime(contentSeen)) return value.String(text.content);
      if (key == "id" && FirstTime(idSeen)) return value.String(text.id);
      if (wantsLooks_) {
        if (std::optional<JsonConsumed> read = look.Read(key, value)) return *read;
      }
      if (wantsLooks_ && key == "has_underline" && FirstTime(macUnderlineSeen)) {
        return value.IfBool(text.look.underline);
      }
      if constexpr (kKinds) {
        if (key == "type" && FirstTime(typeSeen)) return value.String(text.kind.type);
        if (key == "add_type" && FirstTime(addTypeSeen)) return Number(value, text.kind.addType);
        if (key == "recognize_task_id" && FirstTime(taskSeen)) {
          return value.String(text.kind.recognizeTaskId);
        }
        if (key == "words" && FirstTime(wordsSeen)) return WordsReader(room_).Read(value);
      }
      return value.Skip();
    });
    if constexpr (kKinds) {
      if (!wordsSeen) room_.words = DraftWords();
      text.words = &room_.words;
    }
    if (done.error() == simdjson::SUCCESS) visitor_.Text(text);
    return done;
  }

  // An element of materials.drafts. Its nested draft is walked where it stands, before the
  // entry's id and type (which the editor writes after it) are known.
  JsonConsumed Entry(JsonValue element) {
    mayHoldCompounds_ = true;
    CompoundEntry entry;
    entry.draft = draft_;
    std::string_view type;
    bool idSeen = false, combinationSeen = false, fileSeen = false, typeSeen = false;
    bool draftSeen = false;
    const JsonConsumed done = element.IfObject([&](std::string_view key, JsonValue value) {
      if (key == "id" && FirstTime(idSeen)) return value.String(entry.id);
      if (key == "combination_id" && FirstTime(combinationSeen)) {
        return value.String(entry.combinationId);
      }
      if (key == "draft_file_path" && FirstTime(fileSeen)) return value.String(entry.filePath);
      if (key == "type" && FirstTime(typeSeen)) return value.String(type);
      if (key == "draft" && FirstTime(draftSeen)) return Nested(value, entry);
      return value.Skip();
    });
    entry.combination = type == "combination";
    if (done.error() == simdjson::SUCCESS) visitor_.Compound(entry);
    return done;
  }

  // `draft`: an object is walked as a draft of its own; null counts as missing.
  JsonConsumed Nested(JsonValue value, CompoundEntry& entry) {
    simdjson::ondemand::json_type type;
    if (value.Type().get(type) != simdjson::SUCCESS) return value.Skip();
    if (type == simdjson::ondemand::json_type::null) return value.Skip();
    if (type != simdjson::ondemand::json_type::object) {
      entry.nested = CompoundEntry::Nested::NotObject;
      return value.Skip();
    }
    entry.nested = CompoundEntry::Nested::Embedded;
    entry.nestedDraft = visitor_.NestedDraft(draft_);
    DraftLayout nested(visitor_, room_, entry.nestedDraft);
    return value.IfObject(
        [&](std::string_view key, JsonValue member) { return nested.TopMember(key, member); });
  }

  // An element of materials.videos: a compound clip's has "extra_type_option": 2.
  JsonConsumed Video(JsonValue element) {
    std::string_view id;
    std::optional<double> option;
    bool idSeen = false, optionSeen = false;
    const JsonConsumed done = element.IfObject([&](std::string_view key, JsonValue value) {
      if (key == "id" && FirstTime(idSeen)) return value.String(id);
      if (key == "extra_type_option" && FirstTime(optionSeen)) return Number(value, option);
      return value.Skip();
    });
    if (done.error() == simdjson::SUCCESS && option == 2.0 && !id.empty()) {
      mayHoldCompounds_ = true;
      visitor_.CompoundVideo(draft_, id);
    }
    return done;
  }

  // A track's segments are gathered as they come and told, or dropped, once the track's `type`,
  // which may stand before or after them, is known.
  JsonConsumed Track(JsonValue element, std::uint32_t track) {
    room_.trackSegments.clear();
    // Segments of other tracks are read for compound clips only when the draft may hold some:
    // its materials, read first in every editor's drafts, name one, or are still to come.
    const bool clips = wantsCompounds_ && (mayHoldCompounds_ || !materialsRead_);
    if (clips) {
      room_.trackClips.clear();
      room_.refs.clear();
    }
    std::size_t leftOut = 0;
    std::string_view type;
    bool typeSeen = false, segmentsSeen = false;
    const JsonConsumed done = element.IfObject([&](std::string_view key, JsonValue value) {
      if (key == "type" && FirstTime(typeSeen)) return value.String(type);
      if (key != "segments" || !FirstTime(segmentsSeen)) return value.Skip();
      if (clips) {
        return value.IfArray(
            [&](JsonValue segment) { return SegmentOrClip(segment, track, leftOut); });
      }
      return value.IfArray([&](JsonValue segment) { return Segment(segment, track, leftOut); });
    });
    if (done.error() != simdjson::SUCCESS) return done;
    if (type != "text") {
      if (clips) TellClips();
      return done;
    }
    for (const TextSegment& segment : room_.trackSegments) visitor_.Segment(segment);
    if (leftOut > 0) visitor_.SegmentsLeftOut(leftOut);
    return done;
  }

  // The references of each clip are views into room_.refs, which may have grown since.
  void TellClips() {
    std::size_t at = 0;
    for (ClipSegment& clip : room_.trackClips) {
      const std::size_t count = clip.refs.size();
      clip.refs = std::span<const std::string_view>(room_.refs).subspan(at, count);
      at += count;
      visitor_.Clip(clip);
    }
  }

  // A segment of any track: the material it names and where it stands.
  JsonConsumed Segment(JsonValue element, std::uint32_t track, std::size_t& leftOut) {
    TextSegment segment;
    segment.track = track;
    segment.draft = draft_;
    bool placed = false, idSeen = false, rangeSeen = false, clipSeen = false;
    const JsonConsumed done = element.IfObject([&](std::string_view key, JsonValue value) {
      if (key == "material_id" && FirstTime(idSeen)) return value.String(segment.materialId);
      if (key == "clip" && wantsLooks_ && FirstTime(clipSeen)) return Clip(value, segment);
      if (key != "target_timerange" || !FirstTime(rangeSeen)) return value.Skip();
      return TargetRange(value, segment, placed);
    });
    if (done.error() != simdjson::SUCCESS) return done;
    Keep(segment, placed, leftOut);
    return done;
  }

  // The same when the draft may hold compound clips: also what a segment of another track needs
  // to place one.
  JsonConsumed SegmentOrClip(JsonValue element, std::uint32_t track, std::size_t& leftOut) {
    TextSegment segment;
    segment.track = track;
    segment.draft = draft_;
    ClipSegment clip;
    const std::size_t refsBefore = room_.refs.size();
    bool placed = false, idSeen = false, rangeSeen = false, clipSeen = false;
    bool refsSeen = false, sourceSeen = false, speedSeen = false;
    const JsonConsumed done = element.IfObject([&](std::string_view key, JsonValue value) {
      if (key == "material_id" && FirstTime(idSeen)) return value.String(segment.materialId);
      if (key == "clip" && wantsLooks_ && FirstTime(clipSeen)) return Clip(value, segment);
      if (key == "target_timerange" && FirstTime(rangeSeen)) {
        return TargetRange(value, segment, placed);
      }
      if (key == "extra_material_refs" && FirstTime(refsSeen)) {
        return value.IfArray([&](JsonValue ref) {
          std::string_view id;
          const JsonConsumed read = ref.String(id);
          if (!id.empty()) room_.refs.push_back(id);
          return read;
        });
      }
      if (key == "source_timerange" && FirstTime(sourceSeen)) {
        clip.sourceGiven = true;
        return ReadTimeRange(value, clip.source);
      }
      if (key == "speed" && FirstTime(speedSeen)) {
        return NumberOrUnusable(value, clip.speed, clip.speedUnusable);
      }
      return value.Skip();
    });
    if (done.error() != simdjson::SUCCESS) return done;
    Keep(segment, placed, leftOut);
    const std::size_t refs = room_.refs.size() - refsBefore;
    if (segment.materialId.empty() && refs == 0) return done;
    clip.draft = draft_;
    clip.track = track;
    clip.materialId = segment.materialId;
    // Only the count for now: the views are made once the track's references are all read.
    clip.refs =
        std::span<const std::string_view>(static_cast<const std::string_view*>(nullptr), refs);
    if (placed) clip.target = TimeRange{segment.start, segment.duration};
    room_.trackClips.push_back(clip);
    return done;
  }

  // A placed segment is kept until the track's type tells whether it is a text track's.
  void Keep(const TextSegment& segment, bool placed, std::size_t& leftOut) {
    if (placed && !segment.materialId.empty()) {
      room_.trackSegments.push_back(segment);
    } else {
      ++leftOut;
    }
  }

  // clip.transform.{x,y}.
  static JsonConsumed Clip(JsonValue value, TextSegment& segment) {
    bool transformSeen = false;
    return value.IfObject([&](std::string_view key, JsonValue member) {
      if (key != "transform" || !FirstTime(transformSeen)) return member.Skip();
      bool xSeen = false, ySeen = false;
      return member.IfObject([&](std::string_view axis, JsonValue coordinate) {
        if (axis == "x" && FirstTime(xSeen)) return Number(coordinate, segment.x);
        if (axis == "y" && FirstTime(ySeen)) return Number(coordinate, segment.y);
        return coordinate.Skip();
      });
    });
  }

  static JsonConsumed TargetRange(JsonValue value, TextSegment& segment, bool& placed) {
    std::optional<TimeRange> range;
    const JsonConsumed done = ReadTimeRange(value, range);
    placed = range.has_value();
    if (placed) {
      segment.start = range->start;
      segment.duration = range->duration;
    }
    return done;
  }

  DraftVisitor& visitor_;
  WalkRoom& room_;
  const DraftNumber draft_;
  const bool wantsLooks_;
  const bool wantsKinds_;
  const bool wantsCompounds_;
  bool materialsSeen_ = false, textsSeen_ = false, tracksSeen_ = false, fpsSeen_ = false;
  bool canvasSeen_ = false, draftsSeen_ = false, videosSeen_ = false, durationSeen_ = false;
  bool nameSeen_ = false;
  bool textsFound_ = false, materialsIsObject_ = false, tracksIsArray_ = false;
  bool materialsRead_ = false;     // this draft's materials have been walked
  bool mayHoldCompounds_ = false;  // they hold a drafts entry or a compound's video
};

}  // namespace

struct DraftJson::Parser {
  StrictJsonReader reader;
  WalkRoom room;
};

DraftJson::DraftJson() : parser_(std::make_unique<Parser>()) {}
DraftJson::~DraftJson() = default;

DraftShape DraftJson::Parse(char* text, std::size_t length, DraftVisitor& visitor,
                            DraftNumber draft) {
  looksLikeDraft_ = false;
  parser_->room.name.clear();
  DraftLayout layout(visitor, parser_->room, draft);
  const JsonText read = parser_->reader.Read(
      text, length,
      [&](std::string_view key, JsonValue value) { return layout.TopMember(key, value); },
      [&] { layout.Restart(); });
  if (read != JsonText::Object) parser_->room.name.clear();
  switch (read) {
    case JsonText::Invalid: return DraftShape::NotJson;
    case JsonText::NotObject: return DraftShape::NotObject;
    case JsonText::Object: break;
  }
  looksLikeDraft_ = layout.LooksLikeDraft();
  return layout.TextsFound() ? DraftShape::Texts : DraftShape::NoTexts;
}

const std::string& DraftJson::Name() const noexcept { return parser_->room.name; }

void DraftJson::ReleaseReader() {
  parser_->reader = StrictJsonReader();
  WalkRoom room;
  room.name = std::move(parser_->room.name);
  parser_->room = std::move(room);
}

bool IsValidUtf8(std::string_view bytes) {
  return simdjson::validate_utf8(bytes.data(), bytes.size());
}

}  // namespace tekora
