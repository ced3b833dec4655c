// The arguments of tekora-export.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/texts/messages.h"
#include "export/base/platform.h"
#include "export/captions/export_run.h"

namespace tekora::options {

enum ExitStatus { kExported = 0, kRefused = 1, kUsage = 2, kUnexpected = 3 };

// What each exit status means, as the help lists them.
struct ExitStatusMeaning {
  ExitStatus status;
  Message meaning;
};
inline constexpr ExitStatusMeaning kExitStatuses[] = {
    {kExported, Message::kExitExported},
    {kRefused, Message::kExitRefused},
    {kUsage, Message::kExitUsage},
    {kUnexpected, Message::kExitUnexpected},
};

struct Arguments {
  enum class Action { Export, List, ShowHelp, ShowVersion, UsageError };
  Action action = Action::UsageError;
  std::vector<std::string> drafts;           // Export: draft files or project folders
  bool all = false;                          // Export: --all, every project of the draft folders
  bool list = false;                         // --list
  std::vector<std::string> draftsDirs;       // --drafts-dir, in the order given
  std::optional<platform::LocalTime> since;  // --since
  std::string sinceText;                     // --since as given
  bool force = false;                        // --force
  std::optional<std::string> outputDir;      // --output-dir, when given
  std::optional<CaptionRule> captions;       // --captions, when given
  OutputFormat format = OutputFormat::Txt;
  CueShaping shaping;               // --pair-tracks, ..., --snap, --words, --karaoke
  bool words = false;               // --words
  bool karaoke = false;             // --karaoke
  TextKinds only = TextKinds::All;  // --only
  bool byteOrderMark = false;       // --bom
  bool csvRaw = false;              // --csv-raw
  ScriptConversion convert = ScriptConversion::None;  // --convert
  bool toStandardOutput = false;                      // --stdout
  bool showVersion = false;                           // --version
  std::string problem;                                // UsageError: what is wrong, for the message
  Language language = Language::English;              // the user's, for the run's log lines

  // --captions, or its default: auto, every editor's form.
  ExportOptions Options() const;
  // One draft, named by the user: the classic single run. Anything else is a batch.
  bool IsSingleRun() const { return !all && drafts.size() == 1; }
};

// How a problem names an option: by the option itself, unless a front end that shows its own
// names for them (the web page's settings) gives them here.
using OptionNames = std::map<std::string, std::string, std::less<>>;

// `args` excludes the program name.
Arguments ParseArguments(const std::vector<std::string>& args,
                         Language language = Language::English, const OptionNames& shown = {});

// "YYYY-MM-DD" or "YYYY-MM-DD HH:MM", local time.
std::optional<platform::LocalTime> ParseLocalTime(std::string_view text);

std::string UsageText(Language language = Language::English);
std::string VersionText();

}  // namespace tekora::options
