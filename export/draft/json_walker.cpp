#include "export/draft/json_walker.h"

#include <algorithm>
#include <new>

namespace tekora {
namespace json_walk {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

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

error_code SkipElements(od::array& array, int depth, const char* textEnd) {
  return Elements(array, [&](od::value& element) { return SkipValue(element, depth, textEnd); });
}

// A number alone: it is left unread (it could be of any size), so it must end the text itself.
error_code TopLevelNumber(od::document& document, const char* textEnd) {
  std::string_view token;
  SIMDJSON_TRY(document.raw_json_token().get(token));
  const bool last = token.data() + token.size() == textEnd;
  return last && IsJsonNumber(WithoutTrailingWhiteSpace(token)) ? SUCCESS : simdjson::NUMBER_ERROR;
}

// true, false or null alone, before it is read. simdjson reads the word at the top level and
// lets a control character after it pass ("false\x05"): the token must be the word and end
// the text.
error_code TopLevelAtom(od::document& document, const char* textEnd) {
  std::string_view token;
  SIMDJSON_TRY(document.raw_json_token().get(token));
  const bool last = token.data() + token.size() == textEnd;
  token = WithoutTrailingWhiteSpace(token);
  const bool word = token == "true" || token == "false" || token == "null";
  return last && word ? SUCCESS : simdjson::T_ATOM_ERROR;
}

error_code TopLevelNonObjectValue(od::document& document, od::json_type type, const char* textEnd) {
  switch (type) {
    case od::json_type::object: break;
    case od::json_type::array: {
      od::array array;
      SIMDJSON_TRY(document.get_array().get(array));
      return SkipElements(array, 1, textEnd);
    }
    case od::json_type::string: {
      std::string_view text;
      return document.get_string().get(text);
    }
    case od::json_type::number: break;
    case od::json_type::boolean: {
      SIMDJSON_TRY(TopLevelAtom(document, textEnd));
      bool value;
      return document.get_bool().get(value);
    }
    case od::json_type::null: {
      SIMDJSON_TRY(TopLevelAtom(document, textEnd));
      bool isNull = false;
      SIMDJSON_TRY(document.is_null().get(isNull));
      return isNull ? SUCCESS : simdjson::N_ATOM_ERROR;
    }
  }
  return simdjson::INCORRECT_TYPE;
}

}  // namespace

// JSON's number grammar, checked on the token as written.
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

// `depth` is the number of containers around `value`; a container must not make it more than
// kMaxJsonDepth deep, which is checked before the walk goes into it.
error_code SkipValue(od::value& value, int depth, const char* textEnd) {
  od::json_type type;
  SIMDJSON_TRY(value.type().get(type));
  const bool container = type == od::json_type::object || type == od::json_type::array;
  if (container && depth + 1 > kMaxJsonDepth) return simdjson::DEPTH_ERROR;
  switch (type) {
    case od::json_type::object: {
      od::object object;
      SIMDJSON_TRY(value.get_object().get(object));
      // The keys are read too: one with escapes has them checked.
      return Members(object, textEnd, [&](std::string_view, od::value& member) {
        return SkipValue(member, depth + 1, textEnd);
      });
    }
    case od::json_type::array: {
      od::array array;
      SIMDJSON_TRY(value.get_array().get(array));
      return SkipElements(array, depth + 1, textEnd);
    }
    case od::json_type::string: {
      std::string_view text;
      return ReadString(value, text);
    }
    case od::json_type::number: {
      std::string_view token;
      return ReadNumberToken(value, token);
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

error_code ReadTopLevelNonObject(od::document& document, od::json_type type, const char* textEnd) {
  if (type == od::json_type::number) return TopLevelNumber(document, textEnd);
  SIMDJSON_TRY(TopLevelNonObjectValue(document, type, textEnd));
  return AtEnd(document) ? SUCCESS : simdjson::TRAILING_CONTENT;
}

// Past the last token: anything left over after the top-level value is stray text.
bool AtEnd(od::document& document) {
  return document.current_location().error() == simdjson::OUT_OF_BOUNDS;
}

}  // namespace json_walk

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
        !json_walk::ReadEscapedUnit(text + i + 2, length - i - 2, unit)) {
      i += 2;  // \\, \" and the other two-character escapes
      continue;
    }
    if (!json_walk::IsHighSurrogate(unit) && !json_walk::IsLowSurrogate(unit)) {
      i += 6;
      continue;
    }
    unsigned next = 0;
    const bool paired = json_walk::IsHighSurrogate(unit) && i + 7 < length && text[i + 6] == '\\' &&
                        text[i + 7] == 'u' &&
                        json_walk::ReadEscapedUnit(text + i + 8, length - i - 8, next) &&
                        json_walk::IsLowSurrogate(next);
    if (paired) {
      i += 12;
      continue;
    }
    std::copy_n("FFFD", 4, text + i + 2);  // the escape's four digits, in place
    repaired = true;
    i += 6;
  }
  return repaired;
}

JsonText StrictJsonReader::Outcome(simdjson::error_code error, bool isObject, const char* text,
                                   std::size_t length) {
  if (error == simdjson::MEMALLOC) throw std::bad_alloc();
  if (error != simdjson::SUCCESS) return JsonText::Invalid;
  if (isObject) return JsonText::Object;
  // Only an object may be followed by white space; after any other value it is stray text.
  if (length > 0 && json_walk::IsWhiteSpace(text[length - 1])) return JsonText::Invalid;
  return JsonText::NotObject;
}

}  // namespace tekora
