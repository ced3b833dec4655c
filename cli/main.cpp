// tekora-export: the caption export without the window.
#include <exception>
#include <new>
#include <string>

#include "cli/command_line.h"
#include "cli/console.h"
#include "cli/messages.h"
#include "cli/projects_run.h"
#include "export/export_error.h"
#include "export/subtitle_export.h"

namespace {

namespace cli = tekora::cli;

// --stdout: the captions are the program's output, so a failed write is the run's failure.
class StandardOutputSink : public tekora::ByteSink {
 public:
  void Write(std::string_view bytes) override {
    std::string reason;
    if (!cli::WriteOut(bytes, &reason)) {
      throw tekora::WriteError("Stream write error: standard output did not take the captions. " +
                               reason);
    }
  }
};

void WriteNotes(const tekora::ExportResult& result, const tekora::ExportOptions& options) {
  if (result.encrypted) {
    cli::WriteError(std::string("tekora-export: ").append(cli::kEncryptedAdvice).append("\n"));
  }
  if (!options.FollowsTimeline()) return;
  if (result.segmentsLeftOut > 0) {
    cli::WriteError(cli::NoteLine(std::to_string(result.segmentsLeftOut) +
                                  " timeline segment(s) left out: their text material is missing "
                                  "or empty, or their time range is missing, negative, not whole "
                                  "or too large"));
  }
  if (result.outcome == tekora::ExportOutcome::Exported && result.captions == 0) {
    cli::WriteError(cli::NoteLine("the draft's timeline holds no captions; the output is empty"));
  }
}

void Out(std::string_view text) { cli::WriteOut(text); }
void Err(std::string_view text) { cli::WriteError(text); }

int UsageError(const std::string& problem) {
  Err("tekora-export: " + problem + "\nTry 'tekora-export --help' for more information.\n");
  return cli::kUsage;
}

// --output-dir, or the current folder; empty when the current folder is gone (it was removed
// while this program stood in it): files must not land at the root instead.
std::string OutputFolder(const cli::Arguments& args) {
  return args.outputDir ? *args.outputDir : cli::CurrentFolder();
}

constexpr const char* kNoCurrentFolder =
    "the current folder no longer exists; name the output folder with --output-dir";

// One draft named by the user: the classic run, its log lines on standard output.
int ExportOne(const cli::Arguments& args) {
  const tekora::ExportOptions options = args.Options();
  std::string draft = args.drafts.front();
  if (tekora::platform::IsFolder(draft)) {
    draft = tekora::ProjectAt(draft, [](std::string_view note) { Err(cli::NoteLine(note)); }).draft;
    if (draft.empty() && tekora::IsProjectFolder(args.drafts.front())) {
      Err("tekora-export: \"" + args.drafts.front() +
          "\" holds no draft_content.json or draft_info.json\n");
    }
  }
  const bool toStandardOutput = args.toStandardOutput;
  StandardOutputSink standardOutput;
  tekora::ExportTarget target;
  if (toStandardOutput) {
    target.stream = &standardOutput;
  } else {
    const std::string folder = OutputFolder(args);
    if (folder.empty()) return UsageError(kNoCurrentFolder);
    target.file = tekora::OutputFileName(folder, tekora::platform::LocalNow(), options.format);
  }
  const tekora::ExportResult result =
      tekora::RunExport(draft, options, target, [&](std::string_view line) {
        std::string text(line);
        text += '\n';
        if (toStandardOutput) {
          cli::WriteError(text);  // a pipe gets only the captions
        } else {
          cli::WriteOut(text);
        }
      });
  WriteNotes(result, options);
  switch (result.outcome) {
    case tekora::ExportOutcome::Exported: return cli::kExported;
    case tekora::ExportOutcome::Refused:
    case tekora::ExportOutcome::NoTexts: return cli::kRefused;
    case tekora::ExportOutcome::Failed: break;
  }
  cli::WriteError(result.errorLine + "\n");
  return cli::kUnexpected;
}

int Main(int argc, char** argv) {
  using Action = cli::Arguments::Action;
  cli::PrepareStandardStreams();
  const cli::Arguments args = cli::ParseArguments(cli::Utf8Arguments(argc, argv));
  switch (args.action) {
    case Action::ShowHelp: cli::WriteOut(cli::UsageText()); return cli::kExported;
    case Action::ShowVersion: cli::WriteOut(cli::VersionText()); return cli::kExported;
    case Action::UsageError: return UsageError(args.problem);
    case Action::List: return cli::ListProjects(cli::DraftFolders(args, Err), Out, Err);
    case Action::Export: break;
  }
  if (args.IsSingleRun()) return ExportOne(args);
  const std::string outputFolder = OutputFolder(args);
  if (outputFolder.empty()) return UsageError(kNoCurrentFolder);
  const std::vector<std::string> folders =
      args.all ? cli::DraftFolders(args, Err) : std::vector<std::string>{};
  if (args.all && folders.empty()) return cli::kRefused;
  return cli::ExportProjects(cli::ProjectsToExport(args, folders, Err), args, outputFolder, Err);
}

}  // namespace

int main(int argc, char** argv) {
  // The export reports its own errors; this is for what the listing and the option parser meet.
  try {
    return Main(argc, argv);
  } catch (const std::bad_alloc&) {
    cli::WriteError("EOutOfMemory: Out of memory\n");
  } catch (const std::exception& error) {
    cli::WriteError(std::string("Exception: ") + error.what() + "\n");
  }
  return cli::kUnexpected;
}
