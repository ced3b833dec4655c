#include "export/caption_rules.h"

#include <simdjson.h>

#include <new>

namespace tekora {
namespace {

bool StartsLikeJsonObject(std::string_view content) {
  const std::size_t first = content.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && content[first] == '{';
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

std::string_view FormName(CaptionForm form) {
  switch (form) {
    case CaptionForm::None: return "none";
    case CaptionForm::Bracketed: return "bracketed";
    case CaptionForm::Markup: return "markup";
    case CaptionForm::Json: return "json";
    case CaptionForm::Plain: return "plain";
  }
  return "none";
}

struct CaptionReader::JsonParser {
  simdjson::dom::parser parser;
  std::string padded;
};

CaptionReader::CaptionReader(CaptionRule rule)
    : rule_(rule), json_(std::make_unique<JsonParser>()) {}
CaptionReader::~CaptionReader() = default;

Caption CaptionReader::Read(std::string_view content) {
  if (rule_ == CaptionRule::Classic) {
    const std::optional<std::string_view> caption = matcher_.FindCaption(content);
    return caption ? Caption{*caption, CaptionForm::Bracketed} : Caption{};
  }
  if (StartsLikeJsonObject(content)) {
    if (const std::optional<std::string_view> text = JsonText(content)) {
      return {*text, CaptionForm::Json};
    }
  }
  if (const std::optional<std::string_view> caption = matcher_.FindCaption(content)) {
    return {*caption, CaptionForm::Bracketed};
  }
  if (content.find("<size=") != std::string_view::npos) {
    return {WithoutTags(content), CaptionForm::Markup};
  }
  return {content, CaptionForm::Plain};
}

// The member `text` of a content that is a whole JSON object; nothing when the content is not
// one (cut short, say) or its text is not a string, so that the next rule gets to look at it.
std::optional<std::string_view> CaptionReader::JsonText(std::string_view content) {
  std::string& padded = json_->padded;
  padded.assign(content);
  padded.append(simdjson::SIMDJSON_PADDING, '\0');
  simdjson::dom::object object;
  const simdjson::error_code error =
      json_->parser.parse(padded.data(), content.size(), false).get(object);
  if (error == simdjson::MEMALLOC) throw std::bad_alloc();  // the machine's limit, not the text's
  if (error != simdjson::SUCCESS) return std::nullopt;
  std::string_view text;
  if (object["text"].get(text) != simdjson::SUCCESS) return std::nullopt;
  return text;
}

// The content with every tag taken out: a "<" followed by a letter or "/", up to the next ">".
// A "<" that starts no tag, or has no ">" after it, is text.
std::string_view CaptionReader::WithoutTags(std::string_view content) {
  buffer_.clear();
  std::size_t at = 0;
  while (at < content.size()) {
    const std::size_t open = content.find('<', at);
    if (open == std::string_view::npos) break;
    const bool tagStart =
        open + 1 < content.size() && (IsAsciiLetter(content[open + 1]) || content[open + 1] == '/');
    if (!tagStart) {
      buffer_.append(content.substr(at, open + 1 - at));
      at = open + 1;
      continue;
    }
    const std::size_t close = content.find('>', open + 1);
    if (close == std::string_view::npos) break;  // no tag can end after this one either
    buffer_.append(content.substr(at, open - at));
    at = close + 1;
  }
  buffer_.append(content.substr(at));
  return buffer_;
}

}  // namespace tekora
