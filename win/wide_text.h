// UTF-8 inside, UTF-16 at the Windows boundary: the conversions, for the Windows files only.
#pragma once

#include <string>
#include <string_view>

namespace tekora {

// Invalid sequences on either side become U+FFFD.
std::wstring WideFromUtf8(std::string_view utf8);
std::string Utf8FromWide(std::wstring_view wide);
// In a Windows code page (a console's, say); what it cannot show becomes its default character.
std::string InCodePage(std::wstring_view wide, unsigned codePage);

}  // namespace tekora
