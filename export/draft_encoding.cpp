/*
 * Takes a draft's encoding from its leading byte order mark alone, with bytes that have no mark
 * counted as UTF-8, and gives the name under which the log shows it.
 */
#include "export/draft_encoding.h"

#include "export/platform.h"

namespace tekora {

// Input shorter than the three bytes has no mark.
std::size_t Utf8MarkLength(std::string_view bytes) {
  return bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0;
}

DraftEncoding DetectEncoding(std::string_view bytes) {
  if (Utf8MarkLength(bytes) != 0) return DraftEncoding::Utf8;
  if (bytes.starts_with("\xFF\xFE")) return DraftEncoding::Utf16LittleEndian;
  if (bytes.starts_with("\xFE\xFF")) return DraftEncoding::Utf16BigEndian;
  return DraftEncoding::Utf8;
}

std::string EncodingName(DraftEncoding encoding) {
  switch (encoding) {
    case DraftEncoding::Utf16LittleEndian: return "1200  (Unicode)";
    case DraftEncoding::Utf16BigEndian: return "1201  (Unicode - Big-Endian)";
    case DraftEncoding::Utf8: break;
  }
  return platform::Utf8EncodingName();
}

}  // namespace tekora
