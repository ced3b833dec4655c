/*
 * Turns the command line of tekora-export into one Arguments value, and words the help and version
 * texts. Describe declares the options on a CLI11 app bound to two targets: flags and plain
 * strings land in Arguments directly, while values that still need converting or checking wait as
 * text in Names. ParseArguments then runs in a fixed order: parse, refuse clashing options,
 * convert the names to values, and let ReadShaping check the numbers against the chosen format and
 * caption rule. The first problem found ends the run of checks and is returned as a worded
 * UsageError. UsageText builds the same app without parsing, so help and parser share one
 * description.
 */
#include "export/base/decimal.h"
#include "export/options/arguments.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <functional>
#include <map>

#include "tekora_version.h"

namespace tekora::options {
namespace {

// OneOf looks a value up in lower case, so a key written with a capital letter here could not be
// matched.
const std::map<std::string, CaptionRule> kRules = {{"classic", CaptionRule::Classic},
                                                   {"auto", CaptionRule::Auto}};
const std::map<std::string, TextKinds> kKinds = {{"captions", TextKinds::Captions},
                                                 {"text", TextKinds::Text}};

// The usage line first, then what the program does; the option names get room of their own.
class Layout : public CLI::Formatter {
 public:
  explicit Layout(Language language) {
    column_width(24);
    // The first argument of each label is CLI11's own lookup key and must stay in English; only
    // the second is shown to the user.
    label("Usage", Say(language, Message::kHelpUsageLabel));
    label("OPTIONS", Say(language, Message::kHelpOptionsLabel));
    label("Positionals", Say(language, Message::kHelpPositionalsLabel));
  }
  std::string make_usage(const CLI::App* app, std::string name) const override {
    // The description is printed here, after the usage line, and make_description below returns
    // nothing so that it does not appear a second time above it.
    return CLI::Formatter::make_usage(app, std::move(name)) + "\n" + app->get_description() + "\n";
  }
  std::string make_description(const CLI::App*) const override { return ""; }
};

std::string LowerCase(std::string text) {
  for (char& c : text) {
    // Only ASCII letters change, whatever the locale is; the bytes of UTF-8 text pass through
    // untouched.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// One of `names`, in any case; the help text lists them in the option's description.
template <typename Value>
CLI::Validator OneOf(const std::map<std::string, Value>& names, Language language) {
  // The validator returns an empty string for success and the error text otherwise. It also
  // rewrites the value to the table's spelling, which options added with transform keep, so "SRT"
  // would be stored as "srt". The lambda copies the map because the callers pass temporaries that
  // are gone before parsing starts.
  return CLI::Validator(
      [names, language](std::string& given) -> std::string {
        if (names.count(LowerCase(given)) != 0) {
          given = LowerCase(given);
          return {};
        }
        std::string known;
        for (const auto& [name, value] : names) known += (known.empty() ? "" : ", ") + name;
        return Say(language, Message::kNotOneOf, {given, known});
      },
      "");
}

std::map<std::string, OutputFormat> FormatsByName() {
  std::map<std::string, OutputFormat> formats;
  // Of two rows with the same name, emplace keeps the first.
  for (const FormatRow& row : Formats()) formats.emplace(row.name, row.format);
  return formats;
}

// --format's help: what it is, then a line for each format of the table, the names in a column
// with two spaces or more after each (the manual page keeps such lines as rows).
std::string FormatHelp(Language language) {
  std::size_t longest = 0;
  // The longest name must be known before the first row is written, since it sets the column where
  // the help texts start. With a longest name of 4, a 3-letter name is followed by 4 + 2 - 3 = 3
  // spaces and the longest one by 2.
  for (const FormatRow& row : Formats()) longest = std::max(longest, row.name.size());
  std::string help = Say(language, Message::kHelpFormat);
  for (const FormatRow& row : Formats()) {
    help.append("\n  ").append(row.name);
    help.append(longest + 2 - row.name.size(), ' ').append(row.help.In(language));
  }
  return help;
}

std::map<std::string, ScriptConversion> ConversionsByName() {
  std::map<std::string, ScriptConversion> conversions;
  for (const ConversionRow& row : ScriptConversions()) {
    conversions.emplace(row.name, row.conversion);
  }
  return conversions;
}

// --convert's help: what it does, then a line for each configuration.
std::string ConvertHelp(Language language) {
  std::string help = Say(language, Message::kHelpConvert);
  for (const ConversionRow& row : ScriptConversions()) {
    help.append("\n  ").append(row.name);
    // The width is fixed here, unlike in FormatHelp: a 5-letter name gets 2 spaces. A name may
    // have at most seven characters, because the subtraction is unsigned and would wrap round to a
    // huge count beyond that.
    help.append(7 - row.name.size(), ' ').append(Say(language, row.help));
  }
  return help;
}

// The names of --format and --captions, turned into their values once parsed.
struct Names {
  // The default has to be a name in the format table, since ParseArguments looks it up like a
  // given one. The strings below start empty, which stands for an option that was not used.
  std::string format = "txt";
  std::string captions;
  std::string since;
  std::string tracks;
  std::string maxChars;
  std::string maxLines;
  std::string minGap;
  std::string offset;
  std::string only;
  std::string convert;
};

// The help's list of exit statuses, from the one table of them.
std::string ExitStatusHelp(Language language) {
  std::string help = Say(language, Message::kHelpExitStatus);
  for (const ExitStatusMeaning& row : kExitStatuses) {
    help.append("\n  ").append(std::to_string(row.status)).append("  ");
    help.append(Say(language, row.meaning));
  }
  return help + "\n";
}

// CLI11 keeps references to the fields of `parsed` and `names` and writes to them during the
// parse, so both must outlive `app`. The callers declare them before it for that reason.
void Describe(CLI::App& app, Arguments& parsed, Names& names, Language language) {
  const auto say = [language](Message message) { return Say(language, message); };
  app.description(say(Message::kHelpDescription));
  app.footer(say(Message::kHelpFooter) + "\n" + ExitStatusHelp(language));
  app.formatter(std::make_shared<Layout>(language));
  // These defaults are copied into an option when it is added, so the group must be set before the
  // options below.
  app.option_defaults()->group(say(Message::kHelpOptionsLabel));
  app.set_help_flag("-h,--help", say(Message::kHelpHelp));
  // Only - and -- start options: on Windows CLI11 would also take /x for one, and a draft's path
  // may start with / there too ("/drafts/d1.json", a folder of the current drive).
  app.allow_windows_style_options(false);
  // With TakeLast a repeated option is no error: "-f txt -f srt" gives srt.
  const auto last = CLI::MultiOptionPolicy::TakeLast;
  app.add_flag("--version", parsed.showVersion, say(Message::kHelpVersion));
  app.add_option("-o,--output-dir", parsed.outputDir, say(Message::kHelpOutputDir))
      ->type_name("DIR")
      ->multi_option_policy(last);
  app.add_option("-f,--format", names.format, FormatHelp(language))
      ->type_name("FORMAT")
      ->transform(OneOf(FormatsByName(), language))
      ->multi_option_policy(last);
  app.add_option("--captions", names.captions, say(Message::kHelpCaptions))
      ->type_name("RULE")
      ->transform(OneOf(kRules, language))
      ->multi_option_policy(last);
  app.add_flag("--stdout", parsed.toStandardOutput, say(Message::kHelpStdout));
  app.add_flag("--list", parsed.list, say(Message::kHelpList));
  app.add_flag("--all", parsed.all, say(Message::kHelpAll));
  // One folder per use, so that a DRAFT after it stays a DRAFT.
  app.add_option("--drafts-dir", parsed.draftsDirs, say(Message::kHelpDraftsDir))
      ->type_name("DIR")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app.add_option("--since", names.since, say(Message::kHelpSince))->type_name("DATE");
  app.add_flag("--force", parsed.force, say(Message::kHelpForce));
  app.add_flag("--pair-tracks", parsed.shaping.pairTracks, say(Message::kHelpPairTracks));
  app.add_option("--tracks", names.tracks, say(Message::kHelpTracks))
      ->type_name("LIST")
      ->multi_option_policy(last);
  app.add_flag("--split-tracks", parsed.shaping.splitTracks, say(Message::kHelpSplitTracks));
  app.add_option("--max-chars", names.maxChars, say(Message::kHelpMaxChars))
      ->type_name("N")
      ->multi_option_policy(last);
  app.add_option("--max-lines", names.maxLines, say(Message::kHelpMaxLines))
      ->type_name("M")
      ->multi_option_policy(last);
  app.add_option("--min-gap", names.minGap, say(Message::kHelpMinGap))
      ->type_name("F")
      ->multi_option_policy(last);
  app.add_option("--offset", names.offset, say(Message::kHelpOffset))
      ->type_name("TIME")
      ->multi_option_policy(last);
  app.add_flag("--snap", parsed.shaping.snap, say(Message::kHelpSnap));
  app.add_flag("--bom", parsed.byteOrderMark, say(Message::kHelpBom));
  app.add_flag("--csv-raw", parsed.csvRaw, say(Message::kHelpCsvRaw));
  app.add_option("--only", names.only, say(Message::kHelpOnly))
      ->type_name("KIND")
      ->check(OneOf(kKinds, language))
      ->multi_option_policy(last);
  app.add_flag("--words", parsed.words, say(Message::kHelpWords));
  app.add_flag("--karaoke", parsed.karaoke, say(Message::kHelpKaraoke));
  app.add_option("--convert", names.convert, ConvertHelp(language))
      ->type_name("CONFIG")
      ->transform(OneOf(ConversionsByName(), language))
      ->multi_option_policy(last);
  app.add_option("DRAFT", parsed.drafts, say(Message::kHelpDraft))->type_name("");
}

// Options that cannot go together, each pair once, in the order they are checked.
struct Exclusion {
  const char* first;
  const char* second;
  // A plain function pointer is enough because the lambdas in the table capture nothing, and it
  // lets the table be constexpr.
  bool (*applies)(const Arguments&);
};

constexpr Exclusion kExclusions[] = {
    {"--list", "--all", [](const Arguments& a) { return a.list && a.all; }},
    {"--list", "DRAFT", [](const Arguments& a) { return a.list && !a.drafts.empty(); }},
    {"--all", "DRAFT", [](const Arguments& a) { return a.all && !a.drafts.empty(); }},
    {"--stdout", "--output-dir",
     [](const Arguments& a) { return a.toStandardOutput && a.outputDir.has_value(); }},
    {"--stdout", "--list", [](const Arguments& a) { return a.toStandardOutput && a.list; }},
    {"--stdout", "--all", [](const Arguments& a) { return a.toStandardOutput && a.all; }},
    {"--list", "--output-dir",
     [](const Arguments& a) { return a.list && a.outputDir.has_value(); }},
    {"--split-tracks", "--stdout",
     [](const Arguments& a) { return a.shaping.splitTracks && a.toStandardOutput; }},
    {"--words", "--karaoke", [](const Arguments& a) { return a.words && a.karaoke; }},
};

// What the option parser cannot tell by itself.
std::string Inconsistency(const Arguments& parsed, Language language) {
  // The first pair that applies is the one reported, so the table's order decides which message a
  // command line with several clashes gets.
  for (const Exclusion& exclusion : kExclusions) {
    if (exclusion.applies(parsed)) {
      return Say(language, Message::kCannotGoTogether, {exclusion.first, exclusion.second});
    }
  }
  // DRAFT together with --list or --all was refused by the table above, so from here on a run has
  // either drafts or one of those two flags.
  if (!parsed.list && !parsed.all && parsed.drafts.empty()) {
    return Say(language, Message::kNoDraftGiven);
  }
  if (!parsed.draftsDirs.empty() && !parsed.list && !parsed.all) {
    return Say(language, Message::kDraftsDirWithoutListOrAll);
  }
  // The table has already ruled out --stdout with --list or --all, which leaves several named
  // drafts as the other way to get more than one output.
  if (parsed.toStandardOutput && parsed.drafts.size() > 1) {
    return Say(language, Message::kStdoutTakesOneDraft);
  }
  for (const std::string& folder : parsed.draftsDirs) {
    if (folder.empty()) return Say(language, Message::kEmptyFolderName, {"--drafts-dir"});
  }
  if (parsed.outputDir && parsed.outputDir->empty()) {
    return Say(language, Message::kEmptyFolderName, {"--output-dir"});
  }
  return {};
}

// How many single-character edits (insert, delete, replace) turn `a` into `b`.
std::size_t EditDistance(std::string_view a, std::string_view b) {
  // One row of the usual edit-distance table is enough: before pass i, row[j] holds the cost of
  // turning the first i - 1 characters of `a` into the first j of `b`. The first row is 0, 1, 2,
  // ..., the cost of inserting j characters.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    // `diagonal` keeps the previous row's value at j - 1, which the loop has overwritten by the
    // time it is needed. The three choices in the minimum are a deletion, an insertion, and a
    // replacement that is free when the characters match.
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// The option a mistyped or shortened one most likely meant: one the given name begins (--output
// for --output-dir), or one a few edits away (--fromat); nothing when none is close.
std::optional<std::string> NearestOption(const CLI::App& app, std::string_view given) {
  // Arguments of fewer than four characters, such as "--m", get no suggestion, and neither do
  // those starting with a single dash.
  if (!given.starts_with("--") || given.size() < 4) return std::nullopt;
  // The value after '=' would count as extra edits, so "--fromat=txt" is compared as "--fromat".
  given = given.substr(0, given.find('='));
  std::optional<std::string> nearest;
  std::size_t best = 3;  // at most two edits
  for (const CLI::Option* option : app.get_options()) {
    for (const std::string& name : option->get_lnames()) {
      const std::string known = "--" + name;
      // A beginning of a known name counts as distance 0 and beats a misspelling. "--fromat" is 2
      // edits from "--format" and still passes the limit of 3. As the comparison is strict, the
      // option added first wins a tie: "--max" suggests --max-chars, not --max-lines.
      const std::size_t distance = known.starts_with(given) ? 0 : EditDistance(given, known);
      if (distance < best) {
        best = distance;
        nearest = known;
      }
    }
  }
  return nearest;
}

// The parser's own complaint in the user's language where it is one of ours to word.
std::string ParseProblem(const CLI::App& app, const CLI::ParseError& error, Language language) {
  std::string what = error.what();
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
    // CLI11 puts the option's name and a colon before this complaint, so the text up to the colon
    // is the name to show.
    return Say(language, Message::kMissingValue, {what.substr(0, what.find(':'))});
  }
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {  // "...not expected: --x"
    const std::size_t colon = what.find(": ");
    // Should the text have no ": ", all of it is shown rather than nothing.
    const std::string given = colon == std::string::npos ? what : what.substr(colon + 2);
    if (const std::optional<std::string> meant = NearestOption(app, given)) {
      return Say(language, Message::kDidYouMean, {given, *meant});
    }
    return Say(language, Message::kUnknownArgument, {given});
  }
  // Other errors keep CLI11's wording. A value refused by OneOf comes this way too, with the
  // message that was already worded in the user's language.
  return what;
}

// A whole number of at most nine digits, at least `least`.
std::optional<std::uint32_t> Count(std::string_view digits, std::uint32_t least) {
  const std::optional<std::uint64_t> value = DigitsValue(digits, 9);
  // Nine digits stay below 1,000,000,000, so the cast to 32 bits loses nothing.
  if (!value || *value < least) return std::nullopt;
  return static_cast<std::uint32_t>(*value);
}

// "2" or "1,3": text-track numbers from 1.
std::optional<std::vector<std::uint32_t>> TrackList(std::string_view text) {
  std::vector<std::uint32_t> numbers;
  // For "1,3" the parts start at 0 and 2, and `at` becomes 4, past the size of 3, which ends the
  // loop. The test is <= so that a comma at the end still leads to a last, empty part being
  // checked instead of being dropped unnoticed.
  for (std::size_t at = 0; at <= text.size();) {
    // Without a further comma, find returns npos; capping it at the size makes the last part end
    // there and keeps comma + 1 from wrapping to 0, which would start the list again.
    const std::size_t comma = std::min(text.find(',', at), text.size());
    const std::optional<std::uint32_t> number = Count(text.substr(at, comma - at), 1);
    if (!number) return std::nullopt;
    numbers.push_back(*number);
    at = comma + 1;
  }
  return numbers;
}

// An option as a problem names it.
std::string OptionShown(const OptionNames& shown, std::string_view option) {
  // The map's std::less<> lets it be searched with a string_view without building a string.
  const auto found = shown.find(option);
  return found == shown.end() ? std::string(option) : found->second;
}

// The shaping options' values, checked; what is wrong with them, or nothing.
std::string ReadShaping(const CLI::App& app, const Names& names, Arguments& parsed,
                        Language language, const OptionNames& shown) {
  // Format and captions must already be set in `parsed`, because the later checks ask the format
  // table and Options() about them. Whether an option was given is asked of `app`, not read from
  // its text, so an empty value is checked like any other instead of passing for an absent option.
  CueShaping& shaping = parsed.shaping;
  if (app.count("--tracks") > 0) {
    const auto numbers = TrackList(names.tracks);
    if (!numbers) return Say(language, Message::kNotATrackList, {names.tracks});
    shaping.tracks = *numbers;
  }
  const struct {
    const char* option;
    const std::string& given;
    // The smallest value allowed: a gap of 0 frames is accepted, while a limit of 0 characters or
    // lines is refused.
    std::uint32_t least;
    std::function<void(std::uint32_t)> keep;
  } counts[] = {
      {"--max-chars", names.maxChars, 1, [&](std::uint32_t n) { shaping.maxChars = n; }},
      {"--max-lines", names.maxLines, 1, [&](std::uint32_t n) { shaping.maxLines = n; }},
      {"--min-gap", names.minGap, 0, [&](std::uint32_t n) { shaping.minGapFrames = n; }},
  };
  for (const auto& count : counts) {
    if (app.count(count.option) == 0) continue;
    const std::optional<std::uint32_t> value = Count(count.given, count.least);
    if (!value) {
      return Say(language, Message::kNotACount,
                 {OptionShown(shown, count.option), count.given, std::to_string(count.least)});
    }
    count.keep(*value);
  }
  if (app.count("--offset") > 0) {
    shaping.offset = ParseTimeOffset(names.offset);
    if (!shaping.offset) {
      return Say(language, Message::kNotATimeOffset,
                 {OptionShown(shown, "--offset"), names.offset});
    }
  }
  if (app.count("--max-lines") > 0 && app.count("--max-chars") == 0) {
    return Say(language, Message::kNeedsOption,
               {OptionShown(shown, "--max-lines"), OptionShown(shown, "--max-chars")});
  }
  // IsSingleRun is also false when no draft is named, so this refuses --split-tracks with --list
  // as well as with --all or several drafts.
  if (shaping.splitTracks && !parsed.IsSingleRun()) {
    return Say(language, Message::kTakesOneDraft, {"--split-tracks"});
  }
  if (parsed.byteOrderMark && FormatOf(parsed.format).byteOrderMark == ByteOrderMark::Never) {
    return Say(language, Message::kBomNotForFormat, {FormatName(parsed.format)});
  }
  if (parsed.csvRaw && !FormatOf(parsed.format).guardsFormulas) {
    return Say(language, Message::kCsvRawNotForFormat, {FormatName(parsed.format)});
  }
  // The question is put to the finished ExportOptions, so a default caption rule counts the same
  // as a given one. The loop then names the first of these options that was used, in the order of
  // this list and not of the command line. It goes by use, so even "--min-gap 0" is refused here.
  if (!parsed.Options().FollowsTimeline()) {
    for (const char* option :
         {"--pair-tracks", "--tracks", "--split-tracks", "--max-chars", "--max-lines", "--min-gap",
          "--offset", "--snap", "--only", "--words", "--karaoke", "--convert"}) {
      if (app.count(option) > 0) return Say(language, Message::kNotWithClassic, {option});
    }
  }
  if (parsed.karaoke && !FormatOf(parsed.format).karaoke) {
    return Say(language, Message::kKaraokeNotForFormat, {FormatName(parsed.format)});
  }
  if (parsed.words && !FormatOf(parsed.format).timed) {
    return Say(language, Message::kWordsNotForFormat, {FormatName(parsed.format)});
  }
  // The exclusion table has refused --words with --karaoke, so at most one of these two
  // assignments takes effect.
  if (parsed.words) shaping.words = WordTimings::PerWord;
  if (parsed.karaoke) shaping.words = WordTimings::Karaoke;
  return {};
}

// A date's or time's part, or -1.
int Number(std::string_view digits) {
  const std::optional<std::uint64_t> value = DigitsValue(digits, 4);
  return value ? static_cast<int>(*value) : -1;
}

}  // namespace

std::optional<platform::LocalTime> ParseLocalTime(std::string_view text) {
  // The length must be settled first, since the fixed positions read below, up to text[13], exist
  // only in texts of these sizes.
  if (text.size() != 10 && text.size() != 16) return std::nullopt;
  if (text[4] != '-' || text[7] != '-') return std::nullopt;
  // In "2024-05-06 07:08" the parts start at 0, 5, 8, 11 and 14. A part that is not a number
  // becomes -1, which the range checks below refuse, so no part needs a test of its own.
  platform::LocalTime time{Number(text.substr(0, 4)), Number(text.substr(5, 2)),
                           Number(text.substr(8, 2)), 0, 0};
  if (text.size() == 16) {
    if ((text[10] != ' ' && text[10] != 'T') || text[13] != ':') return std::nullopt;
    time.hour = Number(text.substr(11, 2));
    time.minute = Number(text.substr(14, 2));
  }
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = time.year % 4 == 0 && (time.year % 100 != 0 || time.year % 400 == 0);
  const bool valid = time.year >= 1970 && time.month >= 1 && time.month <= 12 && time.day >= 1 &&
                     time.day <= kDays[time.month - 1] + (time.month == 2 && leap ? 1 : 0) &&
                     time.hour >= 0 && time.hour < 24 && time.minute >= 0 && time.minute < 60;
  if (!valid) return std::nullopt;
  return time;
}

ExportOptions Arguments::Options() const {
  ExportOptions options;
  options.format = format;
  // When --captions was not given, the default that ExportOptions itself starts with remains.
  if (captions) options.captions = *captions;
  options.shaping = shaping;
  options.byteOrderMark = byteOrderMark;
  options.writer.rawCells = csvRaw;
  options.only = only;
  options.convert = convert;
  options.language = language;
  return options;
}

Arguments ParseArguments(const std::vector<std::string>& args, Language language,
                         const OptionNames& shown) {
  Arguments parsed;
  parsed.language = language;
  Names names;
  CLI::App app{"", "tekora-export"};
  Describe(app, parsed, names, language);
  std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 takes them backwards
  // An Arguments starts as a UsageError, so the early returns below need only fill in `problem`,
  // and none of them hands out half-checked values.
  Arguments outcome;  // only an export keeps what was parsed
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    // CLI11 reports a request for help by throwing, and CallForHelp is itself a ParseError. This
    // handler must stay ahead of the general one, or --help would end as a usage problem.
    outcome.action = Arguments::Action::ShowHelp;
    return outcome;
  } catch (const CLI::ParseError& error) {
    outcome.problem = ParseProblem(app, error, language);
    return outcome;
  }
  // This comes before the consistency checks, so --version works without a DRAFT.
  if (parsed.showVersion) {
    outcome.action = Arguments::Action::ShowVersion;
    return outcome;
  }
  if (const std::string problem = Inconsistency(parsed, language); !problem.empty()) {
    outcome.problem = problem;
    return outcome;
  }
  if (app.count("--since") > 0) {
    parsed.since = ParseLocalTime(names.since);
    parsed.sinceText = names.since;
    // A missing --all is reported before a bad date, so a wrong date without --all gets the
    // message about --all.
    if (!parsed.all) {
      outcome.problem = Say(language, Message::kSinceWithoutAll);
      return outcome;
    }
    if (!parsed.since) {
      outcome.problem = Say(language, Message::kNotADate, {names.since});
      return outcome;
    }
  }
  // The validator sees only values that were given; the default "txt" gets here unchecked and
  // relies on the table having that name.
  parsed.format = *FormatNamed(names.format);  // checked against the table as it was read
  if (!names.captions.empty()) parsed.captions = kRules.at(names.captions);
  if (!names.only.empty()) parsed.only = kKinds.at(names.only);
  if (!names.convert.empty()) parsed.convert = ConversionsByName().at(names.convert);
  // This has to follow the assignments above, as ReadShaping reads the format and the caption rule
  // from `parsed`.
  if (const std::string problem = ReadShaping(app, names, parsed, language, shown);
      !problem.empty()) {
    outcome.problem = problem;
    return outcome;
  }
  parsed.action = parsed.list ? Arguments::Action::List : Arguments::Action::Export;
  return parsed;
}

std::string UsageText(Language language) {
  // Nothing is parsed; these two exist only because Describe needs targets to bind the options to.
  Arguments ignored;
  Names names;
  CLI::App app{"", "tekora-export"};
  Describe(app, ignored, names, language);
  return app.help();
}

std::string VersionText() { return "tekora-export " TEKORA_VERSION "\n"; }

}  // namespace tekora::options
