#include "cli/command_line.h"

#include <CLI/CLI.hpp>

#include <map>

namespace tekora::cli {
namespace {

constexpr const char* kDescription =
    "Writes the captions of a JianYing or CapCut draft (draft_content.json, or draft_info.json\n"
    "on macOS) into a new UTF-8 file named after the current time (YYYY-MM-DDHHNNjy.txt).\n"
    "By default it is the classic export: one line per text material, holding the words of the\n"
    "bracketed markup <size=...>[words]</size> of early JianYing versions.";

constexpr const char* kFooter =
    "Examples:\n"
    "  tekora-export draft_content.json\n"
    "  tekora-export --format srt --output-dir D:\\subtitles draft_content.json\n"
    "  tekora-export --captions auto draft_content.json\n"
    "  tekora-export --format vtt --stdout draft_content.json > captions.vtt\n"
    "\n"
    "The run's log lines go to standard output (to standard error with --stdout); notes and\n"
    "unexpected errors go to standard error.\n"
    "Exit status: 0 exported; 1 the draft was refused (missing, unreadable, encrypted, not JSON)\n"
    "or has no captions list; 2 wrong arguments; 3 unexpected error (unreadable draft, invalid\n"
    "UTF-8, output file that cannot be created or written).\n";

const std::map<std::string, CaptionRule> kRules = {{"classic", CaptionRule::Classic},
                                                   {"auto", CaptionRule::Auto}};

// The usage line first, then what the program does; the option names get room of their own.
class Layout : public CLI::Formatter {
 public:
  Layout() { column_width(24); }
  std::string make_usage(const CLI::App* app, std::string name) const override {
    return CLI::Formatter::make_usage(app, std::move(name)) + "\n" + app->get_description() +
           "\n";
  }
  std::string make_description(const CLI::App*) const override { return ""; }
};

// One of `names`, by its exact name; the help text lists them in the option's description.
template <typename Value>
CLI::Validator OneOf(const std::map<std::string, Value>& names) {
  return CLI::Validator(
      [names](std::string& given) -> std::string {
        if (names.count(given) != 0) return {};
        std::string known;
        for (const auto& [name, value] : names) known += (known.empty() ? "" : ", ") + name;
        return "'" + given + "' is not one of " + known;
      },
      "");
}

std::map<std::string, OutputFormat> FormatsByName() {
  std::map<std::string, OutputFormat> formats;
  for (const OutputFormat format : {OutputFormat::Txt, OutputFormat::Srt, OutputFormat::Vtt,
                                    OutputFormat::Lrc, OutputFormat::Json}) {
    formats.emplace(FormatName(format), format);
  }
  return formats;
}

// The names of --format and --captions, turned into their values once parsed.
struct Names {
  std::string format = "txt";
  std::string captions;
};

void Describe(CLI::App& app, Arguments& parsed, Names& names) {
  app.description(kDescription);
  app.footer(kFooter);
  app.formatter(std::make_shared<Layout>());
  app.set_help_flag("-h,--help", "show this help and exit");
  app.add_flag("--version", parsed.showVersion, "show the version and exit");
  CLI::Option* outputDir = app.add_option("--output-dir", parsed.outputDir,
                 "folder that receives the file (default: the current folder);\n"
                 "e.g. --output-dir D:\\subtitles")
                                          ->type_name("DIR")
                                          ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.add_option("--format", names.format,
                 "txt (default), srt, vtt, lrc or json; every format but the classic\n"
                 "txt follows the timeline, with times; e.g. --format srt")
      ->type_name("FORMAT")
      ->check(OneOf(FormatsByName()))
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.add_option("--captions", names.captions,
                 "classic: only bracketed captions (the default for txt);\n"
                 "auto: every editor's form, JSON text, markup or plain text (the\n"
                 "default for the other formats); e.g. --captions auto")
      ->type_name("RULE")
      ->check(OneOf(kRules))
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.add_flag("--stdout", parsed.toStandardOutput,
               "write the captions to standard output instead of a file; the log\n"
               "goes to standard error; e.g. --stdout --format srt")
      ->excludes(outputDir);
  app.add_option("DRAFT", parsed.draft, "the draft file, e.g. draft_content.json")
      ->type_name("");
}

}  // namespace

ExportOptions Arguments::Options() const {
  ExportOptions options;
  options.format = format;
  options.captions = captions.value_or(format == OutputFormat::Txt ? CaptionRule::Classic
                                                                   : CaptionRule::Auto);
  return options;
}

Arguments ParseArguments(const std::vector<std::string>& args) {
  Arguments parsed;
  Names names;
  CLI::App app{"", "tekora-export"};
  Describe(app, parsed, names);
  std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 takes them backwards
  Arguments outcome;  // only an export keeps what was parsed
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    outcome.action = Arguments::Action::ShowHelp;
    return outcome;
  } catch (const CLI::ParseError& error) {
    outcome.problem = error.what();
    return outcome;
  }
  if (parsed.showVersion) {
    outcome.action = Arguments::Action::ShowVersion;
    return outcome;
  }
  if (app.count("DRAFT") == 0) {
    outcome.problem = "no draft file given";
    return outcome;
  }
  parsed.format = FormatsByName().at(names.format);
  if (!names.captions.empty()) parsed.captions = kRules.at(names.captions);
  parsed.action = Arguments::Action::Export;
  return parsed;
}

std::string UsageText() {
  Arguments ignored;
  Names names;
  CLI::App app{"", "tekora-export"};
  Describe(app, ignored, names);
  return app.help();
}

std::string VersionText() { return "tekora-export 1.0.0\n"; }

}  // namespace tekora::cli
