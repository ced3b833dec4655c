#include "export/draft/caption_rules.h"

#include <simdjson.h>

#include <new>

namespace tekora {
namespace {

bool StartsLikeJsonObject(std::string_view content) {
  const std::size_t first = content.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && content[first] == '{';
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Lower(x) == Lower(y); });
}

// The tags the editor writes in its markup; no other is taken out of a content without <size=.
bool IsEditorTag(std::string_view name) {
  static constexpr std::string_view kNames[] = {"font", "color",  "outline", "size",      "b",
                                                "i",    "u",      "s",       "shadow",    "sub",
                                                "sup",  "strike", "stroke",  "background"};
  return std::any_of(std::begin(kNames), std::end(kNames),
                     [&](std::string_view known) { return SameName(name, known); });
}

// The ">" that ends a tag starting at `open`, past any quoted attribute value; npos when none.
std::size_t TagEnd(std::string_view content, std::size_t open) {
  bool quoted = false;
  for (std::size_t at = open + 1; at < content.size(); ++at) {
    if (content[at] == '"') quoted = !quoted;
    if (content[at] == '>' && !quoted) return at;
  }
  return std::string_view::npos;
}

// Whether `run` is one pair of square brackets around the rest: "[a] b [c]" is not.
bool IsBracketed(std::string_view run) {
  if (run.size() < 2 || run.front() != '[' || run.back() != ']') return false;
  int depth = 0;
  for (std::size_t i = 0; i < run.size(); ++i) {
    if (run[i] == '[') ++depth;
    if (run[i] == ']' && --depth == 0 && i + 1 < run.size()) return false;
  }
  return depth == 0;
}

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
  if (const std::optional<std::string_view> shown = WithoutEditorTags(content)) {
    return {*shown, CaptionForm::Markup};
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
  tags_.clear();
  std::size_t at = 0;
  while (at < content.size()) {
    const std::size_t open = content.find('<', at);
    if (open == std::string_view::npos) break;
    const bool tagStart =
        open + 1 < content.size() && (IsAsciiLetter(content[open + 1]) || content[open + 1] == '/');
    if (!tagStart) {
      at = open + 1;
      continue;
    }
    const std::size_t close = content.find('>', open + 1);
    if (close == std::string_view::npos) break;  // no tag can end after this one either
    tags_.push_back({open, close + 1});
    at = close + 1;
  }
  return Rebuilt(content);
}

// The editor's own tags taken out where they come in well-formed pairs (<font …>…</font>); a "<"
// the user typed ("I <3 you", "a<b") stays. Nothing when the content holds no such pair.
std::optional<std::string_view> CaptionReader::WithoutEditorTags(std::string_view content) {
  if (content.find('<') == std::string_view::npos) return std::nullopt;
  tags_.clear();
  open_.clear();
  for (std::size_t at = content.find('<'); at != std::string_view::npos;
       at = content.find('<', at + 1)) {
    const bool closing = at + 1 < content.size() && content[at + 1] == '/';
    std::size_t nameEnd = at + (closing ? 2 : 1);
    while (nameEnd < content.size() && IsAsciiLetter(content[nameEnd])) ++nameEnd;
    const std::string_view name =
        content.substr(at + (closing ? 2 : 1), nameEnd - at - (closing ? 2 : 1));
    if (!IsEditorTag(name) || nameEnd == content.size()) continue;
    const char after = content[nameEnd];
    if (closing) {
      if (after != '>' || open_.empty() || !SameName(open_.back().name, name)) continue;
      tags_.push_back(open_.back().span);
      tags_.push_back({at, nameEnd + 1});
      open_.pop_back();
      continue;
    }
    if (after != '>' && after != '=' && after != ' ' && after != '\t') continue;
    const std::size_t end = TagEnd(content, at);
    if (end == std::string_view::npos) break;
    open_.push_back({name, {at, end + 1}});
    at = end;
  }
  if (tags_.empty()) return std::nullopt;
  std::sort(tags_.begin(), tags_.end(),
            [](const Span& a, const Span& b) { return a.begin < b.begin; });
  return Rebuilt(content);
}

// The content without tags_; a run of text between two of them that is one pair of square
// brackets around the rest loses the brackets: they delimit the caption, as in
// <size=…>[words]</size>, however many tags stand around it.
std::string_view CaptionReader::Rebuilt(std::string_view content) {
  buffer_.clear();
  std::size_t at = 0;
  for (std::size_t i = 0; i <= tags_.size(); ++i) {
    const std::size_t end = i < tags_.size() ? tags_[i].begin : content.size();
    std::string_view run = content.substr(at, end - at);
    const bool betweenTags = i > 0 && i < tags_.size();
    if (betweenTags && IsBracketed(run)) run = run.substr(1, run.size() - 2);
    buffer_.append(run);
    if (i < tags_.size()) at = tags_[i].end;
  }
  return buffer_;
}

}  // namespace tekora
