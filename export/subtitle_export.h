// One export run: from a draft file to a text file of its captions, one per line.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "export/platform.h"

namespace tekora {

// Appends one line to the run's log (the window's log pane, or standard output).
using LogSink = std::function<void(std::string_view line)>;

enum class ExportOutcome {
  Exported,    // ended with the success line and the output file's name
  Refused,     // ended on a refusal line; no output file was made
  NoTexts,     // the draft has no usable materials.texts; the output file is empty
  Failed,      // an unexpected error ended the run; see ExportResult::errorLine
};

struct ExportResult {
  ExportOutcome outcome = ExportOutcome::Refused;
  std::string errorLine;   // "<class name>: <message>" when Failed, otherwise empty
  std::string outputFile;  // the name formed at the start of the run
};

// Runs one export of the draft `fileName` into `outputFolder`, reporting every step through
// `appendLine`. Never throws for anything the draft, the folder or the file system can do.
ExportResult ReadSubtitlesFromFile(std::string_view fileName, std::string_view outputFolder,
                                   const LogSink& appendLine);

// The output file of a run started at `now`: the folder, the separator, "YYYY-MM-DDHHNN" and
// "jy.txt", e.g. 2024-12-140905jy.txt for 14 December 2024 at 09:05.
std::string OutputFileName(std::string_view outputFolder, const platform::LocalTime& now);

}  // namespace tekora
