// The draft's layout on the strict JSON walk: which members of which objects the export reads,
// and what they become. Every other value is left to the walk, which checks it.
#include "export/draft_json.h"

#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <variant>

#include "export/json_walker.h"
#include "export/std_compat.h"

namespace tekora {
namespace {

// Callers set aside the header's kJsonPadding bytes, so the build must stop if the walk comes to
// need more than that.
static_assert(kJsonPadding >= kJsonWalkPadding);

// A time of target_timerange, however the draft writes it (2100000, 2.1e6, 2100000.0): a whole
// number of microseconds from 0 to kLatestTime, or nothing. `token` is a valid JSON number.
std::optional<std::uint64_t> WholeMicroseconds(std::string_view token) {
  const char* end = token.data() + token.size();
  // Plain digits are read as an integer, without a detour through double. A minus sign goes the
  // other way, where -0 still passes as 0 and -5 is refused.
  if (token.find_first_of(".eE-") == std::string_view::npos) {
    std::uint64_t value = 0;
    const auto [stop, error] = std::from_chars(token.data(), end, value);
    // Digits too many for 64 bits come back as an error, so they are refused and do not wrap to a
    // small time.
    if (error != std::errc() || stop != end || value > kLatestTime) return std::nullopt;
    return value;
  }
  double value = 0;
  const auto [stop, error] = DoubleFromChars(token.data(), end, value);
  if (error != std::errc() || stop != end) return std::nullopt;
  // The negated test also refuses NaN. The limit, which a double holds exactly, has to be checked
  // before the cast below, as casting a double that does not fit is undefined. 2.1e6 passes as
  // 2100000; 2100000.5 differs from its floor and is refused.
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
    // An infinite result is dropped like a parse error, so a number such as 1e999 counts as
    // missing.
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
      // A repeated name gives the same answer as an unknown one, so that the caller goes on to
      // skip the value, which still checks it.
      if (!FirstTime(seen_[i])) return std::nullopt;
      // The type of the member pointer picks the ReadInto overload: font_size points to an
      // optional double and so is read by Number.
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
  // Must equal the number of rows in Members(). A row too many does not compile, but a row too few
  // leaves one with an empty name and a null member pointer, which the key "" would match.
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
  // One flag per row of Members(), at the same index. They start unset for each text material, as
  // each has a LookMembers of its own.
  std::array<bool, kCount> seen_{};
};

// The export's members of the draft: name, fps, materials.texts[].{id,content} and
// tracks[].segments[].{material_id,target_timerange}. Nothing is copied but the strings that
// hold escapes.
class DraftLayout {
 public:
  DraftLayout(DraftVisitor& visitor, std::vector<TextSegment>& trackSegments, std::string& name)
      : visitor_(visitor),
        trackSegments_(trackSegments),
        name_(name),
        wantsLooks_(visitor.WantsLooks()) {}

  // The walk starts again from the top.
  void Restart() {
    // The visitor and the flags must be reset together: with the flags left set, the second walk
    // would take every member for a repeated one and tell nothing. The segment buffer needs no
    // reset, since Track clears it.
    visitor_.Restart();
    textsFound_ = false;
    materialsSeen_ = textsSeen_ = tracksSeen_ = fpsSeen_ = canvasSeen_ = nameSeen_ = false;
    name_.clear();
  }

  bool TextsFound() const { return textsFound_; }

  // Hands the first member of each known name to its reader; all else falls through to Skip. The
  // key is compared before FirstTime is called, because that call marks the member as seen.
  JsonConsumed TopMember(std::string_view key, JsonValue value) {
    if (key == "fps" && FirstTime(fpsSeen_)) return FrameRate(value);
    if (key == "name" && FirstTime(nameSeen_)) return Name(value);
    if (key == "canvas_config" && wantsLooks_ && FirstTime(canvasSeen_)) return Canvas(value);
    if (key == "materials" && FirstTime(materialsSeen_)) {
      return value.IfObject([&](std::string_view materialKey, JsonValue material) {
        return Material(materialKey, material);
      });
    }
    if (key == "tracks" && FirstTime(tracksSeen_)) {
      std::uint32_t track = 0;
      // Counts every element, whatever its type, so the index is the place in `tracks`: after one
      // video track, the first text track has index 1.
      return value.IfArray([&](JsonValue element) { return Track(element, track++); });
    }
    return value.Skip();
  }

 private:
  // Copied: a string with escapes is decoded into a buffer that the next string reuses.
  JsonConsumed Name(JsonValue value) {
    std::string_view name;
    const JsonConsumed done = value.String(name);
    name_.assign(name);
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
    // An empty optional compares as less than any number, so a missing width or height fails this
    // test and is not dereferenced.
    if (width > 0.0 && height > 0.0) visitor_.Canvas(*width, *height);
    return done;
  }

  JsonConsumed Material(std::string_view key, JsonValue value) {
    if (key != "texts" || !FirstTime(textsSeen_)) return value.Skip();
    bool isArray = false;
    const JsonConsumed done = value.IfArray([&](JsonValue text) { return Text(text); }, isArray);
    // The first `texts` alone decides this: with a number first and an array under the same name
    // later, it stays false.
    textsFound_ = isArray;
    return done;
  }

  JsonConsumed Text(JsonValue element) {
    TextMaterial text;
    bool idSeen = false, contentSeen = false, macUnderlineSeen = false;
    LookMembers look(text.look);
    const JsonConsumed done = element.IfObject([&](std::string_view key, JsonValue value) {
      if (key == "content" && FirstTime(contentSeen)) return value.String(text.content);
      if (key == "id" && FirstTime(idSeen)) return value.String(text.id);
      if (wantsLooks_) {
        // Nothing comes back for a name outside the table or one met before; the value is then
        // still unread and must be taken by one of the returns below.
        if (std::optional<JsonConsumed> read = look.Read(key, value)) return *read;
      }
      // Fills the same field as `underline`, but is not in the table and so needs a flag of its
      // own.
      if (wantsLooks_ && key == "has_underline" && FirstTime(macUnderlineSeen)) {
        return value.IfBool(text.look.underline);
      }
      return value.Skip();
    });
    // An element that is no object is told too, with empty views, because the classic export
    // writes one line per element. After an error the element may be half read, so it is held back
    // and the error returned.
    if (done.error() == simdjson::SUCCESS) visitor_.Text(text);
    return done;
  }

  // A track's segments are gathered as they come and told, or dropped, once the track's `type`,
  // which may stand before or after them, is known.
  JsonConsumed Track(JsonValue element, std::uint32_t track) {
    // The buffer is shared by all tracks, so what the last one left must go first.
    trackSegments_.clear();
    std::size_t leftOut = 0;
    std::string_view type;
    bool typeSeen = false, segmentsSeen = false;
    const JsonConsumed done = element.IfObject([&](std::string_view key, JsonValue value) {
      if (key == "type" && FirstTime(typeSeen)) return value.String(type);
      if (key != "segments" || !FirstTime(segmentsSeen)) return value.Skip();
      return value.IfArray([&](JsonValue segment) { return Segment(segment, track, leftOut); });
    });
    // A track without a `type` leaves the view empty and is dropped like a video track. Its left
    // out segments go unreported as well, since they count only for text tracks.
    if (done.error() != simdjson::SUCCESS || type != "text") return done;
    for (const TextSegment& segment : trackSegments_) visitor_.Segment(segment);
    if (leftOut > 0) visitor_.SegmentsLeftOut(leftOut);
    return done;
  }

  JsonConsumed Segment(JsonValue element, std::uint32_t track, std::size_t& leftOut) {
    TextSegment segment;
    segment.track = track;
    bool placed = false, idSeen = false, rangeSeen = false, clipSeen = false;
    const JsonConsumed done = element.IfObject([&](std::string_view key, JsonValue value) {
      if (key == "material_id" && FirstTime(idSeen)) return value.String(segment.materialId);
      if (key == "clip" && wantsLooks_ && FirstTime(clipSeen)) return Clip(value, segment);
      if (key != "target_timerange" || !FirstTime(rangeSeen)) return value.Skip();
      return TimeRange(value, segment, placed);
    });
    if (done.error() != simdjson::SUCCESS) return done;
    // An element that is no object also ends here, with no id and no place, and is counted as left
    // out.
    if (placed && !segment.materialId.empty()) {
      trackSegments_.push_back(segment);
    } else {
      ++leftOut;
    }
    return done;
  }

  // clip.transform.{x,y}.
  static JsonConsumed Clip(JsonValue value, TextSegment& segment) {
    bool transformSeen = false;
    return value.IfObject([&](std::string_view key, JsonValue member) {
      if (key != "transform" || !FirstTime(transformSeen)) return member.Skip();
      bool xSeen = false, ySeen = false;
      // The axes are read independently: a transform with only x sets x and leaves y empty.
      return member.IfObject([&](std::string_view axis, JsonValue coordinate) {
        if (axis == "x" && FirstTime(xSeen)) return Number(coordinate, segment.x);
        if (axis == "y" && FirstTime(ySeen)) return Number(coordinate, segment.y);
        return coordinate.Skip();
      });
    });
  }

  static JsonConsumed TimeRange(JsonValue value, TextSegment& segment, bool& placed) {
    bool startSeen = false, durationSeen = false;
    std::optional<std::uint64_t> start, duration;
    const JsonConsumed done = value.IfObject([&](std::string_view key, JsonValue member) {
      if (key == "start" && FirstTime(startSeen)) return Time(member, start);
      if (key == "duration" && FirstTime(durationSeen)) return Time(member, duration);
      return member.Skip();
    });
    // Each time is at most 2^53, so the sum is at most 2^54 and cannot wrap. Start 2100000 with
    // duration 1500000 ends at 3600000 and is placed; a start of kLatestTime leaves room only for
    // duration 0.
    placed = start && duration && *start + *duration <= kLatestTime;
    if (placed) {
      segment.start = *start;
      segment.duration = *duration;
    }
    return done;
  }

  static JsonConsumed Time(JsonValue value, std::optional<std::uint64_t>& time) {
    // A number that is not a usable time leaves `time` empty, which later makes TimeRange refuse
    // the whole range.
    return value.IfNumber([&](std::string_view token) { time = WholeMicroseconds(token); });
  }

  DraftVisitor& visitor_;
  std::vector<TextSegment>& trackSegments_;  // the current track's, reused from track to track
  std::string& name_;
  // Asked once, at construction, so the answer stays the same through a restart.
  const bool wantsLooks_;
  bool materialsSeen_ = false, textsSeen_ = false, tracksSeen_ = false, fpsSeen_ = false;
  bool canvasSeen_ = false, nameSeen_ = false;
  bool textsFound_ = false;
};

}  // namespace

// Lives as long as the DraftJson, so that the segment buffer's room is used again by the next
// Parse and the name can be read after the layout is gone.
struct DraftJson::Parser {
  StrictJsonReader reader;
  std::vector<TextSegment> trackSegments;
  std::string name;
};

DraftJson::DraftJson() : parser_(std::make_unique<Parser>()) {}
// Defined here because unique_ptr can delete a Parser only where the type is complete.
DraftJson::~DraftJson() = default;

// Texts and segments are told during the walk, before the end of the text is checked. The visitor
// may thus hold parts of a draft that proves invalid, and the caller must look at the returned
// shape before using them.
DraftShape DraftJson::Parse(char* text, std::size_t length, DraftVisitor& visitor) {
  parser_->name.clear();
  DraftLayout layout(visitor, parser_->trackSegments, parser_->name);
  const JsonText read = parser_->reader.Read(
      text, length,
      [&](std::string_view key, JsonValue value) { return layout.TopMember(key, value); },
      [&] { layout.Restart(); });
  // The name may have been read before a later error was met, so it is kept only when the whole
  // text is an object.
  if (read != JsonText::Object) parser_->name.clear();
  switch (read) {
    case JsonText::Invalid: return DraftShape::NotJson;
    case JsonText::NotObject: return DraftShape::NotObject;
    case JsonText::Object: break;
  }
  return layout.TextsFound() ? DraftShape::Texts : DraftShape::NoTexts;
}

const std::string& DraftJson::Name() const noexcept { return parser_->name; }

bool IsValidUtf8(std::string_view bytes) {
  return simdjson::validate_utf8(bytes.data(), bytes.size());
}

}  // namespace tekora
