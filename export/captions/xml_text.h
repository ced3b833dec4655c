// Text as XML takes it, for the timed-text formats (TTML, iTT, FCPXML).
#pragma once

#include <string>
#include <string_view>

namespace tekora {

// Appends `text` escaped: &, <, > and " as references (so "]]>" cannot end anything); what XML
// 1.0 has no character for (the C0 controls but tab and line feed, U+FFFE, U+FFFF) and bytes
// that are not UTF-8 as U+FFFD, as the reader does for a lone surrogate; each "\n" as
// `lineBreak`. Everything else, right-to-left text and its marks too, stays as typed.
void AppendXmlText(std::string& out, std::string_view text, std::string_view lineBreak);

// The same for an attribute's value, where a reader would turn tabs and line breaks into spaces:
// they are written as character references.
void AppendXmlAttribute(std::string& out, std::string_view text);

}  // namespace tekora
