#include "export/draft_json.h"

#include <simdjson.h>

#include <cstring>

namespace tekora {
namespace {

static_assert(kJsonPadding >= simdjson::SIMDJSON_PADDING);

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Reads the four hex digits of a \u escape starting at `at`; false when they are not there.
bool ReadEscapedUnit(const char* at, std::size_t available, unsigned& unit) {
  if (available < 4) return false;
  unit = 0;
  for (int i = 0; i < 4; ++i) {
    if (!IsHexDigit(at[i])) return false;
    unit = unit * 16 + static_cast<unsigned>(at[i] <= '9' ? at[i] - '0' : (at[i] | 0x20) - 'a' + 10);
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

bool EndsInWhiteSpace(const char* text, std::size_t length) {
  if (length == 0) return false;
  const char last = text[length - 1];
  return last == ' ' || last == '\t' || last == '\n' || last == '\r';
}

// First occurrence wins when a name repeats: at_key scans the members in document order.
bool FindMember(simdjson::dom::object object, std::string_view name, simdjson::dom::element& value) {
  return object.at_key(name).get(value) == simdjson::SUCCESS;
}

std::string_view ContentOf(simdjson::dom::element textMaterial) {
  simdjson::dom::object material;
  simdjson::dom::element content;
  std::string_view text;
  if (textMaterial.get_object().get(material) != simdjson::SUCCESS) return {};
  if (!FindMember(material, "content", content)) return {};
  if (content.get_string().get(text) != simdjson::SUCCESS) return {};
  return text;
}

}  // namespace

struct DraftJson::Parser {
  simdjson::dom::parser dom;
};

DraftJson::DraftJson() : parser_(std::make_unique<Parser>()) {}
DraftJson::~DraftJson() = default;

DraftShape DraftJson::Parse(char* text, std::size_t length) {
  contents_.clear();
  simdjson::dom::element root;
  auto parse = [&] { return parser_->dom.parse(text, length, false).get(root); };
  simdjson::error_code error = parse();
  if (error == simdjson::STRING_ERROR && RepairUnpairedSurrogates(text, length)) error = parse();
  if (error != simdjson::SUCCESS) return DraftShape::NotJson;

  simdjson::dom::object top;
  if (root.get_object().get(top) != simdjson::SUCCESS) {
    // Only an object may be followed by white space; after any other value it is stray text.
    return EndsInWhiteSpace(text, length) ? DraftShape::NotJson : DraftShape::NotObject;
  }
  simdjson::dom::element materials;
  simdjson::dom::object materialsObject;
  simdjson::dom::element texts;
  simdjson::dom::array textsArray;
  if (!FindMember(top, "materials", materials) ||
      materials.get_object().get(materialsObject) != simdjson::SUCCESS ||
      !FindMember(materialsObject, "texts", texts) ||
      texts.get_array().get(textsArray) != simdjson::SUCCESS) {
    return DraftShape::NoTexts;
  }
  contents_.reserve(textsArray.size());
  for (simdjson::dom::element textMaterial : textsArray) contents_.push_back(ContentOf(textMaterial));
  return DraftShape::Texts;
}

bool IsValidUtf8(std::string_view bytes) { return simdjson::validate_utf8(bytes.data(), bytes.size()); }

}  // namespace tekora
