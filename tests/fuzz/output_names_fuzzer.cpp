// The names of one run's files (OutputNames, over SafeFileName), for any project names, any
// bytes: each is a file name that Windows, macOS and Linux all take as it is and that none
// hides, and no two are one file where case does not count. A file name here is:
// - valid UTF-8 (bytes that are not become "_"), 1 to 255 bytes, ending in ".<extension>";
// - free of what some system forbids or reads otherwise: \ / : * ? " < > |, C0, DEL, C1, and the
//   bidirectional controls that let a name show other than it is;
// - neither ending in a dot or space (Windows drops them) nor starting with a dot (hidden);
// - not a device as Windows reads a name: the part before its first dot, without the spaces
//   that end it, is none of CON PRN AUX NUL CONIN$ CONOUT$ COM0-9 LPT0-9 COM¹²³ LPT¹²³ in any
//   case;
// - unlike every other name of the run once both are case-mapped by the C library's Unicode
//   tables (upper case, then lower case), which are not the ones the code under test uses.
#include <fuzzer/FuzzedDataProvider.h>

#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <map>
#include <string>
#include <string_view>

#include "export/base/output_names.h"
#include "tests/fuzz/utf8.h"

namespace {

[[noreturn]] void Fail(const std::string& why, std::string_view name) {
  std::fprintf(stderr, "output names: %s: \"", why.c_str());
  for (const char c : name) std::fprintf(stderr, "\\x%02x", static_cast<unsigned char>(c));
  std::fprintf(stderr, "\"\n");
  std::abort();
}

bool IsForbidden(char32_t c) {
  const bool ascii =
      c < 0x80 && std::u32string_view(U"\\/:*?\"<>|").find(c) != std::u32string_view::npos;
  const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
  const bool bidi = c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
                    (c >= 0x2066 && c <= 0x2069);
  return ascii || control || bidi;
}

std::wstring AsciiUpper(std::wstring text) {
  for (wchar_t& c : text) {
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
  }
  return text;
}

bool IsWindowsDevice(const std::wstring& fileName) {
  std::wstring stem = fileName.substr(0, fileName.find(L'.'));
  while (!stem.empty() && stem.back() == L' ') stem.pop_back();
  stem = AsciiUpper(stem);
  for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"}) {
    if (stem == device) return true;
  }
  if (stem.size() != 4 || (stem.compare(0, 3, L"COM") != 0 && stem.compare(0, 3, L"LPT") != 0)) {
    return false;
  }
  const wchar_t port = stem[3];
  return (port >= L'0' && port <= L'9') || port == 0xB9 || port == 0xB2 || port == 0xB3;
}

std::wstring CaseMapped(const std::wstring& text) {
  std::wstring mapped;
  for (const wchar_t c : text) mapped += static_cast<wchar_t>(std::towlower(std::towupper(c)));
  return mapped;
}

void CheckFileName(std::string_view name, std::string_view extension) {
  const auto wide = tekora::fuzz::WideFromUtf8(name);
  if (!wide) Fail("not UTF-8", name);
  if (name.size() > 255) Fail("longer than 255 bytes", name);
  const std::string suffix = "." + std::string(extension);
  if (name.size() <= suffix.size() || !name.ends_with(suffix))
    Fail("no name before the extension", name);
  for (const wchar_t c : *wide) {
    if (IsForbidden(static_cast<char32_t>(c))) Fail("a forbidden character", name);
  }
  const std::string_view stem = name.substr(0, name.size() - suffix.size());
  if (stem.back() == '.' || stem.back() == ' ') Fail("a dot or space before the extension", name);
  if (name.front() == '.') Fail("hidden", name);
  if (IsWindowsDevice(*wide)) Fail("a device's name", name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool unicodeTables = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
  if (!unicodeTables) Fail("no C.UTF-8 locale for the reference case mapping", "");
  FuzzedDataProvider input(data, size);
  constexpr const char* kExtensions[] = {"txt", "srt", "vtt", "lrc", "json"};
  const std::string_view extension = input.PickValueInArray(kExtensions);
  tekora::OutputNames names;
  std::map<std::wstring, std::string> given;  // case-mapped -> the name handed out
  while (input.remaining_bytes() > 0) {
    const std::string project = input.ConsumeRandomLengthString(400);
    const std::string name = names.For(project, extension);
    CheckFileName(name, extension);
    const auto [at, isNew] = given.emplace(CaseMapped(*tekora::fuzz::WideFromUtf8(name)), name);
    if (!isNew) Fail("one file with \"" + at->second + "\" where case does not count", name);
  }
  return 0;
}
