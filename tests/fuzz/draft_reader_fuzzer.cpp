// The draft reader (DraftJson) against simdjson's DOM parser, a second, strict and independent
// parse of the same text. The two must agree on whether the text is one JSON value and of what
// shape, and on everything the reader tells, in order: each element of materials.texts (its id
// and content), each placed segment of a text track and how many each text track leaves out.
// What the reader should tell is worked out here from the DOM by the reader's rules (README,
// "How drafts are read"); where the reader departs from a strict parser on purpose, the text or
// the expectation is adjusted in one place below, each with the reason.
#include <simdjson.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "export/draft/draft_json.h"

namespace {

using tekora::DraftShape;
using tekora::kLatestTime;
namespace dom = simdjson::dom;

// The reader refuses containers nested deeper than this (kMaxJsonDepth in json_walker.h).
constexpr int kReaderDepth = 1024;

// One thing the reader tells; the harness's expectation is a list of the same.
struct Event {
  enum class Kind { Text, Segment, LeftOut } kind;
  std::string first;   // Text: the id; Segment: the material id
  std::string second;  // Text: the content
  std::uint64_t start = 0, duration = 0, count = 0;
  std::uint32_t track = 0;
  bool operator==(const Event&) const = default;
};

struct Told {
  DraftShape shape = DraftShape::NotJson;
  std::vector<Event> events;
};

class Recorder : public tekora::DraftVisitor {
 public:
  explicit Recorder(std::vector<Event>& events) : events_(events) {}
  void Restart() override { events_.clear(); }
  void Text(const tekora::TextMaterial& text) override {
    events_.push_back({Event::Kind::Text, std::string(text.id), std::string(text.content)});
  }
  void Segment(const tekora::TextSegment& s) override {
    events_.push_back(
        {Event::Kind::Segment, std::string(s.materialId), {}, s.start, s.duration, 0, s.track});
  }
  void SegmentsLeftOut(std::size_t count) override {
    events_.push_back({Event::Kind::LeftOut, {}, {}, 0, 0, count});
  }

 private:
  std::vector<Event>& events_;
};

// ---------------------------------------------------------------------------------------------
// The text as the DOM gets it.

bool IsJsonWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit of the \u escape whose backslash is at `at`, or -1.
long EscapedUnit(const std::string& text, std::size_t at) {
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
  long unit = 0;
  for (std::size_t i = at + 2; i < at + 6; ++i) {
    const int digit = HexValue(text[i]);
    if (digit < 0) return -1;
    unit = unit * 16 + digit;
  }
  return unit;
}

// Deliberate: JSON's grammar allows an unpaired surrogate escape, which the DOM refuses and the
// reader reads as U+FFFD. Written here as \uFFFD, string by string, for the DOM to read the same.
void ReplaceUnpairedSurrogates(std::string& text) {
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') inString = !inString;
    if (!inString || text[i] != '\\') continue;
    const long unit = EscapedUnit(text, i);
    if (unit < 0) {
      ++i;  // a two-character escape, such as \" or \\ //
      continue;
    }
    const bool high = unit >= 0xD800 && unit <= 0xDBFF, low = unit >= 0xDC00 && unit <= 0xDFFF;
    const long next = EscapedUnit(text, i + 6);
    if (high && next >= 0xDC00 && next <= 0xDFFF) {
      i += 11;
    } else {
      if (high || low) text.replace(i + 2, 4, "FFFD");
      i += 5;
    }
  }
}

struct Token {
  std::size_t at, length;
};

// The runs of number characters outside strings, in order; in valid JSON, its numbers.
std::vector<Token> NumberTokens(const std::string& text) {
  std::vector<Token> tokens;
  const auto isNumberChar = [](char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
  };
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') ++i;
      if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      std::size_t end = i;
      while (end < text.size() && isNumberChar(text[end])) ++end;
      tokens.push_back({i, end - i});
      i = end - 1;
    }
  }
  return tokens;
}

bool IsJsonNumber(const std::string& token) {
  static const std::regex number(R"(-?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?)");
  return std::regex_match(token, number);
}

bool HasNonZeroDigitBeforeExponent(const std::string& token) {
  for (const char c : token) {
    if (c == 'e' || c == 'E') break;
    if (c >= '1' && c <= '9') return true;
  }
  return false;
}

// What a valid number the DOM cannot carry faithfully is given to the DOM as, or nothing.
std::optional<std::string> DomStandIn(dom::parser& alone, const std::string& token) {
  // Only long numbers and those with an exponent can be out of the DOM's reach.
  const bool exponent = token.find_first_of("eE") != std::string::npos;
  if ((token.size() <= 18 && !exponent) || !IsJsonNumber(token)) return std::nullopt;
  // Deliberate: the reader accepts a valid number of any size and never converts one it does not
  // use, while the DOM refuses integers beyond 64 bits and numbers beyond a double's range.
  // Such a number placed as a time is out of range for the reader: -1 is as unusable.
  if (alone.parse(token).error() != simdjson::SUCCESS) return "-1";
  // Deliberate: a number too small for a double but not zero (1e-400) is no whole number of
  // microseconds for the reader, while the DOM rounds it to 0; 0.5 is as unusable.
  if (HasNonZeroDigitBeforeExponent(token) && std::strtod(token.c_str(), nullptr) == 0) {
    return "0.5";
  }
  return std::nullopt;
}

// The text with each number the DOM cannot carry replaced by its stand-in.
std::string WithStandIns(const std::string& text, dom::parser& alone) {
  std::string out;
  std::size_t copied = 0;
  for (const Token& token : NumberTokens(text)) {
    const auto standIn = DomStandIn(alone, text.substr(token.at, token.length));
    if (!standIn) continue;
    out.append(text, copied, token.at - copied).append(*standIn);
    copied = token.at + token.length;
  }
  return out.append(text, copied);
}

// ---------------------------------------------------------------------------------------------
// What the reader should tell, from the DOM.

// An element already known to be an object or an array, as one (copied out of simdjson's result,
// which must not be referred to once gone).
dom::object AsObject(dom::element element) {
  dom::object object;
  if (element.get_object().get(object) != simdjson::SUCCESS) std::abort();
  return object;
}

dom::array AsArray(dom::element element) {
  dom::array array;
  if (element.get_array().get(array) != simdjson::SUCCESS) std::abort();
  return array;
}

// Whether containers nest deeper than the reader allows below `element`, `around` deep.
bool TooDeep(dom::element element, int around) {
  const bool container = element.is_object() || element.is_array();
  if (!container) return false;
  if (around + 1 > kReaderDepth) return true;
  if (element.is_array()) {
    for (dom::element item : AsArray(element)) {
      if (TooDeep(item, around + 1)) return true;
    }
    return false;
  }
  for (dom::key_value_pair member : AsObject(element)) {
    if (TooDeep(member.value, around + 1)) return true;
  }
  return false;
}

// Deliberate: when a name repeats in an object, the first member of that name counts.
// Calls `onMember(key, value)` for the first member of each name in `names`.
template <typename OnMember>
void FirstMembers(dom::object object, std::initializer_list<std::string_view> names,
                  OnMember&& onMember) {
  std::vector<std::string_view> seen;
  for (dom::key_value_pair member : object) {
    bool wanted = false;
    for (std::string_view name : names) wanted = wanted || member.key == name;
    if (!wanted || std::find(seen.begin(), seen.end(), member.key) != seen.end()) continue;
    seen.push_back(member.key);
    onMember(member.key, member.value);
  }
}

std::string StringOrEmpty(dom::element element) {
  return element.is_string() ? std::string(element.get_string().value_unsafe()) : std::string();
}

// Deliberate: a time is a whole number of microseconds from 0 to 2^53 (kLatestTime), however it
// is written (2100000, 2.1e6, 2100000.0), as a double reads it; anything else is no time.
std::optional<std::uint64_t> Microseconds(dom::element element) {
  switch (element.type()) {
    case dom::element_type::INT64: {
      const std::int64_t value = element.get_int64().value_unsafe();
      if (value < 0 || static_cast<std::uint64_t>(value) > kLatestTime) return std::nullopt;
      return static_cast<std::uint64_t>(value);
    }
    case dom::element_type::DOUBLE: {
      const double value = element.get_double().value_unsafe();
      if (!(value >= 0) || value > static_cast<double>(kLatestTime)) return std::nullopt;
      if (value != std::floor(value)) return std::nullopt;
      return static_cast<std::uint64_t>(value);
    }
    default: return std::nullopt;  // UINT64 is beyond 2^63; other types are no number
  }
}

class Expectation {
 public:
  explicit Expectation(std::vector<Event>& events) : events_(events) {}

  DraftShape Top(dom::object top) {
    bool texts = false;
    FirstMembers(top, {"materials", "tracks"}, [&](std::string_view key, dom::element value) {
      if (key == "materials" && value.is_object()) texts = Materials(AsObject(value));
      if (key == "tracks" && value.is_array()) Tracks(AsArray(value));
    });
    return texts ? DraftShape::Texts : DraftShape::NoTexts;
  }

 private:
  bool Materials(dom::object materials) {
    bool texts = false;
    FirstMembers(materials, {"texts"}, [&](std::string_view, dom::element value) {
      if (!value.is_array()) return;
      texts = true;
      for (dom::element element : AsArray(value)) TextMaterial(element);
    });
    return texts;
  }

  void TextMaterial(dom::element element) {
    Event text{Event::Kind::Text, {}, {}};
    if (element.is_object()) {
      FirstMembers(AsObject(element), {"id", "content"},
                   [&](std::string_view key, dom::element value) {
                     (key == "id" ? text.first : text.second) = StringOrEmpty(value);
                   });
    }
    events_.push_back(text);
  }

  void Tracks(dom::array tracks) {
    std::uint32_t index = 0;
    for (dom::element track : tracks) {
      if (track.is_object()) Track(AsObject(track), index);
      ++index;
    }
  }

  void Track(dom::object track, std::uint32_t index) {
    std::string type;
    std::vector<Event> placed;
    std::uint64_t leftOut = 0;
    FirstMembers(track, {"type", "segments"}, [&](std::string_view key, dom::element value) {
      if (key == "type") type = StringOrEmpty(value);
      if (key != "segments" || !value.is_array()) return;
      for (dom::element segment : AsArray(value)) {
        const auto event = Segment(segment, index);
        if (event) {
          placed.push_back(*event);
        } else {
          ++leftOut;
        }
      }
    });
    if (type != "text") return;
    events_.insert(events_.end(), placed.begin(), placed.end());
    if (leftOut > 0) events_.push_back({Event::Kind::LeftOut, {}, {}, 0, 0, leftOut});
  }

  static std::optional<Event> Segment(dom::element element, std::uint32_t track) {
    if (!element.is_object()) return std::nullopt;
    Event segment{Event::Kind::Segment, {}, {}};
    segment.track = track;
    std::optional<std::uint64_t> start, duration;
    FirstMembers(AsObject(element), {"material_id", "target_timerange"},
                 [&](std::string_view key, dom::element value) {
                   if (key == "material_id") segment.first = StringOrEmpty(value);
                   if (key == "target_timerange" && value.is_object()) {
                     TimeRange(AsObject(value), start, duration);
                   }
                 });
    if (segment.first.empty() || !start || !duration) return std::nullopt;
    if (*start + *duration > kLatestTime) return std::nullopt;
    segment.start = *start;
    segment.duration = *duration;
    return segment;
  }

  static void TimeRange(dom::object range, std::optional<std::uint64_t>& start,
                        std::optional<std::uint64_t>& duration) {
    FirstMembers(range, {"start", "duration"}, [&](std::string_view key, dom::element value) {
      (key == "start" ? start : duration) = Microseconds(value);
    });
  }

  std::vector<Event>& events_;
};

Told Expected(const std::string& input) {
  static dom::parser parser = [] {
    dom::parser deep;
    // Much deeper than the reader goes, which keeps its own count (TooDeep).
    if (deep.allocate(std::size_t{1} << 16, std::size_t{1} << 16) != simdjson::SUCCESS)
      std::abort();
    return deep;
  }();
  static dom::parser alone;
  Told expected;
  std::string text = input;
  ReplaceUnpairedSurrogates(text);
  text = WithStandIns(text, alone);
  dom::element root;
  if (parser.parse(text).get(root) != simdjson::SUCCESS) return expected;
  // Deliberate: nesting is limited to 1024 levels exactly, which the DOM here is not.
  if (TooDeep(root, 0)) return expected;
  if (!root.is_object()) {
    // Deliberate: white space may follow a top-level object, but nothing may follow any other
    // top-level value, not even white space.
    if (!input.empty() && IsJsonWhiteSpace(input.back())) return expected;
    expected.shape = DraftShape::NotObject;
    return expected;
  }
  expected.shape = Expectation(expected.events).Top(AsObject(root));
  return expected;
}

Told ReaderTells(const std::string& input) {
  static tekora::DraftJson reader;
  // Exactly the text and the padding the reader may read, so that any read beyond is reported.
  const auto text = std::make_unique<char[]>(input.size() + tekora::kJsonPadding);
  std::memcpy(text.get(), input.data(), input.size());
  Told told;
  Recorder recorder(told.events);
  told.shape = reader.Parse(text.get(), input.size(), recorder);
  return told;
}

// ---------------------------------------------------------------------------------------------

const char* ShapeName(DraftShape shape) {
  switch (shape) {
    case DraftShape::NotJson: return "NotJson";
    case DraftShape::NotObject: return "NotObject";
    case DraftShape::NoTexts: return "NoTexts";
    case DraftShape::Texts: return "Texts";
  }
  return "?";
}

void Print(const char* who, const Event& event) {
  switch (event.kind) {
    case Event::Kind::Text:
      std::fprintf(stderr, "  %s: text id \"%s\" content \"%s\"\n", who, event.first.c_str(),
                   event.second.c_str());
      break;
    case Event::Kind::Segment:
      std::fprintf(stderr, "  %s: segment of \"%s\" at %llu for %llu on track %u\n", who,
                   event.first.c_str(), static_cast<unsigned long long>(event.start),
                   static_cast<unsigned long long>(event.duration), event.track);
      break;
    case Event::Kind::LeftOut:
      std::fprintf(stderr, "  %s: %llu left out\n", who,
                   static_cast<unsigned long long>(event.count));
      break;
  }
}

[[noreturn]] void Disagree(const Told& expected, const Told& told) {
  std::fprintf(stderr, "draft reader disagrees with the DOM: expected %s, reader says %s\n",
               ShapeName(expected.shape), ShapeName(told.shape));
  std::size_t same = 0;
  while (same < expected.events.size() && same < told.events.size() &&
         expected.events[same] == told.events[same]) {
    ++same;
  }
  std::fprintf(stderr, " %zu events agree; expected %zu, told %zu; first difference:\n", same,
               expected.events.size(), told.events.size());
  if (same < expected.events.size()) Print("expected", expected.events[same]);
  if (same < told.events.size()) Print("told", told.events[same]);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // DraftDocument takes a UTF-8 byte-order mark off before the reader sees the text.
  std::string input(reinterpret_cast<const char*>(data), size);
  if (input.starts_with("\xEF\xBB\xBF")) input.erase(0, 3);
  const Told expected = Expected(input);
  const Told told = ReaderTells(input);
  const bool object = told.shape == DraftShape::Texts || told.shape == DraftShape::NoTexts;
  if (told.shape != expected.shape || (object && told.events != expected.events)) {
    Disagree(expected, told);
  }
  return 0;
}
