// tekora-export: the caption export without the window.
#include <string>

#include "cli/command_line.h"
#include "cli/console.h"
#include "export/subtitle_export.h"

namespace {

enum ExitStatus { kExported = 0, kRefused = 1, kUsage = 2, kUnexpected = 3 };

int Export(const tekora::cli::Arguments& args) {
  const std::string outputFolder = args.outputDir ? *args.outputDir : tekora::cli::CurrentFolder();
  const tekora::ExportResult result = tekora::ReadSubtitlesFromFile(
      args.draft, outputFolder, [](std::string_view line) {
        std::string text(line);
        tekora::cli::WriteOut(text.append("\n"));
      });
  switch (result.outcome) {
    case tekora::ExportOutcome::Exported: return kExported;
    case tekora::ExportOutcome::Refused:
    case tekora::ExportOutcome::NoTexts: return kRefused;
    case tekora::ExportOutcome::Failed: break;
  }
  tekora::cli::WriteError(result.errorLine + "\n");
  return kUnexpected;
}

}  // namespace

int main(int argc, char** argv) {
  using Action = tekora::cli::Arguments::Action;
  const tekora::cli::Arguments args =
      tekora::cli::ParseArguments(tekora::cli::Utf8Arguments(argc, argv));
  switch (args.action) {
    case Action::ShowHelp: tekora::cli::WriteOut(tekora::cli::UsageText()); return kExported;
    case Action::ShowVersion: tekora::cli::WriteOut(tekora::cli::VersionText()); return kExported;
    case Action::UsageError:
      tekora::cli::WriteError("tekora-export: " + args.problem +
                              "\nTry 'tekora-export --help' for more information.\n");
      return kUsage;
    case Action::Export: break;
  }
  return Export(args);
}
