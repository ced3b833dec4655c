// Every setting of the project window: as the user chose it, as the registry keeps it (each
// value's name in window_settings.cpp, the names of earlier versions kept so that a user's
// settings stay), and as the command line's option parser turns it into the configuration of the
// core's export run. The window never decides an option's meaning itself: it hands tekora-export's
// options to the same parser, so that a setting changes the file exactly as that option does.
// Portable: the tests run it anywhere.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "export/captions/caption_writers.h"
#include "export/captions/export_run.h"
#include "export/texts/messages.h"
#include "projects/window_texts.h"

namespace tekora::projects {

// The window's settings, each as the user gave it.
struct WindowSettings {
  std::string format = "txt";  // a format's name in the formats table
  bool pairTracks = false;     // --pair-tracks
  std::string only = "all";    // a name of kOnlyChoices
  std::string words = "none";  // a name of kWordsChoices
  std::string outputFolder;
  bool replace = false;  // --force, instead of numbered names
  // The "More settings" dialog's values by option ("--max-chars" → "42", a box "1"), as typed;
  // one missing is empty.
  std::map<std::string, std::string, std::less<>> cue;

  std::string_view Cue(std::string_view option) const;
};

// A choice of one of the window's boxes: the name the registry keeps, its text, and the
// options it gives tekora-export (none for the first).
struct Choice {
  std::string_view name;
  Text text;
  std::array<std::string_view, 2> arguments{};  // the empty ones give nothing
};
std::span<const Choice> OnlyChoices();
std::span<const Choice> WordsChoices();

// What the dialog shows of a setting: offered, or greyed out. Greyed out, a value is kept but
// not used (the command line refuses it with the others), or the format decides a box.
enum class Offer { Yes, No, DecidedOn, DecidedOff };
struct Offered {
  Offer offer = Offer::Yes;
  Bilingual why = {};  // greyed out: why, beside the box
};

enum class CueSettingKind {
  Count,   // a whole number in a box
  Text,    // a value the parser reads (a time offset)
  Flag,    // a check box
  Choice,  // one of `choices`, the first giving no option
};

// One of a choice setting's values: what the command line is given, and what the user reads.
struct CueChoice {
  std::string_view value;
  Bilingual text;
};

// One setting of the "More settings" dialog: one more option of tekora-export for the window is
// one more row of CueSettings().
struct CueSetting {
  std::string_view option;  // tekora-export's
  std::string_view stored;  // the registry value's name
  CueSettingKind kind;
  Bilingual label;  // with its access key
  Bilingual hint;   // beside the box: what it takes, with an example
  Offered (*offer)(const WindowSettings& settings, const FormatRow& format) = nullptr;  // null: Yes
  std::span<const CueChoice> choices = {};                                              // Choice
};
std::span<const CueSetting> CueSettings();

// Whether `setting` is offered with `settings`.
Offered OfferOf(const CueSetting& setting, const WindowSettings& settings);

// A label as a message names its setting: without its access key and colon.
std::string PlainLabel(std::string_view label);

// The registry key of the settings, under HKEY_CURRENT_USER.
inline constexpr std::string_view kSettingsKey = "Software\\Tekora";

// Every value the window keeps, by its name, as the registry holds it: text, a box "1" or "0".
std::vector<std::pair<std::string_view, std::string>> StoredValues(const WindowSettings& settings);
// Every name StoredValues gives, for reading them back.
std::vector<std::string_view> StoredNames();
// `settings` with the value `name` as the registry holds it.
void RestoreValue(WindowSettings& settings, std::string_view name, std::string text);

// tekora-export's options for `settings` (with `rows` as the dialog's settings): the captions
// rule, the format, what is read, the word timings where the format shows times, and each
// offered setting that has a value.
std::vector<std::string> ArgumentsOf(const WindowSettings& settings,
                                     std::span<const CueSetting> rows = CueSettings());

// The export run's configuration for `settings`, or what is wrong with them, naming each
// setting as the window does.
struct RunConfiguration {
  ExportOptions options;
  std::string problem;  // empty when the options can be used
};
RunConfiguration Configure(const WindowSettings& settings, Language language);

// The names of the formats that can show karaoke, as the window names formats: "ASS, VTT, LRC".
std::string KaraokeFormats();
// A format's name as the window shows it: "SRT".
std::string FormatShown(const FormatRow& row);

}  // namespace tekora::projects
