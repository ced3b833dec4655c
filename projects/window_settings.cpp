/*
 * Turns the project window's settings into the arguments of tekora-export, and into named strings
 * for the registry and back. Tables drive both: their rows name the arguments they stand for, and
 * kStored and kCue together name what is stored. Configure is the way to a run: it rejects karaoke
 * for a timed format without it, has ArgumentsOf list the arguments, and lets the command line's
 * own parser make the options from them. A setting that does not fit the chosen format is left out
 * of the arguments but stays in WindowSettings. Nothing here keeps state between calls.
 */
#include "projects/window_settings.h"

#include <algorithm>
#include <array>

#include "export/options/arguments.h"

namespace tekora::projects {
namespace {

// The order is that of the box's items, which are read by position; the name is what is stored, so
// changing one makes a stored choice unknown. The first row adds no arguments.
constexpr Choice kOnly[] = {
    {"all", Text::kOnlyAll},
    {"captions", Text::kOnlyCaptions, {"--only", "captions"}},
    {"text", Text::kOnlyText, {"--only", "text"}},
};
constexpr Choice kWords[] = {
    {"none", Text::kWordsNone},
    {"words", Text::kWordsPerWord, {"--words"}},
    {"karaoke", Text::kWordsKaraoke, {"--karaoke"}},
};

const FormatRow& FormatRowOf(const WindowSettings& settings) {
  return FormatOf(FormatNamed(settings.format).value_or(OutputFormat::Txt));
}

// The command line takes the lines per cue only with a line length.
Offered LinesOffer(const WindowSettings& settings, const FormatRow&) {
  // Cue trims, so a line length of blanks counts as none.
  if (!settings.Cue("--max-chars").empty()) return {};
  return {Offer::No, {"needs max characters per line", "需先填每行字数"}};
}

// The formats table says whether a format's files begin with the mark.
Offered ByteOrderMarkOffer(const WindowSettings&, const FormatRow& format) {
  // Neither decided answer is Offer::Yes, so ArgumentsOf leaves --bom out for these formats,
  // whatever value the setting holds.
  switch (format.byteOrderMark) {
    case ByteOrderMark::OnRequest: break;
    case ByteOrderMark::Never:
      return {Offer::DecidedOff,
              {"files of this format never begin with one", "这种格式的文件不加 BOM"}};
    case ByteOrderMark::Always:
      return {Offer::DecidedOn,
              {"files of this format always begin with one", "这种格式的文件总是带 BOM"}};
  }
  return {};
}

// Only the formats that spreadsheets open guard their cells.
Offered RawCellsOffer(const WindowSettings&, const FormatRow& format) {
  if (format.guardsFormulas) return {};
  return {Offer::No, {"only CSV guards its cells", "只有 CSV 会保护单元格"}};
}

// The conversions by their short names, OpenCC's configurations as tekora-export takes them.
constexpr CueChoice kScripts[] = {
    {"", {"None", "无"}},
    {"s2t", {"Simplified → Traditional", "简→繁"}},
    {"s2tw", {"Simplified → Traditional (Taiwan)", "简→繁（台湾）"}},
    {"s2twp", {"Simplified → Traditional (Taiwan, its words)", "简→繁（台湾用语）"}},
    {"s2hk", {"Simplified → Traditional (Hong Kong)", "简→繁（香港）"}},
    {"t2s", {"Traditional → Simplified", "繁→简"}},
    {"tw2s", {"Traditional (Taiwan) → Simplified", "繁（台湾）→简"}},
    {"tw2sp", {"Traditional (Taiwan) → Simplified, mainland words", "繁（台湾）→简（大陆用语）"}},
    {"hk2s", {"Traditional (Hong Kong) → Simplified", "繁（香港）→简"}},
};

using K = CueSettingKind;

// The "More settings" dialog's settings, in its order.
constexpr CueSetting kCue[] = {
    {"--max-chars",
     "ProjectsMaxChars",
     K::Count,
     {"Max characters per &line:", "每行最多字数(&L)："},
     {"lines break at spaces or between CJK characters, e.g. 42",
      "在空格处或中文字之间换行，例：16"}},
    {"--max-lines",
     "ProjectsMaxLines",
     K::Count,
     {"Max l&ines per cue:", "每条最多行数(&I)："},
     {"a longer cue is split in several", "需要更多行的字幕拆成几条"},
     &LinesOffer},
    {"--min-gap",
     "ProjectsMinGap",
     K::Count,
     {"Min &gap between cues:", "字幕间最小间隔(&G)："},
     {"frames, e.g. 2", "帧数，例：2"}},
    {"--offset",
     "ProjectsOffset",
     K::Text,
     {"Time &offset:", "时间偏移(&O)："},
     {"e.g. 01:00:00:00, 3600s, -500ms", "例：01:00:00:00、3600s、-500ms"}},
    {"--snap", "ProjectsSnap", K::Flag, {"&Snap times to frames", "时间对齐到帧(&S)"}, {}},
    {"--bom",
     "ProjectsBom",
     K::Flag,
     {"Begin the file with a UTF-8 &BOM", "文件开头加 UTF-8 BOM(&B)"},
     {"for programs that take a file without it for another encoding",
      "有些程序要有它才把文件当作 UTF-8"},
     &ByteOrderMarkOffer},
    {"--convert",
     "ProjectsConvert",
     K::Choice,
     {"&Chinese script:", "繁简转换(&C)："},
     {"by OpenCC; the line length counts the converted text",
      "由 OpenCC 转换；每行字数按转换后的文字计算"},
     nullptr,
     kScripts},
    {"--csv-raw",
     "ProjectsCsvRaw",
     K::Flag,
     {"CSV cells as &typed", "CSV 单元格保持原样(&T)"},
     {"no quote before a cell that starts like a formula", "以公式开头的单元格前不加单引号"},
     &RawCellsOffer},
};

// The values the registry keeps besides the dialog's, and their fields.
struct StoredField {
  std::string_view name;
  // A row sets either text or box: StoredValues and RestoreValue go to box whenever text is null.
  std::string WindowSettings::*text = nullptr;
  bool WindowSettings::*box = nullptr;  // "1" or "0"
};
// RestoreValue looks here before kCue and stops at the first match, so no name may stand in both.
constexpr StoredField kStored[] = {
    {"ProjectsFormat", &WindowSettings::format},
    {"ProjectsPairTracks", nullptr, &WindowSettings::pairTracks},
    {"ProjectsReplace", nullptr, &WindowSettings::replace},
    {"ProjectsOutputFolder", &WindowSettings::outputFolder},
    {"ProjectsOnly", &WindowSettings::only},
    {"ProjectsWords", &WindowSettings::words},
};

// A name that no choice has adds nothing. Empty places in a choice's arguments are passed over, so
// that the parser is given no empty argument.
void AddChoice(std::span<const Choice> choices, std::string_view name,
               std::vector<std::string>& arguments) {
  for (const Choice& choice : choices) {
    if (choice.name != name) continue;
    for (std::string_view argument : choice.arguments) {
      if (!argument.empty()) arguments.emplace_back(argument);
    }
  }
}

// Gives a view into text, without a copy. Text of nothing but these four blanks gives an empty
// view; a full-width space is kept.
std::string_view Trimmed(std::string_view text) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

// An option never set and one left blank both give an empty view. The view points into cue, so it
// must not outlive a change to that entry.
std::string_view WindowSettings::Cue(std::string_view option) const {
  const auto found = cue.find(option);
  return found == cue.end() ? std::string_view() : Trimmed(found->second);
}

std::span<const Choice> OnlyChoices() { return kOnly; }
std::span<const Choice> WordsChoices() { return kWords; }
std::span<const CueSetting> CueSettings() { return kCue; }

Offered OfferOf(const CueSetting& setting, const WindowSettings& settings) {
  return setting.offer == nullptr ? Offered{} : setting.offer(settings, FormatRowOf(settings));
}

// Makes a dialog label fit for a message: "Max characters per &line:" gives "Max characters per
// line", and "每行最多字数(&L)：" gives "每行最多字数".
std::string PlainLabel(std::string_view label) {
  std::string plain;
  for (std::size_t at = 0; at < label.size(); ++at) {
    if (label.substr(at, 2) == "(&" && label.substr(at + 3, 1) == ")") {
      // With the loop's own step this passes all four characters.
      at += 3;  // "(&L)"
    } else if (label[at] == '&' && at + 1 < label.size()) {
      // The character after & is taken as it is, so && gives one &.
      plain += label[++at];
    } else {
      plain += label[at];
    }
  }
  // Each ending is tried once, in this order: "Gap :" loses the colon, then the space.
  for (std::string_view end : {":", "：", " "}) {
    if (plain.ends_with(end)) plain.resize(plain.size() - end.size());
  }
  return plain;
}

// Gives a value for each setting, empty ones included, so that one the user has cleared is not
// missed. The cue settings come out trimmed.
std::vector<std::pair<std::string_view, std::string>> StoredValues(const WindowSettings& settings) {
  std::vector<std::pair<std::string_view, std::string>> values;
  for (const StoredField& field : kStored) {
    values.emplace_back(field.name, field.text != nullptr ? settings.*field.text
                                    : settings.*field.box ? "1"
                                                          : "0");
  }
  for (const CueSetting& row : kCue) values.emplace_back(row.stored, settings.Cue(row.option));
  return values;
}

// Must give the same names as StoredValues, or something saved would not be asked for again.
std::vector<std::string_view> StoredNames() {
  std::vector<std::string_view> names;
  for (const StoredField& field : kStored) names.push_back(field.name);
  for (const CueSetting& row : kCue) names.push_back(row.stored);
  return names;
}

// An unknown name is ignored. A box is on for "1" and off for other text; a cue setting is kept as
// given and trimmed when Cue reads it.
void RestoreValue(WindowSettings& settings, std::string_view name, std::string text) {
  for (const StoredField& field : kStored) {
    if (field.name != name) continue;
    if (field.text != nullptr) settings.*field.text = std::move(text);
    else settings.*field.box = text == "1";
    return;
  }
  for (const CueSetting& row : kCue) {
    if (row.stored != name) continue;
    settings.cue[std::string(row.option)] = std::move(text);
    return;
  }
}

std::vector<std::string> ArgumentsOf(const WindowSettings& settings,
                                     std::span<const CueSetting> rows) {
  std::vector<std::string> arguments = {"--format", settings.format};
  if (settings.pairTracks) arguments.emplace_back("--pair-tracks");
  AddChoice(kOnly, settings.only, arguments);
  if (FormatRowOf(settings).timed) AddChoice(kWords, settings.words, arguments);
  for (const CueSetting& row : rows) {
    if (OfferOf(row, settings).offer != Offer::Yes) continue;
    const std::string_view value = settings.Cue(row.option);
    // A flag counts when it is "1", a choice when it is neither empty nor the first one, a count
    // or text when it is not blank. So "42 " for --max-chars gives "--max-chars=42", and "0" for
    // --snap gives nothing.
    const bool given = row.kind == K::Flag     ? value == "1"
                       : row.kind == K::Choice ? !value.empty() && !row.choices.empty() &&
                                                     value != row.choices.front().value
                                               : !value.empty();
    if (!given) continue;
    // As one argument: a value such as "-500ms" is not taken for an option.
    arguments.push_back(row.kind == K::Flag ? std::string(row.option)
                                            : std::string(row.option) + "=" + std::string(value));
  }
  return arguments;
}

RunConfiguration Configure(const WindowSettings& settings, Language language) {
  RunConfiguration run;
  const FormatRow& format = FormatRowOf(settings);
  // An untimed format passes, since ArgumentsOf then leaves the words choice out.
  if (format.timed && settings.words == "karaoke" && !format.karaoke) {
    run.problem = Say(language, Text::kKaraokeNotForFormat, {KaraokeFormats()});
    return run;
  }
  // The parser gets the dialog's label for each option, e.g. "Max characters per line" for
  // --max-chars in English.
  options::OptionNames names;
  for (const CueSetting& row : kCue) {
    names.emplace(std::string(row.option), PlainLabel(row.label.In(language)));
  }
  std::vector<std::string> arguments = ArgumentsOf(settings);
  arguments.emplace_back("draft_content.json");  // the parser's draft; the window gives its own
  const options::Arguments parsed = options::ParseArguments(arguments, language, names);
  // Any action but Export yields no parsed options: the caller gets the parser's problem text
  // instead.
  if (parsed.action != options::Arguments::Action::Export) {
    run.problem = parsed.problem;
    return run;
  }
  run.options = parsed.Options();
  return run;
}

std::string FormatShown(const FormatRow& row) {
  std::string name(row.name);
  // Changes a to z alone, whatever the locale: "txt" gives "TXT".
  std::transform(name.begin(), name.end(), name.begin(), [](char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  });
  return name;
}

std::string KaraokeFormats() {
  std::string names;
  for (const FormatRow& row : Formats()) {
    if (!row.karaoke) continue;
    if (!names.empty()) names += ", ";
    names += FormatShown(row);
  }
  return names;
}

}  // namespace tekora::projects
