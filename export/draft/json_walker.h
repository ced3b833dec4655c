// A strict walk over one JSON text with simdjson's On-Demand API. Every value is read and checked
// as JSON's grammar has it, wanted or not, so a text that is not exactly one JSON value is refused
// however little of it the caller uses: simdjson's own skip over a value left unread does not
// check the structure around it. The caller takes what it wants through callbacks, each given a
// JsonValue and bound to return the JsonConsumed that only reading that value whole gives back.
//
// The steps taken for each value are templates or inline, so that the caller's callbacks are
// compiled into the walk: a draft holds millions of values, and an indirect call for each shows.
#pragma once

#include <simdjson.h>

#include <cstddef>
#include <cstring>
#include <optional>
#include <string_view>

namespace tekora {

// Deeper texts are refused rather than risking the stack; drafts nest a dozen levels.
inline constexpr int kMaxJsonDepth = 1024;

// Bytes that must be readable (and writable) after the text given to StrictJsonReader::Read.
inline constexpr std::size_t kJsonWalkPadding = simdjson::SIMDJSON_PADDING;

// That a value was read whole (or that reading it failed, with the error): only JsonValue's
// readers make one, so a callback cannot return without reading the value it was given.
class [[nodiscard]] JsonConsumed {
 public:
  simdjson::error_code error() const { return error_; }

 private:
  friend class JsonValue;
  explicit JsonConsumed(simdjson::error_code error) : error_(error) {}
  simdjson::error_code error_;
};

// Rewrites each unpaired surrogate escape (\uD800 without its partner) in the JSON text in place
// as \uFFFD, which simdjson takes; returns whether there was any.
bool RepairUnpairedSurrogates(char* text, std::size_t length);

namespace json_walk {

namespace od = simdjson::ondemand;
using simdjson::error_code;
using simdjson::SUCCESS;

// The parts of the walk that need no callback (json_walker.cpp).
error_code SkipValue(od::value& value, int depth, const char* textEnd);
error_code ReadTopLevelNonObject(od::document& document, od::json_type type, const char* textEnd);
bool AtEnd(od::document& document);
bool IsJsonNumber(std::string_view token);

inline bool IsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

inline std::string_view WithoutTrailingWhiteSpace(std::string_view token) {
  while (!token.empty() && IsWhiteSpace(token.back())) token.remove_suffix(1);
  return token;
}

// Strings without a backslash are their own text and are taken in place; only strings with
// escapes are decoded (and their escapes checked). Either way the string is consumed.
inline error_code ReadString(od::value& value, std::string_view& text) {
  const std::string_view token = WithoutTrailingWhiteSpace(value.raw_json_token());
  if (token.find('\\') == std::string_view::npos && token.size() >= 2) {
    text = token.substr(1, token.size() - 2);
    return value.get_raw_json_string().error();
  }
  return value.get_string().get(text);
}

inline error_code ReadNumberToken(od::value& value, std::string_view& token) {
  token = WithoutTrailingWhiteSpace(value.raw_json_token());
  return IsJsonNumber(token) ? SUCCESS : simdjson::NUMBER_ERROR;
}

// A key without escapes is taken in place. The search for its closing quote is bounded by the
// text's end: strchr would be too, by the padding's zeros, but a checking strchr
// (AddressSanitizer's) measures the whole rest of the text first, once for every key.
inline error_code Key(od::field& field, const char* textEnd, std::string_view& key) {
  const char* start = reinterpret_cast<const char*>(field.key().raw());
  const char* quote =
      static_cast<const char*>(std::memchr(start, '"', static_cast<std::size_t>(textEnd - start)));
  if (quote != nullptr &&
      std::memchr(start, '\\', static_cast<std::size_t>(quote - start)) == nullptr) {
    key = std::string_view(start, static_cast<std::size_t>(quote - start));
    return SUCCESS;
  }
  return field.unescaped_key().get(key);
}

// Calls `onMember(key, value)` for each member of `object`, which must consume the value.
template <typename OnMember>
error_code Members(od::object& object, const char* textEnd, OnMember&& onMember) {
  for (auto member : object) {
    // Used in place: copying simdjson's small iterator structs stalls on store forwarding.
    SIMDJSON_TRY(member.error());
    od::field& field = member.value_unsafe();
    std::string_view key;
    SIMDJSON_TRY(Key(field, textEnd, key));
    SIMDJSON_TRY(onMember(key, field.value()));
  }
  return SUCCESS;
}

// Calls `onElement(value)` for each element of `array`, which must consume the element.
template <typename OnElement>
error_code Elements(od::array& array, OnElement&& onElement) {
  for (auto element : array) {
    SIMDJSON_TRY(element.error());
    SIMDJSON_TRY(onElement(element.value_unsafe()));
  }
  return SUCCESS;
}

}  // namespace json_walk

// One value of the text, not yet read, and how many containers stand around it. Each reader
// consumes the value whatever its type; one that wants another type only checks it.
class JsonValue {
 public:
  // The value checked and nothing kept.
  JsonConsumed Skip() { return JsonConsumed(json_walk::SkipValue(value_, depth_, textEnd_)); }

  // A string's text into `text`: in place when it holds no escape, else decoded into the parser's
  // buffer; either way valid until the next read. Any other value leaves `text` as it was.
  JsonConsumed String(std::string_view& text) {
    simdjson::ondemand::json_type type;
    if (const auto error = value_.type().get(type)) return JsonConsumed(error);
    if (type != simdjson::ondemand::json_type::string) return Skip();
    return JsonConsumed(json_walk::ReadString(value_, text));
  }

  // A string's text into `text`, as String does; any other value leaves `text` empty.
  JsonConsumed IfString(std::optional<std::string_view>& text) {
    simdjson::ondemand::json_type type;
    if (const auto error = value_.type().get(type)) return JsonConsumed(error);
    if (type != simdjson::ondemand::json_type::string) return Skip();
    std::string_view read;
    const auto error = json_walk::ReadString(value_, read);
    if (error == simdjson::SUCCESS) text = read;
    return JsonConsumed(error);
  }

  // The value's type, looked at without reading the value.
  simdjson::simdjson_result<simdjson::ondemand::json_type> Type() { return value_.type(); }

  // A number's token as written, checked against JSON's grammar but not converted (a valid
  // number of any size must not make a text unreadable), to `onToken(token)`.
  template <typename OnToken>
  JsonConsumed IfNumber(OnToken&& onToken) {
    simdjson::ondemand::json_type type;
    if (const auto error = value_.type().get(type)) return JsonConsumed(error);
    if (type != simdjson::ondemand::json_type::number) return Skip();
    std::string_view token;
    if (const auto error = json_walk::ReadNumberToken(value_, token)) return JsonConsumed(error);
    onToken(token);
    return JsonConsumed(simdjson::SUCCESS);
  }

  // A boolean into `flag`; any other value leaves `flag` as it was.
  JsonConsumed IfBool(std::optional<bool>& flag) {
    simdjson::ondemand::json_type type;
    if (const auto error = value_.type().get(type)) return JsonConsumed(error);
    if (type != simdjson::ondemand::json_type::boolean) return Skip();
    bool value = false;
    if (const auto error = value_.get_bool().get(value)) return JsonConsumed(error);
    flag = value;
    return JsonConsumed(simdjson::SUCCESS);
  }

  // Each member of an object, in order, to `onMember(key, JsonValue) -> JsonConsumed`.
  template <typename OnMember>
  JsonConsumed IfObject(OnMember&& onMember) {
    simdjson::ondemand::json_type type;
    if (const auto error = value_.type().get(type)) return JsonConsumed(error);
    if (type != simdjson::ondemand::json_type::object) return Skip();
    if (depth_ + 1 > kMaxJsonDepth) return JsonConsumed(simdjson::DEPTH_ERROR);
    simdjson::ondemand::object object;
    if (const auto error = value_.get_object().get(object)) return JsonConsumed(error);
    return JsonConsumed(
        json_walk::Members(object, textEnd_, MembersAt(depth_, textEnd_, onMember)));
  }

  // Each element of an array, in order, to `onElement(JsonValue) -> JsonConsumed`; `isArray`
  // tells whether the value was an array at all, even an empty one.
  template <typename OnElement>
  JsonConsumed IfArray(OnElement&& onElement, bool& isArray) {
    simdjson::ondemand::json_type type;
    if (const auto error = value_.type().get(type)) return JsonConsumed(error);
    isArray = type == simdjson::ondemand::json_type::array;
    if (!isArray) return Skip();
    if (depth_ + 1 > kMaxJsonDepth) return JsonConsumed(simdjson::DEPTH_ERROR);
    simdjson::ondemand::array array;
    if (const auto error = value_.get_array().get(array)) return JsonConsumed(error);
    return JsonConsumed(json_walk::Elements(array, [&](simdjson::ondemand::value& element) {
      return onElement(JsonValue(element, depth_ + 1, textEnd_)).error();
    }));
  }

  template <typename OnElement>
  JsonConsumed IfArray(OnElement&& onElement) {
    bool isArray = false;
    return IfArray(onElement, isArray);
  }

  // An object's members to `onMember`, or an array's elements to `onElement`, for a value the
  // draft writes in either shape; any other value is only checked.
  template <typename OnMember, typename OnElement>
  JsonConsumed IfObjectOrArray(OnMember&& onMember, OnElement&& onElement) {
    simdjson::ondemand::json_type type;
    if (const auto error = value_.type().get(type)) return JsonConsumed(error);
    if (type == simdjson::ondemand::json_type::object) return IfObject(onMember);
    return IfArray(onElement);
  }

 private:
  friend class StrictJsonReader;

  JsonValue(simdjson::ondemand::value& value, int depth, const char* textEnd)
      : value_(value), depth_(depth), textEnd_(textEnd) {}

  // The members of an object around which `depth` containers stand, as JsonValues.
  template <typename OnMember>
  static auto MembersAt(int depth, const char* textEnd, OnMember& onMember) {
    return [&onMember, depth, textEnd](std::string_view key, simdjson::ondemand::value& value) {
      return onMember(key, JsonValue(value, depth + 1, textEnd)).error();
    };
  }

  simdjson::ondemand::value& value_;
  int depth_;  // containers around the value; a container is refused beyond kMaxJsonDepth
  const char* textEnd_;
};

// What a whole text turned out to be.
enum class JsonText {
  Invalid,   // not exactly one JSON value
  Object,    // one object, whose members were told
  NotObject  // one JSON value of another type
};

// Reads whole JSON texts one at a time, reusing its memory from one text to the next.
class StrictJsonReader {
 public:
  // Reads `length` bytes of UTF-8 at `text`, after which kJsonWalkPadding more bytes must exist,
  // as exactly one JSON value; when it is an object, each of its members goes to
  // `onMember(key, JsonValue) -> JsonConsumed`. JSON allows an unpaired surrogate escape, which
  // simdjson refuses: each is rewritten in place as \uFFFD (the same length), and the members
  // are told again from the first after `restart()`. Throws std::bad_alloc when simdjson cannot
  // get memory, which is the machine's limit and not the text's fault.
  template <typename OnMember, typename Restart>
  JsonText Read(char* text, std::size_t length, OnMember&& onMember, Restart&& restart) {
    bool isObject = false;
    auto walk = [&] { return Walk(text, length, onMember, isObject); };
    simdjson::error_code error = walk();
    if (error == simdjson::STRING_ERROR && RepairUnpairedSurrogates(text, length)) {
      restart();
      error = walk();
    }
    return Outcome(error, isObject, text, length);
  }

 private:
  template <typename OnMember>
  simdjson::error_code Walk(char* text, std::size_t length, OnMember& onMember, bool& isObject) {
    namespace od = simdjson::ondemand;
    od::document document;
    SIMDJSON_TRY(parser_.iterate(text, length, length + kJsonWalkPadding).get(document));
    const char* textEnd = text + length;
    od::json_type type;
    SIMDJSON_TRY(document.type().get(type));
    isObject = type == od::json_type::object;
    if (!isObject) return json_walk::ReadTopLevelNonObject(document, type, textEnd);
    od::object top;
    SIMDJSON_TRY(document.get_object().get(top));
    SIMDJSON_TRY(json_walk::Members(top, textEnd, JsonValue::MembersAt(0, textEnd, onMember)));
    return json_walk::AtEnd(document) ? simdjson::SUCCESS : simdjson::TRAILING_CONTENT;
  }

  static JsonText Outcome(simdjson::error_code error, bool isObject, const char* text,
                          std::size_t length);

  simdjson::ondemand::parser parser_;
};

}  // namespace tekora
