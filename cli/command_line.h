// The arguments of tekora-export.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "export/subtitle_export.h"

namespace tekora::cli {

struct Arguments {
  enum class Action { Export, ShowHelp, ShowVersion, UsageError };
  Action action = Action::UsageError;
  std::string draft;                      // Export: the draft's path, possibly empty
  std::optional<std::string> outputDir;   // Export: --output-dir, when given
  std::optional<CaptionRule> captions;    // --captions, when given
  OutputFormat format = OutputFormat::Txt;
  bool toStandardOutput = false;          // --stdout
  bool showVersion = false;               // --version
  std::string problem;                    // UsageError: what is wrong, for the message

  // --captions, or its default: classic for txt, auto for the timed formats.
  ExportOptions Options() const;
};

// `args` excludes the program name.
Arguments ParseArguments(const std::vector<std::string>& args);

std::string UsageText();
std::string VersionText();

}  // namespace tekora::cli
