#include "export/draft_json.h"

#include <simdjson.h>

#include <cstring>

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
    unit = unit * 16 + static_cast<unsigned>(IsDigit(at[i]) ? at[i] - '0' : (at[i] | 0x20) - 'a' + 10);
  }
  return true;
}

bool IsHighSurrogate(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(unsigned unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// JSON's grammar allows \uD800 without its partner, and drafts edited by hand or by other tools
// can carry one. simdjson refuses such strings, so each unpaired surrogate escape is rewritten in
// place as \uFFFD (the same length), and the draft keeps all its other captions.
// Returns whether anything was rewritten.
bool RepairUnpairedSurrogates(char* text, std::size_t length) {
  bool repaired = false;
  std::size_t i = 0;
  while (i < length) {
    const void* backslash = std::memchr(text + i, '\\', length - i);
    if (backslash == nullptr) break;
    i = static_cast<std::size_t>(static_cast<const char*>(backslash) - text);
    unsigned unit = 0;
    if (i + 1 >= length || text[i + 1] != 'u' || !ReadEscapedUnit(text + i + 2, length - i - 2, unit)) {
      i += 2;  // \\, \" and the other two-character escapes
      continue;
    }
    if (!IsHighSurrogate(unit) && !IsLowSurrogate(unit)) {
      i += 6;
      continue;
    }
    unsigned next = 0;
    const bool paired = IsHighSurrogate(unit) && i + 7 < length && text[i + 6] == '\\' &&
                        text[i + 7] == 'u' &&
                        ReadEscapedUnit(text + i + 8, length - i - 8, next) && IsLowSurrogate(next);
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

// What an object means to the export: the top level holds `materials`, which holds `texts`,
// whose elements hold `content`. Everything else is only checked.
enum class Role { Other, Top, Materials, TextMaterial };

// Walks the whole document once with simdjson's On-Demand API: every value is checked (so text
// that is not exactly one JSON value is refused), and the content of each text material is
// collected on the way. Nothing is copied but the strings that hold escapes.
class DraftWalker {
 public:
  DraftWalker(std::vector<std::string_view>& contents, const char* textEnd)
      : contents_(contents), textEnd_(textEnd) {}

  error_code Document(od::document& document, DraftShape& shape) {
    od::json_type type;
    SIMDJSON_TRY(document.type().get(type));
    if (type == od::json_type::object) {
      od::object top;
      SIMDJSON_TRY(document.get_object().get(top));
      SIMDJSON_TRY(Object(top, 1, Role::Top));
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
    return last && IsJsonNumber(WithoutTrailingWhiteSpace(token)) ? SUCCESS : simdjson::NUMBER_ERROR;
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
        bool value;
        return document.get_bool().get(value);
      }
      case od::json_type::null: {
        bool isNull = false;
        SIMDJSON_TRY(document.is_null().get(isNull));
        return isNull ? SUCCESS : simdjson::N_ATOM_ERROR;
      }
    }
    return simdjson::INCORRECT_TYPE;
  }

  error_code Value(od::value& value, int depth, Role role = Role::Other) {
    if (depth > kMaxDepth) return simdjson::DEPTH_ERROR;
    od::json_type type;
    SIMDJSON_TRY(value.type().get(type));
    switch (type) {
      case od::json_type::object: {
        od::object object;
        SIMDJSON_TRY(value.get_object().get(object));
        return Object(object, depth + 1, role);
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
      case od::json_type::number:
        return IsJsonNumber(WithoutTrailingWhiteSpace(value.raw_json_token())) ? SUCCESS
                                                                               : simdjson::NUMBER_ERROR;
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
  static error_code String(od::value& value, std::string_view& text) {
    const std::string_view token = WithoutTrailingWhiteSpace(value.raw_json_token());
    if (token.find('\\') == std::string_view::npos && token.size() >= 2) {
      text = token.substr(1, token.size() - 2);
      return SUCCESS;
    }
    return value.get_string().get(text);
  }

  static error_code Key(od::field& field, std::string_view& key) {
    const char* start = reinterpret_cast<const char*>(field.key().raw());
    const char* quote = static_cast<const char*>(std::strchr(start, '"'));
    if (quote != nullptr && std::memchr(start, '\\', static_cast<std::size_t>(quote - start)) == nullptr) {
      key = std::string_view(start, static_cast<std::size_t>(quote - start));
      return SUCCESS;
    }
    return field.unescaped_key().get(key);
  }

  error_code Object(od::object& object, int depth, Role role) {
    // The first member of a name counts; later ones with the same name are only checked.
    bool namedSeen = false;
    for (auto member : object) {
      // Used in place: copying simdjson's small iterator structs stalls on store forwarding.
      SIMDJSON_TRY(member.error());
      od::field& field = member.value_unsafe();
      std::string_view key;
      SIMDJSON_TRY(Key(field, key));
      const bool named = role != Role::Other && !namedSeen && key == NameOfInterest(role);
      namedSeen = namedSeen || named;
      if (named) {
        SIMDJSON_TRY(MemberOfInterest(field.value(), depth, role));
      } else {
        SIMDJSON_TRY(Value(field.value(), depth));
      }
    }
    if (role == Role::TextMaterial && !namedSeen) contents_.emplace_back();
    return SUCCESS;
  }

  static std::string_view NameOfInterest(Role role) {
    switch (role) {
      case Role::Top: return "materials";
      case Role::Materials: return "texts";
      case Role::TextMaterial: return "content";
      case Role::Other: break;
    }
    return {};
  }

  error_code MemberOfInterest(od::value& value, int depth, Role role) {
    od::json_type type;
    SIMDJSON_TRY(value.type().get(type));
    switch (role) {
      case Role::Top:
        return Value(value, depth, type == od::json_type::object ? Role::Materials : Role::Other);
      case Role::Materials:
        if (type != od::json_type::array) return Value(value, depth);
        textsFound_ = true;
        return Texts(value, depth + 1);
      case Role::TextMaterial: {
        // Only a string can hold a size tag; any other content gives an empty caption.
        std::string_view text;
        if (type == od::json_type::string) {
          SIMDJSON_TRY(String(value, text));
        } else {
          SIMDJSON_TRY(Value(value, depth));
        }
        contents_.push_back(text);
        return SUCCESS;
      }
      case Role::Other: break;
    }
    return Value(value, depth);
  }

  error_code Texts(od::value& value, int depth) {
    od::array texts;
    SIMDJSON_TRY(value.get_array().get(texts));
    for (auto element : texts) {
      SIMDJSON_TRY(element.error());
      od::value& textMaterial = element.value_unsafe();
      od::json_type type;
      SIMDJSON_TRY(textMaterial.type().get(type));
      if (type == od::json_type::object) {
        SIMDJSON_TRY(Value(textMaterial, depth, Role::TextMaterial));
      } else {
        SIMDJSON_TRY(Value(textMaterial, depth));
        contents_.emplace_back();  // not a text material: an empty line keeps the count
      }
    }
    return SUCCESS;
  }

  error_code Array(od::array& array, int depth) {
    for (auto element : array) {
      SIMDJSON_TRY(element.error());
      SIMDJSON_TRY(Value(element.value_unsafe(), depth));
    }
    return SUCCESS;
  }

  std::vector<std::string_view>& contents_;
  const char* textEnd_;
  bool textsFound_ = false;
};

}  // namespace

struct DraftJson::Parser {
  od::parser reader;
};

DraftJson::DraftJson() : parser_(std::make_unique<Parser>()) {}
DraftJson::~DraftJson() = default;

DraftShape DraftJson::Parse(char* text, std::size_t length) {
  auto walk = [&](DraftShape& shape) {
    contents_.clear();
    od::document document;
    SIMDJSON_TRY(parser_->reader.iterate(text, length, length + kJsonPadding).get(document));
    return DraftWalker(contents_, text + length).Document(document, shape);
  };
  DraftShape shape = DraftShape::NotJson;
  error_code error = walk(shape);
  if (error == simdjson::STRING_ERROR && RepairUnpairedSurrogates(text, length)) error = walk(shape);
  if (error != SUCCESS) {
    contents_.clear();
    return DraftShape::NotJson;
  }
  // Only an object may be followed by white space; after any other value it is stray text.
  if (shape == DraftShape::NotObject && length > 0 && IsWhiteSpace(text[length - 1])) {
    return DraftShape::NotJson;
  }
  return shape;
}

bool IsValidUtf8(std::string_view bytes) { return simdjson::validate_utf8(bytes.data(), bytes.size()); }

}  // namespace tekora
