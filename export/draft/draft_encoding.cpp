/*
 * Works on a draft's first bytes: byte-order marks decide the encoding, and a sample of the text
 * decides whether it looks encrypted. The UTF-8 mark's length serves both checks, and callers use
 * it to step over the mark.
 */
#include "export/draft/draft_encoding.h"

#include "export/base/platform.h"

namespace tekora {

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

namespace {

bool IsBase64(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/' || c == '=';
}

}  // namespace

bool LooksEncrypted(std::string_view bytes) {
  // Long enough that a stray word is not taken for an encrypted draft.
  constexpr std::size_t kLooked = 64, kShortest = 16;
  bytes.remove_prefix(Utf8MarkLength(bytes));
  const std::size_t first = bytes.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return false;
  // At most 64 bytes after the white space are looked at, so the cost does not grow with the
  // draft. A "{" or "[" fails at the first character, and fewer than 16 bytes are too few to
  // judge.
  const std::string_view start = bytes.substr(first, kLooked);
  if (start.size() < kShortest) return false;
  for (const char c : start) {
    if (!IsBase64(c)) return false;
  }
  return true;
}

}  // namespace tekora
