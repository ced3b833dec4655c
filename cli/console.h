// What the command line needs from the system beyond the export itself.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "export/texts/messages.h"

namespace tekora::cli {

// Makes standard input, output and error safe to lose: a closed one is opened on the null device,
// so that no file the program opens can take its number and receive log lines, and a reader that
// goes away makes a write fail instead of ending the program (POSIX's SIGPIPE).
void PrepareStandardStreams();

// The program's arguments as UTF-8, without the program name.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// The absolute path of the current folder, UTF-8; empty when the system cannot tell.
std::string CurrentFolder();

// Writes UTF-8 text to standard output or standard error, readable on a terminal or console
// and byte-exact into a pipe or file. False, with the system's reason in `failure` when asked
// for, when not all of it went out.
bool WriteOut(std::string_view text, std::string* failure = nullptr);
bool WriteError(std::string_view text, std::string* failure = nullptr);

// Whether standard output is a terminal (a console on Windows), where text may be laid out for
// the eye; into a pipe or file it stays as scripts read it.
bool OutputIsTerminal();

// The user's interface language: Windows' UI language; elsewhere LC_ALL, LC_MESSAGES or LANG,
// the first that is set.
Language UserLanguage();

// Whether the program has a console window of its own, as when started by a double-click in
// Explorer (Windows only; the window closes when the program ends).
bool OwnsItsConsole();

// Waits until the user presses a key in the program's console.
void WaitForKey();

}  // namespace tekora::cli
