/*
 * Escapes UTF-8 text for XML in one pass, for element content and for attribute values. Both
 * public functions run the same loop, and a flag picks how tabs and line feeds are written.
 */
#include "export/captions/xml_text.h"

#include <optional>

#include "export/base/utf8.h"

namespace tekora {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Asked only about characters decoded from bytes of 0x80 and up; the C0 controls are caught in the
// switch of Append.
bool IsXmlCharacter(char32_t code) { return code < 0xFFFE || code > 0xFFFF; }

void Append(std::string& out, std::string_view text, bool attribute, std::string_view lineBreak) {
  for (std::size_t at = 0; at < text.size();) {
    const char c = text[at];
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) {
      const std::optional<utf8::Decoded> decoded = utf8::Decode(text, at);
      if (decoded && IsXmlCharacter(decoded->code)) {
        out.append(text.substr(at, decoded->length));
        at += decoded->length;
      } else {
        out += kReplacement;
        // After a byte that does not decode, only that byte is skipped, so a valid character right
        // behind it is still found.
        at += decoded ? decoded->length : 1;
      }
      continue;
    }
    ++at;
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\n': out += attribute ? "&#10;" : lineBreak; break;
      case '\t': out += attribute ? "&#9;" : "\t"; break;
      default:
        if (byte < 0x20) {
          out += kReplacement;
        } else {
          out += c;
        }
    }
  }
}

}  // namespace

void AppendXmlText(std::string& out, std::string_view text, std::string_view lineBreak) {
  Append(out, text, false, lineBreak);
}

// The empty line break is never used, since the attribute flag chooses the reference instead.
void AppendXmlAttribute(std::string& out, std::string_view text) { Append(out, text, true, {}); }

}  // namespace tekora
