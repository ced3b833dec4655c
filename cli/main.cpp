// tekora-export: the caption export without the window.
#include <algorithm>
#include <exception>
#include <new>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "export/options/arguments.h"
#include "cli/console.h"
#include "cli/stderr_lines.h"
#include "cli/projects_run.h"
#include "cli/terminal_text.h"
#include "export/batch/batch_output.h"
#include "export/base/export_error.h"
#include "export/captions/export_run.h"
#include "export/base/output_names.h"
#include "export/batch/project_folders.h"
#include "export/captions/result_notes.h"

namespace {

namespace cli = tekora::cli;
namespace options = tekora::options;
using tekora::Language;
using tekora::Message;

// --stdout: the captions are the program's output, so a failed write is the run's failure.
class StandardOutputSink : public tekora::ByteSink {
 public:
  void Write(std::string_view bytes) override {
    std::string reason;
    if (!cli::WriteOut(bytes, &reason)) {
      throw tekora::WriteError(
          "Stream write error: standard output did not take the captions. " + reason,
          {Message::kStandardOutputRefused,
           {},
           tekora::Note::Kind::Aside,
           {{Message::kReasonSystem, {reason}}}});
    }
  }
};

void WriteNotes(const tekora::ExportResult& result, const tekora::ExportOptions& options,
                Language language) {
  for (const tekora::ResultNote& note : tekora::NotesOf(result, options, language)) {
    // Notes may name paths and ids from the draft: shown harmless.
    const std::string text = cli::Shown(note.text, 2000);
    cli::WriteError(note.problem ? cli::ProblemLine(text) : cli::NoteLine(language, text));
  }
}

void Out(std::string_view text) { cli::WriteOut(text); }
void Err(std::string_view text) { cli::WriteError(text); }

int UsageError(const std::string& problem, Language language) {
  Err(cli::ProblemLine(problem) + tekora::Say(language, Message::kTryHelp) + "\n");
  return options::kUsage;
}

// --output-dir, or the current folder; empty when the current folder is gone (it was removed
// while this program stood in it): files must not land at the root instead.
std::string OutputFolder(const options::Arguments& args) {
  return args.outputDir ? *args.outputDir : cli::CurrentFolder();
}

// The file of a single run into `folder`: the classic run's is named after the minute it starts,
// as the window names it; any other run of a project's draft after the project, as a batch names
// it; a draft outside a project folder after the minute too.
std::string SingleRunFile(const std::string& folder, const tekora::Project& project,
                          const tekora::ExportOptions& options) {
  if (!options.FollowsTimeline() || project.folder.empty()) {
    return tekora::OutputFileName(folder, tekora::platform::LocalNow(), options.format);
  }
  const std::string extension(tekora::FormatExtension(options.format));
  return tekora::platform::JoinPath(folder, tekora::OutputNames().For(project.name, extension));
}

// One draft named by the user, its log lines on standard output. The classic run replaces the
// file of the same minute, as the window does; any other leaves it and takes "name (2)".
int ExportOne(const options::Arguments& args, Language language) {
  const tekora::ExportOptions options = args.Options();
  const tekora::NoteSink note = [language](const tekora::Note& n) {
    Err(cli::NoteLine(language, n.In(language)));
  };
  const tekora::Project project = tekora::ProjectAt(args.drafts.front(), note);
  if (project.draft.empty() && tekora::platform::IsFolder(args.drafts.front())) {
    const bool classic = !options.FollowsTimeline();
    if (!classic || tekora::IsProjectFolder(args.drafts.front())) {
      Err(cli::ProblemLine(
          tekora::Say(language, Message::kNoDraftInProject, {args.drafts.front()})));
    }
    if (!classic) return options::kRefused;
  }
  const bool toStandardOutput = args.toStandardOutput;
  StandardOutputSink standardOutput;
  tekora::ExportTarget target;
  if (!project.folder.empty()) target.projectName = project.name;
  if (toStandardOutput) {
    target.stream = &standardOutput;
  } else {
    const std::string folder = OutputFolder(args);
    if (folder.empty())
      return UsageError(tekora::Say(language, Message::kNoCurrentFolder), language);
    target.file = SingleRunFile(folder, project, options);
    target.numberIfTaken = options.FollowsTimeline() && !args.force;
  }
  const tekora::ExportResult result =
      tekora::RunExport(project.draft, options, target, [&](std::string_view line) {
        std::string text(line);
        text += '\n';
        if (toStandardOutput) {
          cli::WriteError(text);  // a pipe gets only the captions
        } else {
          cli::WriteOut(text);
        }
      });
  WriteNotes(result, options, language);
  if (result.outcome == tekora::ExportOutcome::Failed && !options.FollowsTimeline()) {
    cli::WriteError(result.errorLine + "\n");
  }
  return cli::StatusOf(tekora::KindOf(result));
}

// Started from Explorer, the console closes as soon as the program ends: a short help, and the
// window stays until the user has read it.
int ShowHelpAndWait(Language language) {
  Out(tekora::Say(language, Message::kDoubleClickHelp) + "\n" +
      tekora::Say(language, Message::kPressAKey) + "\n");
  cli::WaitForKey();
  return options::kUsage;
}

int Main(int argc, char** argv) {
  using Action = options::Arguments::Action;
  cli::PrepareStandardStreams();
  const Language language = cli::UserLanguage();
  const std::vector<std::string> arguments = cli::Utf8Arguments(argc, argv);
  if (arguments.empty() && cli::OwnsItsConsole()) return ShowHelpAndWait(language);
  const options::Arguments args = options::ParseArguments(arguments, language);
  switch (args.action) {
    case Action::ShowHelp: cli::WriteOut(options::UsageText(language)); return options::kExported;
    case Action::ShowVersion: cli::WriteOut(options::VersionText()); return options::kExported;
    case Action::UsageError: return UsageError(args.problem, language);
    case Action::List: {
      const cli::Reporter reporter{language, Out, Err};
      return cli::ListProjects(cli::DraftFolders(args, reporter), reporter,
                               cli::OutputIsTerminal());
    }
    case Action::Export: break;
  }
  if (args.IsSingleRun()) return ExportOne(args, language);
  const std::string outputFolder = OutputFolder(args);
  if (outputFolder.empty()) {
    return UsageError(tekora::Say(language, Message::kNoCurrentFolder), language);
  }
  const cli::Reporter reporter{language, Out, Err};
  std::optional<std::int64_t> since;
  if (args.since) {
    since = tekora::platform::MicrosecondsAt(*args.since);
    if (!since) {
      return UsageError(tekora::Say(language, Message::kSinceNotConvertible, {args.sinceText}),
                        language);
    }
  }
  const std::vector<std::string> folders =
      args.all ? cli::DraftFolders(args, reporter) : std::vector<std::string>{};
  if (args.all && folders.empty()) return options::kRefused;
  const std::vector<tekora::Project> projects =
      cli::ProjectsToExport(args, folders, since, reporter);
  return cli::ExportProjects(projects, args, outputFolder, folders, reporter);
}

}  // namespace

int main(int argc, char** argv) {
  // The export reports its own errors; this is for what the listing and the option parser meet.
  try {
    return Main(argc, argv);
  } catch (...) {
    cli::WriteError(tekora::CurrentErrorLine() + "\n");
  }
  return options::kUnexpected;
}
