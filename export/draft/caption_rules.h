// How a text material's `content` becomes the caption the editor shows.
//
// The editor has written `content` in four forms over its versions: the bracketed markup of early
// JianYing (<size=…>[words]</size>), the same markup without brackets (JianYing 3.x), a JSON text
// {"text": …, "styles": […]} (JianYing 5 and later, CapCut), and plain text (JianYing for macOS).
// Some drafts nest the bracketed caption in further tags (CapCut 2.2 for macOS:
// <outline …><size=15><color=…><font …>[words]</font>…), or keep their tags without <size=
// (<font id="" face="">words</font>).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "export/draft/extract_text.h"

namespace tekora {

enum class CaptionRule {
  Classic,  // only the bracketed markup; anything else is an empty caption
  Auto,     // each content by what it is: JSON text, bracketed, markup, else plain text
};

// The form a content was found in.
enum class CaptionForm : std::uint8_t { None, Bracketed, Markup, Json, Plain };

std::string_view FormName(CaptionForm form);  // "none", "bracketed", "markup", "json", "plain"

struct Caption {
  std::string_view text;  // valid until the reader's next Read
  CaptionForm form = CaptionForm::None;
};

class CaptionReader {
 public:
  explicit CaptionReader(CaptionRule rule);
  ~CaptionReader();
  CaptionReader(const CaptionReader&) = delete;
  CaptionReader& operator=(const CaptionReader&) = delete;

  Caption Read(std::string_view content);

 private:
  std::optional<std::string_view> JsonText(std::string_view content);
  std::string_view WithoutTags(std::string_view content);
  std::optional<std::string_view> WithoutEditorTags(std::string_view content);
  struct Span {
    std::size_t begin, end;
  };
  std::string_view Rebuilt(std::string_view content);

  struct JsonParser;
  CaptionRule rule_;
  CaptionMatcher matcher_;
  std::unique_ptr<JsonParser> json_;
  std::string buffer_;
  std::vector<Span> tags_;  // the tags taken out of the content being read, in order
  struct Open {
    std::string_view name;
    Span span;
  };
  std::vector<Open> open_;  // editor tags not yet closed
};

}  // namespace tekora
