// A whole export run (RunExport) of each input as a draft file in a scratch folder, three ways:
// the classic txt export, auto srt and classic json. Whatever the draft, the run never throws
// nor trips a sanitizer, gives the outcome the draft's reading calls for, with exactly the files
// that outcome means, leaves the draft as it was, and writes a file of the format's shape:
// classic txt one CR LF line per element of materials.texts (the reader's, by the classic rule,
// a NUL written as U+FFFD), srt cues numbered from 1 in order of start time, each ending after it
// starts, with no NUL and no caption line holding "-->", json that parses with the captions in
// order, none ending before it starts.
#include <simdjson.h>

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "export/draft/caption_rules.h"
#include "export/draft/draft_encoding.h"
#include "export/draft/draft_json.h"
#include "export/captions/export_run.h"
#include "tests/fuzz/utf8.h"

namespace {

namespace fs = std::filesystem;
using tekora::ExportOutcome;
using tekora::OutputFormat;

constexpr std::string_view kDraftName = "draft_content.json";

struct Way {
  tekora::ExportOptions options;
  const char* output;  // the output file's name in the scratch folder
};

const Way kWays[] = {
    {{tekora::CaptionRule::Classic, OutputFormat::Txt}, "classic.txt"},
    {{tekora::CaptionRule::Auto, OutputFormat::Srt}, "auto.srt"},
    {{tekora::CaptionRule::Classic, OutputFormat::Json}, "classic.json"},
};

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "export run: %s\n", why.c_str());
  std::abort();
}

constexpr std::string_view kScratchPrefix = "tekora-export-run-";

// Where scratch folders go: in memory where the system has such a place, since emptying a file
// on disk writes it out first (ext4).
fs::path ScratchParent() {
  std::error_code error;
  return fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm") : fs::temp_directory_path();
}

// libFuzzer ends its process without running exit handlers, so each run removes the folders of
// the runs before it whose process is gone.
void RemoveFoldersOfEndedRuns(const fs::path& parent) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(parent, error)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(kScratchPrefix)) continue;
    const long pid = std::strtol(name.c_str() + kScratchPrefix.size(), nullptr, 10);
    if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
      fs::remove_all(entry.path(), error);
    }
  }
}

// A folder of the harness's own for the whole fuzzing run, named by the process.
const fs::path& ScratchFolder() {
  static const fs::path folder = [] {
    const fs::path parent = ScratchParent();
    RemoveFoldersOfEndedRuns(parent);
    fs::path name = parent / (std::string(kScratchPrefix) + std::to_string(getpid()));
    fs::remove_all(name);
    if (!fs::create_directory(name)) Fail("no scratch folder");
    return name;
  }();
  return folder;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) Fail("cannot write the draft");
}

std::set<std::string> FilesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// ---------------------------------------------------------------------------------------------
// What the draft's reading calls for.

// The classic export's lines: the classic caption of each element of materials.texts.
class ClassicLines : public tekora::DraftVisitor {
 public:
  void Restart() override { file.clear(), count = 0; }
  void Text(const tekora::TextMaterial& text) override {
    const std::string_view caption = reader_.Read(text.content).text;
    for (const char c : caption) {
      if (c == '\0') {
        file.append("\xEF\xBF\xBD");
      } else {
        file += c;
      }
    }
    file.append("\r\n");
    if (!caption.empty()) ++count;  // captions written: empty lines are not
  }
  void Segment(const tekora::TextSegment&) override {}
  void SegmentsLeftOut(std::size_t) override {}

  std::string file;
  std::size_t count = 0;

 private:
  tekora::CaptionReader reader_{tekora::CaptionRule::Classic};
};

struct Reading {
  ExportOutcome outcome;
  ClassicLines classic;
};

// As a draft file is read: UTF-16 is refused, invalid UTF-8 is an EEncodingError (Failed, which
// a run that follows the timeline refuses), and the rest goes to the JSON reader without its
// byte-order mark.
void ReadDraft(const std::string& bytes, Reading& reading) {
  if (tekora::DetectEncoding(bytes) != tekora::DraftEncoding::Utf8) {
    reading.outcome = ExportOutcome::Refused;
    return;
  }
  if (!tekora::fuzz::IsValidUtf8(bytes)) {
    reading.outcome = ExportOutcome::Failed;
    return;
  }
  const std::size_t mark = tekora::Utf8MarkLength(bytes);
  std::string text = bytes.substr(mark) + std::string(tekora::kJsonPadding, '\0');
  static tekora::DraftJson reader;
  reading.classic.Restart();
  switch (reader.Parse(text.data(), bytes.size() - mark, reading.classic)) {
    case tekora::DraftShape::NotJson:
    case tekora::DraftShape::NotObject: reading.outcome = ExportOutcome::Refused; break;
    case tekora::DraftShape::NoTexts: reading.outcome = ExportOutcome::NoTexts; break;
    case tekora::DraftShape::Texts: reading.outcome = ExportOutcome::Exported; break;
  }
}

// ---------------------------------------------------------------------------------------------
// The output's shape.

// The file's lines, each of which must end with CR LF and hold no other CR or LF.
std::vector<std::string_view> CrLfLines(std::string_view file, const char* format) {
  std::vector<std::string_view> lines;
  for (std::size_t at = 0; at < file.size();) {
    const std::size_t end = file.find("\r\n", at);
    if (end == std::string_view::npos) Fail(std::string(format) + ": a line without CR LF");
    const std::string_view line = file.substr(at, end - at);
    if (line.find_first_of("\r\n") != std::string_view::npos) {
      Fail(std::string(format) + ": a CR or LF inside a line");
    }
    lines.push_back(line);
    at = end + 2;
  }
  return lines;
}

// Reads the digits at `at` (at least `least` of them) as a number.
bool ReadDigits(std::string_view text, std::size_t& at, std::size_t least, std::uint64_t& value) {
  const std::size_t start = at;
  value = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 19) {
    value = value * 10 + static_cast<std::uint64_t>(text[at++] - '0');
  }
  return at - start >= least;
}

bool ReadSymbol(std::string_view text, std::size_t& at, std::string_view symbol) {
  if (text.substr(at).starts_with(symbol)) {
    at += symbol.size();
    return true;
  }
  return false;
}

// An srt time, HH:MM:SS,mmm (the hours may have more digits), in milliseconds.
bool ReadSrtTime(std::string_view text, std::size_t& at, std::uint64_t& ms) {
  std::uint64_t hours, minutes, seconds, millis;
  if (!ReadDigits(text, at, 2, hours) || !ReadSymbol(text, at, ":") ||
      !ReadDigits(text, at, 2, minutes) || minutes > 59 || !ReadSymbol(text, at, ":") ||
      !ReadDigits(text, at, 2, seconds) || seconds > 59 || !ReadSymbol(text, at, ",") ||
      !ReadDigits(text, at, 3, millis) || millis > 999) {
    return false;
  }
  ms = ((hours * 60 + minutes) * 60 + seconds) * 1000 + millis;
  return true;
}

// Cues numbered 1, 2, …, each a time line, one or more lines of text and a blank line, with the
// starts in order and every cue ending after it starts; no NUL, and no caption line a reader
// would take for a time line. Returns the number of cues.
std::size_t CheckSrt(std::string_view file) {
  const std::vector<std::string_view> lines = CrLfLines(file, "srt");
  std::size_t cues = 0, at = 0;
  std::uint64_t lastStart = 0;
  while (at < lines.size()) {
    if (lines[at++] != std::to_string(++cues))
      Fail("srt: cue " + std::to_string(cues) + " misnumbered");
    std::uint64_t start = 0, end = 0;
    std::size_t column = 0;
    const std::string_view times = at < lines.size() ? lines[at++] : std::string_view();
    if (!ReadSrtTime(times, column, start) || !ReadSymbol(times, column, " --> ") ||
        !ReadSrtTime(times, column, end) || column != times.size()) {
      Fail("srt: a bad time line \"" + std::string(times) + "\"");
    }
    if (end <= start || start < lastStart) Fail("srt: times out of order");
    lastStart = start;
    const std::size_t text = at;
    for (; at < lines.size() && !lines[at].empty(); ++at) {
      if (lines[at].find("-->") != std::string_view::npos) Fail("srt: a caption line with -->");
      if (lines[at].find('\0') != std::string_view::npos) Fail("srt: a NUL");
    }
    if (at == text || at == lines.size()) Fail("srt: a cue without text or blank line after it");
    ++at;
  }
  return cues;
}

// {"captions":[…]}, each caption with its times in order, a text and a known form.
std::size_t CheckJson(const std::string& file) {
  static simdjson::dom::parser parser;
  simdjson::dom::element root;
  if (parser.parse(file).get(root) != simdjson::SUCCESS) Fail("json: does not parse");
  simdjson::dom::array captions;
  if (root["captions"].get(captions) != simdjson::SUCCESS) Fail("json: no captions array");
  std::size_t count = 0;
  std::uint64_t lastStart = 0;
  for (simdjson::dom::element caption : captions) {
    std::uint64_t start = 0, end = 0;
    std::string_view text, form;
    if (caption["start"].get(start) || caption["end"].get(end) || caption["text"].get(text) ||
        caption["form"].get(form)) {
      Fail("json: a caption without start, end, text or form");
    }
    if (end <= start || start < lastStart) Fail("json: times out of order");
    if (text.empty() ||
        (form != "bracketed" && form != "markup" && form != "json" && form != "plain")) {
      Fail("json: an empty text or an unknown form");
    }
    lastStart = start;
    ++count;
  }
  return count;
}

// ---------------------------------------------------------------------------------------------

const char* OutcomeName(ExportOutcome outcome) {
  switch (outcome) {
    case ExportOutcome::Exported: return "Exported";
    case ExportOutcome::Refused: return "Refused";
    case ExportOutcome::NoTexts: return "NoTexts";
    case ExportOutcome::Failed: return "Failed";
  }
  return "?";
}

tekora::ExportResult Run(const Way& way, const fs::path& draft, const fs::path& output) {
  tekora::ExportTarget target;
  target.file = output.string();
  try {
    return tekora::RunExport(draft.string(), way.options, target, [](std::string_view) {});
  } catch (...) {
    Fail(std::string(way.output) + ": RunExport threw");
  }
}

// Compound clips the timeline cannot play: a run that follows it refuses the draft.
bool RefusedForItsCompoundClips(const tekora::ExportResult& result) {
  using tekora::Message;
  if (result.outcome != ExportOutcome::Refused || !result.refusal) return false;
  const Message message = result.refusal->message;
  return message == Message::kCompoundHoldsItself || message == Message::kCompoundTooDeep ||
         message == Message::kCompoundTooMany;
}

// The outcome the reading calls for in a run of `way`: a run that follows the timeline refuses
// a draft that is not UTF-8 rather than failing on it, and one whose compound clips it cannot
// play.
ExportOutcome Expected(const Way& way, ExportOutcome read, const tekora::ExportResult& result) {
  if (!way.options.FollowsTimeline()) return read;
  if (read == ExportOutcome::Failed) return ExportOutcome::Refused;
  if (read == ExportOutcome::Exported && RefusedForItsCompoundClips(result)) {
    return ExportOutcome::Refused;
  }
  return read;
}

void CheckFiles(const Way& way, const tekora::ExportResult& result, const fs::path& folder) {
  std::set<std::string> expected{std::string(kDraftName)};
  // Only the classic run makes a file for a draft without texts, as the window does.
  if (result.outcome == ExportOutcome::Exported ||
      (result.outcome == ExportOutcome::NoTexts && !way.options.FollowsTimeline())) {
    expected.insert(way.output);
  }
  if (FilesIn(folder) != expected) {
    Fail(std::string(way.output) + ": other files than " + OutcomeName(result.outcome) + " means");
  }
}

void CheckOutput(const Way& way, const tekora::ExportResult& result, const Reading& reading,
                 const std::string& file) {
  const std::string name = way.output;
  if (result.outcome == ExportOutcome::NoTexts && !file.empty()) Fail(name + ": NoTexts wrote");
  if (result.outcome != ExportOutcome::Exported) return;
  std::size_t captions = 0;
  switch (way.options.format) {
    case OutputFormat::Txt:
      if (file != reading.classic.file) Fail(name + ": not the reader's lines");
      captions = reading.classic.count;
      break;
    case OutputFormat::Srt: captions = CheckSrt(file); break;
    case OutputFormat::Json: captions = CheckJson(file); break;
    default: Fail("no check for this format");
  }
  if (captions != result.captions) Fail(name + ": the count of captions is not the file's");
}

void ExportEveryWay(const std::string& draftBytes, const Reading& reading) {
  const fs::path& folder = ScratchFolder();
  const fs::path draft = folder / kDraftName;
  WriteFile(draft, draftBytes);
  for (const Way& way : kWays) {
    const fs::path output = folder / way.output;
    const tekora::ExportResult result = Run(way, draft, output);
    if (result.outcome != Expected(way, reading.outcome, result)) {
      Fail(std::string(way.output) + ": " + OutcomeName(result.outcome) +
           " where the reading gives " + OutcomeName(reading.outcome) + " " + result.errorLine);
    }
    if (way.options.FollowsTimeline() && result.outcome != ExportOutcome::Exported &&
        !result.refusal) {
      Fail(std::string(way.output) + ": refused without saying why");
    }
    if (result.outcome == ExportOutcome::Failed &&
        !result.errorLine.starts_with("EEncodingError: ")) {
      Fail(std::string(way.output) + ": failed with " + result.errorLine);
    }
    CheckFiles(way, result, folder);
    if (fs::exists(output)) {
      CheckOutput(way, result, reading, ReadFile(output));
      fs::remove(output);
    }
  }
  if (ReadFile(draft) != draftBytes) Fail("the draft was changed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string draft(reinterpret_cast<const char*>(data), size);
  static Reading reading;  // its caption reader is made once
  ReadDraft(draft, reading);
  ExportEveryWay(draft, reading);
  return 0;
}
