/*
 * Turns project names into file names and keeps the files of one run apart. OutputNames::For
 * cleans the name with SafeFileName, then tries numbered variants until one is new to taken_,
 * which holds the names already given with their ASCII letters lowered.
 */
#include "cli/output_names.h"

#include <array>

namespace tekora::cli {
namespace {

// File systems limit a name to 255 bytes (or UTF-16 units); room is left for " (NN).json".
constexpr std::size_t kLongestStem = 200;

bool IsForbidden(char c) {
  return static_cast<unsigned char>(c) < 0x20 || c == 0x7F ||
         std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos;
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Lowered(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = AsciiLower(c);
  return lower;
}

bool IsDeviceName(std::string_view stem) {
  static constexpr std::array<std::string_view, 22> kDevices = {
      "con",  "prn",  "aux",  "nul",  "com1", "com2", "com3", "com4", "com5", "com6", "com7",
      "com8", "com9", "lpt1", "lpt2", "lpt3", "lpt4", "lpt5", "lpt6", "lpt7", "lpt8", "lpt9"};
  const std::string lower = Lowered(stem.substr(0, stem.find('.')));
  for (const std::string_view device : kDevices) {
    if (lower == device) return true;
  }
  return false;
}

}  // namespace

std::string SafeFileName(std::string_view name) {
  std::string safe;
  for (const char c : name) safe += IsForbidden(c) ? '_' : c;
  if (safe.size() > kLongestStem) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character, so the cut moves back to a starting
    // byte: with a three-byte character at bytes 199 to 201, it goes from 200 to 199.
    std::size_t cut = kLongestStem;
    while (cut > 0 && (static_cast<unsigned char>(safe[cut]) & 0xC0) == 0x80) --cut;
    safe.resize(cut);
  }
  if (safe.empty() || IsDeviceName(safe)) safe += '_';
  return safe;
}

std::string OutputNames::For(std::string_view projectName, std::string_view extension) {
  const std::string stem = SafeFileName(projectName);
  std::string name;
  // After "Intro.json", a project "intro" finds its lowered name taken and gets "intro (2).json";
  // the returned name keeps its own case.
  for (int copy = 1;; ++copy) {
    name = copy == 1 ? stem : stem + " (" + std::to_string(copy) + ")";
    name.append(".").append(extension);
    if (taken_.insert(Lowered(name)).second) return name;
  }
}

}  // namespace tekora::cli
