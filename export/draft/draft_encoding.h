// Tells a draft's encoding by its byte-order mark; a draft without one is taken as UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace tekora {

enum class DraftEncoding { Utf8, Utf16LittleEndian, Utf16BigEndian };

DraftEncoding DetectEncoding(std::string_view bytes);

// The name shown in the encoding log line.
std::string EncodingName(DraftEncoding encoding);

// Bytes of the UTF-8 byte-order mark at the start, which the JSON reader skips (0 or 3).
std::size_t Utf8MarkLength(std::string_view bytes);

// Whether the bytes look like a draft the editor encrypted (JianYing 6 and later): after an
// optional UTF-8 byte-order mark and white space, no "{" or "[" but a run of base64 text.
bool LooksEncrypted(std::string_view bytes);

}  // namespace tekora
