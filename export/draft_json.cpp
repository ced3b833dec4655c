#include "export/draft_json.h"

#include <simdjson.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>

namespace tekora {
namespace {

namespace od = simdjson::ondemand;
using simdjson::error_code;
using simdjson::SUCCESS;

static_assert(kJsonPadding >= simdjson::SIMDJSON_PADDING);

// Deeper documents are refused rather than risking the stack; drafts nest a dozen levels.
constexpr int kMaxDepth = 1024;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool IsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view WithoutTrailingWhiteSpace(std::string_view token) {
  while (!token.empty() && IsWhiteSpace(token.back())) token.remove_suffix(1);
  return token;
}

// JSON's number grammar, checked on the token as written. Numbers are never converted: the
// export uses none of them, and a valid number of any size must not make a draft unreadable.
bool IsJsonNumber(std::string_view token) {
  std::size_t i = 0;
  auto digits = [&] {
    const std::size_t start = i;
    while (i < token.size() && IsDigit(token[i])) ++i;
    return i > start;
  };
  if (i < token.size() && token[i] == '-') ++i;
  if (i < token.size() && token[i] == '0') {
    ++i;
  } else if (!digits()) {
    return false;
  }
  if (i < token.size() && token[i] == '.') {
    ++i;
    if (!digits()) return false;
  }
  if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
    ++i;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
    if (!digits()) return false;
  }
  return i == token.size();
}

// Reads the four hex digits of a \u escape starting at `at`; false when they are not there.
bool ReadEscapedUnit(const char* at, std::size_t available, unsigned& unit) {
  if (available < 4) return false;
  unit = 0;
  for (int i = 0; i < 4; ++i) {
    if (!IsHexDigit(at[i])) return false;
    unit =
        unit * 16 + static_cast<unsigned>(IsDigit(at[i]) ? at[i] - '0' : (at[i] | 0x20) - 'a' + 10);
  }
  return true;
}

bool IsHighSurrogate(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(unsigned unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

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
  const auto [stop, error] = std::from_chars(token.data(), end, value);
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

// Walks the whole document once with simdjson's On-Demand API: every value is checked (so text
// that is not exactly one JSON value is refused), and the export's members are collected on the
// way: materials.texts[].{id,content} and tracks[].segments[].{material_id,target_timerange}.
// Nothing is copied but the strings that hold escapes.
class DraftWalker {
 public:
  DraftWalker(DraftVisitor& visitor, std::vector<TextSegment>& trackSegments, const char* textEnd)
      : visitor_(visitor), trackSegments_(trackSegments), textEnd_(textEnd) {}

  error_code Document(od::document& document, DraftShape& shape) {
    od::json_type type;
    SIMDJSON_TRY(document.type().get(type));
    if (type == od::json_type::object) {
      od::object top;
      SIMDJSON_TRY(document.get_object().get(top));
      SIMDJSON_TRY(Top(top, 1));
      shape = textsFound_ ? DraftShape::Texts : DraftShape::NoTexts;
      return AtEnd(document) ? SUCCESS : simdjson::TRAILING_CONTENT;
    }
    shape = DraftShape::NotObject;
    if (type == od::json_type::number) return TopLevelNumber(document);
    SIMDJSON_TRY(TopLevelNonObject(document, type));
    return AtEnd(document) ? SUCCESS : simdjson::TRAILING_CONTENT;
  }

 private:
  // Past the last token: anything left over after the top-level value is stray text.
  static bool AtEnd(od::document& document) {
    return document.current_location().error() == simdjson::OUT_OF_BOUNDS;
  }

  // A number alone: it is left unread (it could be of any size), so it must end the text itself.
  error_code TopLevelNumber(od::document& document) {
    std::string_view token;
    SIMDJSON_TRY(document.raw_json_token().get(token));
    const bool last = token.data() + token.size() == textEnd_;
    return last && IsJsonNumber(WithoutTrailingWhiteSpace(token)) ? SUCCESS
                                                                  : simdjson::NUMBER_ERROR;
  }

  error_code TopLevelNonObject(od::document& document, od::json_type type) {
    switch (type) {
      case od::json_type::object: break;
      case od::json_type::array: {
        od::array array;
        SIMDJSON_TRY(document.get_array().get(array));
        return Array(array, 1);
      }
      case od::json_type::string: {
        std::string_view text;
        return document.get_string().get(text);
      }
      case od::json_type::number: break;
      case od::json_type::boolean: {
        SIMDJSON_TRY(TopLevelAtom(document));
        bool value;
        return document.get_bool().get(value);
      }
      case od::json_type::null: {
        SIMDJSON_TRY(TopLevelAtom(document));
        bool isNull = false;
        SIMDJSON_TRY(document.is_null().get(isNull));
        return isNull ? SUCCESS : simdjson::N_ATOM_ERROR;
      }
    }
    return simdjson::INCORRECT_TYPE;
  }

  // true, false or null alone, before it is read. simdjson reads the word at the top level and
  // lets a control character after it pass ("false\x05"): the token must be the word and end
  // the text.
  error_code TopLevelAtom(od::document& document) {
    std::string_view token;
    SIMDJSON_TRY(document.raw_json_token().get(token));
    const bool last = token.data() + token.size() == textEnd_;
    token = WithoutTrailingWhiteSpace(token);
    const bool word = token == "true" || token == "false" || token == "null";
    return last && word ? SUCCESS : simdjson::T_ATOM_ERROR;
  }

  // `depth` is the number of containers around `value`; a container must not make it more
  // than kMaxDepth deep, which is checked before the reader goes into it.
  error_code Value(od::value& value, int depth) {
    od::json_type type;
    SIMDJSON_TRY(value.type().get(type));
    const bool container = type == od::json_type::object || type == od::json_type::array;
    if (container && depth + 1 > kMaxDepth) return simdjson::DEPTH_ERROR;
    switch (type) {
      case od::json_type::object: {
        od::object object;
        SIMDJSON_TRY(value.get_object().get(object));
        return Members(
            object, [&](std::string_view, od::value& member) { return Value(member, depth + 1); });
      }
      case od::json_type::array: {
        od::array array;
        SIMDJSON_TRY(value.get_array().get(array));
        return Array(array, depth + 1);
      }
      case od::json_type::string: {
        std::string_view text;
        return String(value, text);
      }
      case od::json_type::number: {
        std::string_view token;
        return Number(value, token);
      }
      case od::json_type::boolean: {
        bool flag;
        return value.get_bool().get(flag);
      }
      case od::json_type::null: {
        bool isNull = false;
        SIMDJSON_TRY(value.is_null().get(isNull));
        return isNull ? SUCCESS : simdjson::N_ATOM_ERROR;
      }
    }
    return simdjson::INCORRECT_TYPE;
  }

  // A string's text. Strings without a backslash are their own text and are taken in place;
  // only strings with escapes are decoded (and their escapes checked) into the parser's buffer.
  // Either way the string is consumed: a value left unread would be skipped later by simdjson's
  // skip, which does not check the structure around it.
  static error_code String(od::value& value, std::string_view& text) {
    const std::string_view token = WithoutTrailingWhiteSpace(value.raw_json_token());
    if (token.find('\\') == std::string_view::npos && token.size() >= 2) {
      text = token.substr(1, token.size() - 2);
      return value.get_raw_json_string().error();
    }
    return value.get_string().get(text);
  }

  // A number's token as written, checked against JSON's grammar but not converted.
  static error_code Number(od::value& value, std::string_view& token) {
    token = WithoutTrailingWhiteSpace(value.raw_json_token());
    return IsJsonNumber(token) ? SUCCESS : simdjson::NUMBER_ERROR;
  }

  // A string member the export reads (an id, a content, a track's type); any other value is
  // only checked and reads as empty.
  error_code StringMember(od::value& value, int depth, std::string_view& text) {
    od::json_type type;
    SIMDJSON_TRY(value.type().get(type));
    if (type == od::json_type::string) return String(value, text);
    return Value(value, depth);
  }

  // A key without escapes is taken in place. The search for its closing quote is bounded by the
  // text's end: strchr would be too, by the padding's zeros, but a checking strchr
  // (AddressSanitizer's) measures the whole rest of the text first, once for every key.
  error_code Key(od::field& field, std::string_view& key) const {
    const char* start = reinterpret_cast<const char*>(field.key().raw());
    const char* quote = static_cast<const char*>(
        std::memchr(start, '"', static_cast<std::size_t>(textEnd_ - start)));
    if (quote != nullptr &&
        std::memchr(start, '\\', static_cast<std::size_t>(quote - start)) == nullptr) {
      key = std::string_view(start, static_cast<std::size_t>(quote - start));
      return SUCCESS;
    }
    return field.unescaped_key().get(key);
  }

  // Calls `onMember(key, value)` for each member of `object`, which must consume the value.
  template <typename OnMember>
  error_code Members(od::object& object, OnMember&& onMember) const {
    for (auto member : object) {
      // Used in place: copying simdjson's small iterator structs stalls on store forwarding.
      SIMDJSON_TRY(member.error());
      od::field& field = member.value_unsafe();
      std::string_view key;
      SIMDJSON_TRY(Key(field, key));
      SIMDJSON_TRY(onMember(key, field.value()));
    }
    return SUCCESS;
  }

  // Calls `onElement(value)` for each element of `array`, which must consume the element.
  template <typename OnElement>
  static error_code Elements(od::array& array, OnElement&& onElement) {
    for (auto element : array) {
      SIMDJSON_TRY(element.error());
      SIMDJSON_TRY(onElement(element.value_unsafe()));
    }
    return SUCCESS;
  }

  error_code Array(od::array& array, int depth) {
    return Elements(array, [&](od::value& element) { return Value(element, depth); });
  }

  // When `value` is an object, walks it with `walk(object, depth + 1)`; otherwise only checks it.
  template <typename Walk>
  error_code IfObject(od::value& value, int depth, Walk&& walk) {
    od::json_type type;
    SIMDJSON_TRY(value.type().get(type));
    if (type != od::json_type::object) return Value(value, depth);
    od::object object;
    SIMDJSON_TRY(value.get_object().get(object));
    return walk(object, depth + 1);
  }

  template <typename OnElement>
  error_code IfArray(od::value& value, int depth, OnElement&& onElement, bool& found) {
    od::json_type type;
    SIMDJSON_TRY(value.type().get(type));
    if (type != od::json_type::array) return Value(value, depth);
    found = true;
    od::array array;
    SIMDJSON_TRY(value.get_array().get(array));
    return Elements(array, [&](od::value& element) { return onElement(element, depth + 1); });
  }

  error_code Top(od::object& top, int depth) {
    bool materialsSeen = false, tracksSeen = false, fpsSeen = false;
    return Members(top, [&](std::string_view key, od::value& value) {
      if (key == "fps" && FirstTime(fpsSeen)) return FrameRate(value, depth);
      if (key == "materials" && FirstTime(materialsSeen)) {
        return IfObject(value, depth, [&](od::object& materials, int inner) {
          return Materials(materials, inner);
        });
      }
      if (key == "tracks" && FirstTime(tracksSeen)) {
        bool isArray = false;
        std::uint32_t track = 0;
        return IfArray(
            value, depth,
            [&](od::value& element, int inner) { return Track(element, inner, track++); }, isArray);
      }
      return Value(value, depth);
    });
  }

  error_code Materials(od::object& materials, int depth) {
    bool textsSeen = false;
    return Members(materials, [&](std::string_view key, od::value& value) {
      if (key != "texts" || !FirstTime(textsSeen)) return Value(value, depth);
      return IfArray(
          value, depth,
          [&](od::value& element, int inner) { return TextMaterialOf(element, inner); },
          textsFound_);
    });
  }

  error_code TextMaterialOf(od::value& element, int depth) {
    TextMaterial text;
    SIMDJSON_TRY(IfObject(element, depth, [&](od::object& object, int inner) {
      bool idSeen = false, contentSeen = false;
      return Members(object, [&](std::string_view key, od::value& value) {
        if (key == "content" && FirstTime(contentSeen))
          return StringMember(value, inner, text.content);
        if (key == "id" && FirstTime(idSeen)) return StringMember(value, inner, text.id);
        return Value(value, inner);
      });
    }));
    visitor_.Text(text);
    return SUCCESS;
  }

  // A track's segments are gathered as they come and told, or dropped, once the track's `type`,
  // which may stand before or after them, is known.
  error_code Track(od::value& element, int depth, std::uint32_t track) {
    trackSegments_.clear();
    std::size_t leftOut = 0;
    std::string_view type;
    SIMDJSON_TRY(IfObject(element, depth, [&](od::object& object, int inner) {
      bool typeSeen = false, segmentsSeen = false;
      return Members(object, [&](std::string_view key, od::value& value) {
        if (key == "type" && FirstTime(typeSeen)) return StringMember(value, inner, type);
        if (key != "segments" || !FirstTime(segmentsSeen)) return Value(value, inner);
        bool isArray = false;
        return IfArray(
            value, inner,
            [&](od::value& segment, int segmentDepth) {
              return Segment(segment, segmentDepth, track, leftOut);
            },
            isArray);
      });
    }));
    if (type != "text") return SUCCESS;
    for (const TextSegment& segment : trackSegments_) visitor_.Segment(segment);
    if (leftOut > 0) visitor_.SegmentsLeftOut(leftOut);
    return SUCCESS;
  }

  error_code Segment(od::value& element, int depth, std::uint32_t track, std::size_t& leftOut) {
    TextSegment segment;
    segment.track = track;
    bool placed = false;
    SIMDJSON_TRY(IfObject(element, depth, [&](od::object& object, int inner) {
      bool idSeen = false, rangeSeen = false;
      return Members(object, [&](std::string_view key, od::value& value) {
        if (key == "material_id" && FirstTime(idSeen)) {
          return StringMember(value, inner, segment.materialId);
        }
        if (key != "target_timerange" || !FirstTime(rangeSeen)) return Value(value, inner);
        return IfObject(value, inner, [&](od::object& range, int rangeDepth) {
          return TimeRange(range, rangeDepth, segment, placed);
        });
      });
    }));
    if (placed && !segment.materialId.empty()) {
      trackSegments_.push_back(segment);
    } else {
      ++leftOut;
    }
    return SUCCESS;
  }

  error_code TimeRange(od::object& range, int depth, TextSegment& segment, bool& usable) {
    bool startSeen = false, durationSeen = false;
    std::optional<std::uint64_t> start, duration;
    SIMDJSON_TRY(Members(range, [&](std::string_view key, od::value& value) {
      if (key == "start" && FirstTime(startSeen)) return Time(value, depth, start);
      if (key == "duration" && FirstTime(durationSeen)) return Time(value, depth, duration);
      return Value(value, depth);
    }));
    usable = start && duration && *start + *duration <= kLatestTime;
    if (usable) {
      segment.start = *start;
      segment.duration = *duration;
    }
    return SUCCESS;
  }

  error_code FrameRate(od::value& value, int depth) {
    od::json_type type;
    SIMDJSON_TRY(value.type().get(type));
    if (type != od::json_type::number) {
      visitor_.FrameRate({});
      return Value(value, depth);
    }
    std::string_view token;
    SIMDJSON_TRY(Number(value, token));
    visitor_.FrameRate(token);
    return SUCCESS;
  }

  error_code Time(od::value& value, int depth, std::optional<std::uint64_t>& time) {
    od::json_type type;
    SIMDJSON_TRY(value.type().get(type));
    if (type != od::json_type::number) return Value(value, depth);
    std::string_view token;
    SIMDJSON_TRY(Number(value, token));
    time = WholeMicroseconds(token);
    return SUCCESS;
  }

  DraftVisitor& visitor_;
  std::vector<TextSegment>& trackSegments_;  // the current track's, reused from track to track
  const char* textEnd_;
  bool textsFound_ = false;
};

}  // namespace

// JSON's grammar allows \uD800 without its partner, and drafts edited by hand or by other tools
// can carry one. simdjson refuses such strings, so the rewriting keeps the same length and the
// draft keeps all its other captions.
bool RepairUnpairedSurrogates(char* text, std::size_t length) {
  bool repaired = false;
  std::size_t i = 0;
  while (i < length) {
    const void* backslash = std::memchr(text + i, '\\', length - i);
    if (backslash == nullptr) break;
    i = static_cast<std::size_t>(static_cast<const char*>(backslash) - text);
    unsigned unit = 0;
    if (i + 1 >= length || text[i + 1] != 'u' ||
        !ReadEscapedUnit(text + i + 2, length - i - 2, unit)) {
      i += 2;  // \\, \" and the other two-character escapes
      continue;
    }
    if (!IsHighSurrogate(unit) && !IsLowSurrogate(unit)) {
      i += 6;
      continue;
    }
    unsigned next = 0;
    const bool paired = IsHighSurrogate(unit) && i + 7 < length && text[i + 6] == '\\' &&
                        text[i + 7] == 'u' && ReadEscapedUnit(text + i + 8, length - i - 8, next) &&
                        IsLowSurrogate(next);
    if (paired) {
      i += 12;
      continue;
    }
    std::memcpy(text + i + 2, "FFFD", 4);
    repaired = true;
    i += 6;
  }
  return repaired;
}

struct DraftJson::Parser {
  od::parser reader;
  std::vector<TextSegment> trackSegments;
};

DraftJson::DraftJson() : parser_(std::make_unique<Parser>()) {}
DraftJson::~DraftJson() = default;

DraftShape DraftJson::Parse(char* text, std::size_t length, DraftVisitor& visitor) {
  auto walk = [&](DraftShape& shape) {
    od::document document;
    SIMDJSON_TRY(parser_->reader.iterate(text, length, length + kJsonPadding).get(document));
    return DraftWalker(visitor, parser_->trackSegments, text + length).Document(document, shape);
  };
  DraftShape shape = DraftShape::NotJson;
  error_code error = walk(shape);
  if (error == simdjson::STRING_ERROR && RepairUnpairedSurrogates(text, length)) {
    visitor.Restart();
    error = walk(shape);
  }
  // Memory is the machine's limit, not the draft's fault.
  if (error == simdjson::MEMALLOC) throw std::bad_alloc();
  if (error != SUCCESS) return DraftShape::NotJson;
  // Only an object may be followed by white space; after any other value it is stray text.
  if (shape == DraftShape::NotObject && length > 0 && IsWhiteSpace(text[length - 1])) {
    return DraftShape::NotJson;
  }
  return shape;
}

bool IsValidUtf8(std::string_view bytes) {
  return simdjson::validate_utf8(bytes.data(), bytes.size());
}

}  // namespace tekora
