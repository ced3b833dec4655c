// The names of the files of a run over several projects: each named after its project.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tekora {

// `name` made fit for a file name on Windows, macOS and Linux alike:
// - \ / : * ? " < > |, control characters (C0, DEL, C1), the bidirectional controls that can
//   make a name read backwards, and bytes that are not UTF-8 become "_";
// - a very long name is cut (at a character's start);
// - dots and spaces at the end go (Windows drops them, so two names would become one file);
// - a name Windows keeps for a device (CON, NUL, COM1, LPT¹, ...; whatever the case, the
//   extension and the spaces after it) gets "_" right after the device's name: "nul_.txt";
// - a name starting with a dot (hidden on macOS and Linux), or an empty one, gets a "_" before.
// The result is valid UTF-8 when `name` is, and at most 202 bytes long.
std::string SafeFileName(std::string_view name);

// What two file names are compared by on Windows and macOS, which take names that differ only
// in case for one file: equal keys, one file.
std::string CaseFoldedKey(std::string_view name);

// `file` with `insert` put before its extension: "folder/name.ext" and " (2)" give
// "folder/name (2).ext"; a name without an extension gets it at its end.
std::string BeforeExtension(std::string_view file, std::string_view insert);

// "folder/name (n).ext" for "folder/name.ext" (and "name (n)" for a name without an extension).
std::string NumberedName(std::string_view file, int copy);

// Hands out "<name>.<extension>", then "<name> (2).<extension>", "<name> (3)...", so that two
// projects of one run never share a file (told apart without regard to case, as Windows and
// macOS do).
class OutputNames {
 public:
  std::string For(std::string_view projectName, std::string_view extension);

 private:
  std::set<std::string> taken_;  // case-folded
  // By case-folded "<name>.<extension>": the number to try first for its next repeat, so that
  // many projects of one name are numbered in linear time.
  std::unordered_map<std::string, int> nextCopy_;
};

}  // namespace tekora
