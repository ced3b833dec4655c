#include "cli/command_line.h"

#include <string_view>

#include "tekora_version.h"

namespace tekora::cli {
namespace {

constexpr std::string_view kOutputDir = "--output-dir";

Arguments UsageError(std::string problem) {
  Arguments result;
  result.problem = std::move(problem);
  return result;
}

}  // namespace

Arguments ParseArguments(const std::vector<std::string>& args) {
  Arguments result;
  std::vector<std::string> drafts;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
      drafts.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--help" || arg == "-h") {
      result.action = Arguments::Action::ShowHelp;
      return result;
    } else if (arg == "--version") {
      result.action = Arguments::Action::ShowVersion;
      return result;
    } else if (arg == kOutputDir) {
      if (i + 1 == args.size()) return UsageError("option --output-dir needs a folder");
      result.outputDir = args[++i];
    } else if (arg.starts_with(std::string(kOutputDir) + "=")) {
      result.outputDir = arg.substr(kOutputDir.size() + 1);
    } else {
      return UsageError("unknown option '" + arg + "'");
    }
  }
  if (drafts.empty()) return UsageError("no draft file given");
  if (drafts.size() > 1) return UsageError("one draft file at a time ('" + drafts[1] + "' is one too many)");
  result.action = Arguments::Action::Export;
  result.draft = drafts.front();
  return result;
}

std::string UsageText() {
  return "Usage: tekora-export [--output-dir DIR] DRAFT\n"
         "\n"
         "Writes the captions of a JianYing or CapCut draft (draft_content.json) into a new\n"
         "UTF-8 text file, one caption per line, named after the current time\n"
         "(YYYY-MM-DDHHNNjy.txt).\n"
         "\n"
         "Options:\n"
         "  --output-dir DIR  folder that receives the text file (default: the current folder)\n"
         "  -h, --help        show this help and exit\n"
         "  --version         show the version and exit\n"
         "\n"
         "The run's log lines go to standard output; an unexpected error goes to standard error.\n"
         "Exit status: 0 exported; 1 the draft was refused or has no captions list;\n"
         "2 wrong arguments; 3 unexpected error (unreadable draft, invalid UTF-8, output file\n"
         "that cannot be created or written).\n";
}

std::string VersionText() { return "tekora-export " TEKORA_VERSION "\n"; }

}  // namespace tekora::cli
