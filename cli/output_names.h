// The names of the files of a run over several projects: each named after its project.
#pragma once

#include <set>
#include <string>
#include <string_view>

namespace tekora::cli {

// `name` made fit for a file name on every system: \ / : * ? " < > | and control characters
// become "_", a name Windows keeps for a device (CON, NUL, COM1, ...) gets a "_", an empty name
// is "_", and a very long one is cut (at a character's start).
std::string SafeFileName(std::string_view name);

// Hands out "<name>.<extension>", then "<name> (2).<extension>", "<name> (3)...", so that two
// projects of one run never share a file (told apart without regard to case, as Windows and
// macOS do).
class OutputNames {
 public:
  std::string For(std::string_view projectName, std::string_view extension);

 private:
  std::set<std::string> taken_;
};

}  // namespace tekora::cli
