// What the system says of the program's start and its user, for the command line and the project
// window alike: the arguments as the user typed them, and the language of the user's interface.
#pragma once

#include <string>
#include <vector>

namespace tekora::win {

// The program's arguments, without its name, as UTF-8: as the system keeps them (UTF-16), not as
// the ANSI code page would mangle them.
std::vector<std::string> CommandLineArguments();

// `path` made whole against the current folder, as the shell gives paths; as it is when the
// system cannot.
std::string FullPath(const std::string& path);

// The locale of the user's interface language ("zh-CN", "en-US"), for the core's rule of which
// language to speak; empty when the system cannot name it.
std::string UserInterfaceLocale();

}  // namespace tekora::win
