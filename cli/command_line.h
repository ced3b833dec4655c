// The arguments of tekora-export.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/messages.h"
#include "export/platform.h"
#include "export/export_run.h"

namespace tekora::cli {

enum ExitStatus { kExported = 0, kRefused = 1, kUsage = 2, kUnexpected = 3 };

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
  CueShaping shaping;               // --pair-tracks, --tracks, ..., --snap, --words, --karaoke
  bool words = false;               // --words
  bool karaoke = false;             // --karaoke
  TextKinds only = TextKinds::All;  // --only
  bool byteOrderMark = false;       // --bom
  bool toStandardOutput = false;    // --stdout
  bool showVersion = false;         // --version
  std::string problem;              // UsageError: what is wrong, for the message

  // --captions, or its default: auto, every editor's form.
  ExportOptions Options() const;
  // One draft, named by the user: the classic single run. Anything else is a batch.
  bool IsSingleRun() const { return !all && drafts.size() == 1; }
};

// `args` excludes the program name.
Arguments ParseArguments(const std::vector<std::string>& args,
                         Language language = Language::English);

// "YYYY-MM-DD" or "YYYY-MM-DD HH:MM", local time.
std::optional<platform::LocalTime> ParseLocalTime(std::string_view text);

std::string UsageText(Language language = Language::English);
std::string VersionText();

}  // namespace tekora::cli
