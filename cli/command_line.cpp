/*
 * Turns the argument list of a run into one Arguments value that says what to do, and builds the
 * help and version texts. Describe binds the options to an Arguments and a Names, so parsing fills
 * both. ParseArguments then handles help, parse errors and --version, checks what the parser
 * cannot, and only after that converts the texts in Names to a date, a format and a caption rule.
 * Problems come back as text in the result, not as exceptions. UsageText sets up the same options
 * without parsing, so help and parser cannot drift apart.
 */
#include "cli/command_line.h"

#include <CLI/CLI.hpp>

#include <map>

#include "tekora_version.h"

namespace tekora::cli {
namespace {

constexpr const char* kDescription =
    "Writes the captions of a JianYing or CapCut draft (draft_content.json, or draft_info.json\n"
    "on macOS) into a new UTF-8 file named after the current time (YYYY-MM-DDHHNNjy.txt).\n"
    "By default it is the classic export: one line per text material, holding the words of the\n"
    "bracketed markup <size=...>[words]</size> of early JianYing versions.\n"
    "DRAFT may also be a project folder, and several may be given: each file is then named\n"
    "after its project. --list and --all find the editors' draft folders by themselves.";

// The exit statuses listed here repeat ExitStatus in the header; a change to one needs the other.
constexpr const char* kFooter =
    "Examples:\n"
    "  tekora-export draft_content.json\n"
    "  tekora-export --format srt --output-dir D:\\subtitles draft_content.json\n"
    "  tekora-export --captions auto draft_content.json\n"
    "  tekora-export --format vtt --stdout draft_content.json > captions.vtt\n"
    "  tekora-export --list\n"
    "  tekora-export --all --format srt --since 2026-12-01 --output-dir D:\\subtitles\n"
    "  tekora-export --format srt \"D:\\JianyingPro Drafts\\my project\"\n"
    "\n"
    "The run's log lines go to standard output (to standard error with --stdout); notes and\n"
    "unexpected errors go to standard error.\n"
    "Exit status: 0 exported (or, of several, skipped because the file exists); 1 a draft was\n"
    "refused (missing, unreadable, encrypted, not JSON) or has no captions list; 2 wrong\n"
    "arguments; 3 unexpected error (unreadable draft, invalid UTF-8, output file that cannot be\n"
    "created or written).\n";

// Serves twice: its keys are what --captions accepts, and ParseArguments looks the value up here.
const std::map<std::string, CaptionRule> kRules = {{"classic", CaptionRule::Classic},
                                                   {"auto", CaptionRule::Auto}};

// The usage line first, then what the program does; the option names get room of their own.
class Layout : public CLI::Formatter {
 public:
  Layout() { column_width(24); }
  std::string make_usage(const CLI::App* app, std::string name) const override {
    // The description is appended here because CLI11 would otherwise print it above the usage
    // line.
    return CLI::Formatter::make_usage(app, std::move(name)) + "\n" + app->get_description() + "\n";
  }
  // Empty, or the description would appear twice in the help.
  std::string make_description(const CLI::App*) const override { return ""; }
};

// One of `names`, by its exact name; the help text lists them in the option's description.
template <typename Value>
CLI::Validator OneOf(const std::map<std::string, Value>& names) {
  // The map is captured by copy: the validator lives on in the option after a temporary such as
  // FormatsByName()'s result is gone.
  return CLI::Validator(
      [names](std::string& given) -> std::string {
        // To CLI11 an empty string means the value is accepted; any other text is the error
        // message.
        if (names.count(given) != 0) return {};
        std::string known;
        // The map is sorted, so the names come in alphabetical order: `--captions all` gives
        // "'all' is not one of auto, classic".
        for (const auto& [name, value] : names) known += (known.empty() ? "" : ", ") + name;
        return "'" + given + "' is not one of " + known;
      },
      "");
}

std::map<std::string, OutputFormat> FormatsByName() {
  std::map<std::string, OutputFormat> formats;
  // A format left out of this list is refused by --format, even if the enum has it.
  for (const OutputFormat format : {OutputFormat::Txt, OutputFormat::Srt, OutputFormat::Vtt,
                                    OutputFormat::Lrc, OutputFormat::Json}) {
    formats.emplace(FormatName(format), format);
  }
  return formats;
}

// The names of --format and --captions, turned into their values once parsed.
struct Names {
  // This default does not pass through the option's check, yet it is looked up like a given name,
  // so it must be a key of FormatsByName().
  std::string format = "txt";
  // Stays empty when --captions is not given, so that the default can depend on the format.
  std::string captions;
  std::string since;
};

// The options keep references to `parsed` and `names`, so both must outlive any parsing with
// `app`. The order of declaration matters too: excludes() and needs() take pointers to options
// that already exist.
void Describe(CLI::App& app, Arguments& parsed, Names& names) {
  app.description(kDescription);
  app.footer(kFooter);
  app.formatter(std::make_shared<Layout>());
  app.set_help_flag("-h,--help", "show this help and exit");
  app.add_flag("--version", parsed.showVersion, "show the version and exit");
  CLI::Option* outputDir =
      app.add_option("--output-dir", parsed.outputDir,
                     "folder that receives the file (default: the current folder);\n"
                     "e.g. --output-dir D:\\subtitles")
          ->type_name("DIR")
          ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  // With TakeLast a repeated option is no error: `--format srt --format vtt` means vtt.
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
  CLI::Option* toStandardOutput =
      app.add_flag("--stdout", parsed.toStandardOutput,
                   "write the captions to standard output instead of a file; the log\n"
                   "goes to standard error; e.g. --stdout --format srt")
          ->excludes(outputDir);
  CLI::Option* list = app.add_flag("--list", parsed.list,
                                   "list the projects of the draft folders, newest first: name,\n"
                                   "last change, captions, their form, folder; e.g. --list")
                          ->excludes(toStandardOutput)
                          ->excludes(outputDir);
  // Unlike --list, it may be combined with --output-dir, since it writes files.
  CLI::Option* all = app.add_flag("--all", parsed.all,
                                  "export every project of the draft folders, each into a file\n"
                                  "named after it; e.g. --all --format srt")
                         ->excludes(list)
                         ->excludes(toStandardOutput);
  app.add_option("--drafts-dir", parsed.draftsDirs,
                 "a draft folder (one folder per project) for --list and --all, instead\n"
                 "of the editors' own; may be repeated; e.g. --drafts-dir D:\\drafts")
      ->type_name("DIR");
  app.add_option("--since", names.since,
                 "with --all: only projects changed since then (local time);\n"
                 "e.g. --since 2026-12-01 or --since \"2026-12-01 18:30\"")
      ->type_name("DATE")
      ->needs(all);
  app.add_flag("--force", parsed.force,
               "replace files that exist (of several drafts, a project whose file\n"
               "exists is skipped otherwise); e.g. --all --force");
  // A name without dashes makes this a positional argument, and the vector behind it lets it take
  // several values.
  app.add_option("DRAFT", parsed.drafts, "draft files or project folders, e.g. draft_content.json")
      ->type_name("")
      ->excludes(list)
      ->excludes(all);
}

// What the option parser cannot tell by itself.
std::string Inconsistency(const Arguments& parsed) {
  // Returns the first problem found, or an empty string if the arguments fit together.
  if (!parsed.list && !parsed.all && parsed.drafts.empty()) return "no draft file given";
  if (!parsed.draftsDirs.empty() && !parsed.list && !parsed.all) {
    return "--drafts-dir goes with --list or --all";
  }
  if (parsed.toStandardOutput && parsed.drafts.size() > 1) return "--stdout takes one draft";
  for (const std::string& folder : parsed.draftsDirs) {
    if (folder.empty()) return "--drafts-dir: the folder's name is empty";
  }
  // An absent --output-dir is fine; only one given with an empty name is refused.
  if (parsed.outputDir && parsed.outputDir->empty())
    return "--output-dir: the folder's name is empty";
  return {};
}

// Gives -1 for an empty text or anything but digits, signs and spaces included. That lies outside
// every range ParseLocalTime checks, so it needs no error path of its own. Its callers pass at
// most four digits, which cannot overflow an int.
int Number(std::string_view digits) {
  int value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return digits.empty() ? -1 : value;
}

}  // namespace

std::optional<platform::LocalTime> ParseLocalTime(std::string_view text) {
  // Only these two lengths get through, which makes every fixed position read below valid: 10 is
  // the date alone, 16 the date with a time.
  if (text.size() != 10 && text.size() != 16) return std::nullopt;
  if (text[4] != '-' || text[7] != '-') return std::nullopt;
  // A date alone means midnight: "2026-12-01" becomes 2026, 12, 1, 0, 0.
  platform::LocalTime time{Number(text.substr(0, 4)), Number(text.substr(5, 2)),
                           Number(text.substr(8, 2)), 0, 0};
  if (text.size() == 16) {
    if ((text[10] != ' ' && text[10] != 'T') || text[13] != ':') return std::nullopt;
    time.hour = Number(text.substr(11, 2));
    time.minute = Number(text.substr(14, 2));
  }
  constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is tested before it indexes kDays; && stops at the first failure, so month 0 or 13
  // never reads outside the array.
  const bool valid = time.year >= 1970 && time.month >= 1 && time.month <= 12 && time.day >= 1 &&
                     time.day <= kDays[time.month - 1] && time.hour >= 0 && time.hour < 24 &&
                     time.minute >= 0 && time.minute < 60;
  if (!valid) return std::nullopt;
  return time;
}

ExportOptions Arguments::Options() const {
  ExportOptions options;
  options.format = format;
  // A given rule wins. Otherwise txt gets Classic and the rest Auto, so `--format srt` alone reads
  // with Auto.
  options.captions =
      captions.value_or(format == OutputFormat::Txt ? CaptionRule::Classic : CaptionRule::Auto);
  return options;
}

Arguments ParseArguments(const std::vector<std::string>& args) {
  Arguments parsed;
  Names names;
  CLI::App app{"", "tekora-export"};
  Describe(app, parsed, names);
  std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 takes them backwards
  // Its action starts as UsageError, so the failing paths below need only set the problem.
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
  // Comes before the consistency check, which would refuse a lone --version for having no draft.
  if (parsed.showVersion) {
    outcome.action = Arguments::Action::ShowVersion;
    return outcome;
  }
  if (const std::string problem = Inconsistency(parsed); !problem.empty()) {
    outcome.problem = problem;
    return outcome;
  }
  if (!names.since.empty()) {
    parsed.since = ParseLocalTime(names.since);
    if (!parsed.since) {
      outcome.problem =
          "--since: '" + names.since + "' is not a date (YYYY-MM-DD or YYYY-MM-DD HH:MM)";
      return outcome;
    }
  }
  // at() finds its key here and in the next line, because OneOf has already refused unknown names.
  parsed.format = FormatsByName().at(names.format);
  if (!names.captions.empty()) parsed.captions = kRules.at(names.captions);
  // --all and named drafts both end up as Export; `all` and `drafts` tell them apart.
  parsed.action = parsed.list ? Arguments::Action::List : Arguments::Action::Export;
  return parsed;
}

std::string UsageText() {
  // Nothing is parsed here; these two only give the options something to bind to.
  Arguments ignored;
  Names names;
  CLI::App app{"", "tekora-export"};
  Describe(app, ignored, names);
  return app.help();
}

// The texts are joined at compile time, so TEKORA_VERSION has to be a string literal.
std::string VersionText() { return "tekora-export " TEKORA_VERSION "\n"; }

}  // namespace tekora::cli
