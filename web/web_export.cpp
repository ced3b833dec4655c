// The export as the web page calls it, from its worker: a draft file or a project folder in the
// module's own file system, the command line's options and the user's language in; the file's
// bytes and a report of the run out. Everything else is the command line's single run: the same
// option parser, the same choice of a project's draft, the same run, the same notes.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "export/options/arguments.h"
#include "export/captions/caption_writers.h"
#include "export/base/export_error.h"
#include "export/captions/export_run.h"
#include "export/base/output_names.h"
#include "export/batch/project_folders.h"
#include "export/captions/result_notes.h"
#include "web/json_text.h"

namespace {

using tekora::Language;
using tekora::Message;

// The most captions a report carries for the page's preview.
constexpr std::size_t kPreviewCues = 500;

// What tekora_export hands to JavaScript: four 32-bit words at the start (where the report and
// the file lie, and their sizes), then the storage they point into.
struct WebResult {
  std::uint32_t reportData = 0;
  std::uint32_t reportSize = 0;
  std::uint32_t fileData = 0;
  std::uint32_t fileSize = 0;
  std::string report;
  std::string file;
};

class StringSink : public tekora::ByteSink {
 public:
  explicit StringSink(std::string& bytes) : bytes_(bytes) {}
  void Write(std::string_view bytes) override { bytes_.append(bytes); }

 private:
  std::string& bytes_;
};

std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// The report the page shows: what became of the run, the notes, the log and the first cues.
struct Report {
  std::string status = "exported";  // exported, refused, usage or failed
  std::string project;
  std::string fileName;  // without the extension: the project's, else the caller's, made safe
  std::string extension;
  bool outOfMemory = false;  // the page adds what a browser's tab can do about it
  std::vector<tekora::ResultNote> notes;
  std::vector<std::string> log;
  const tekora::ExportResult* result = nullptr;

  std::string Json() const {
    web::JsonWriter json;
    json.BeginObject();
    json.Key("status").Text(status).Key("project").Text(project);
    json.Key("fileName").Text(fileName);
    json.Key("extension").Text(extension);
    json.Key("captions").Number(result ? result->captions : 0);
    json.Key("outOfMemory").Bool(outOfMemory);
    json.Key("notes").BeginArray();
    for (const tekora::ResultNote& note : notes) {
      json.BeginObject().Key("problem").Bool(note.problem).Key("text").Text(note.text).EndObject();
    }
    json.EndArray().Key("log").BeginArray();
    for (const std::string& line : log) json.Text(line);
    json.EndArray().Key("cues").BeginArray();
    const std::size_t shown = result ? result->preview.size() : 0;
    for (std::size_t i = 0; i < shown; ++i) {
      const tekora::PreviewCue& cue = result->preview[i];
      json.BeginObject().Key("start").Number(cue.start).Key("end").Number(cue.end);
      json.Key("text").Text(cue.text).EndObject();
    }
    json.EndArray().Key("moreCues").Bool(result && result->captions > shown);
    return json.EndObject().Take();
  }
};

// The page's names for the options it sets, one "option<TAB>name" a line: its problems name the
// settings as the page shows them.
tekora::options::OptionNames SettingNames(std::string_view lines) {
  tekora::options::OptionNames names;
  for (const std::string& line : Lines(lines)) {
    const std::size_t tab = line.find('\t');
    if (tab != std::string::npos) names.emplace(line.substr(0, tab), line.substr(tab + 1));
  }
  return names;
}

// The options a page can give: those of one draft's run whose file comes back to it.
std::string RefusedForThePage(const tekora::options::Arguments& args, Language language) {
  if (args.action == tekora::options::Arguments::Action::UsageError) return args.problem;
  if (args.action != tekora::options::Arguments::Action::Export || !args.IsSingleRun() ||
      args.outputDir || args.shaping.splitTracks || args.force) {
    return tekora::Say(language, Message::kWebOptionNotHere);
  }
  return {};
}

std::string_view MarkName(tekora::ByteOrderMark mark) {
  switch (mark) {
    case tekora::ByteOrderMark::Never: return "never";
    case tekora::ByteOrderMark::OnRequest: return "optional";
    case tekora::ByteOrderMark::Always: break;
  }
  return "always";
}

// A classic run of a draft without texts makes its empty file, as the window does; any other
// run refuses such a draft.
std::string StatusOf(const tekora::ExportResult& result) {
  switch (result.outcome) {
    case tekora::ExportOutcome::Exported: return "exported";
    case tekora::ExportOutcome::NoTexts: return result.refusal ? "refused" : "exported";
    case tekora::ExportOutcome::Refused: return "refused";
    case tekora::ExportOutcome::Failed: break;
  }
  return "failed";
}

void Export(const std::string& path, const std::string& options, Language language,
            const std::string& fallbackName, const std::string& settingNames, WebResult& out) {
  Report report;
  report.fileName = tekora::SafeFileName(fallbackName);
  std::vector<std::string> arguments = Lines(options);
  arguments.push_back(path);
  const tekora::options::Arguments args =
      tekora::options::ParseArguments(arguments, language, SettingNames(settingNames));
  if (const std::string refused = RefusedForThePage(args, language); !refused.empty()) {
    report.status = "usage";
    report.notes.push_back({true, refused});
    out.report = report.Json();
    return;
  }
  tekora::ExportOptions exportOptions = args.Options();
  exportOptions.previewCues = kPreviewCues;
  report.extension = std::string(tekora::FormatExtension(exportOptions.format));
  std::string draft = path;
  const tekora::Project project = tekora::ProjectAt(path, [&](const tekora::Note& note) {
    report.notes.push_back({false, note.In(language)});
  });
  if (!project.folder.empty()) {
    report.project = project.name;
    report.fileName = tekora::SafeFileName(project.name);
  }
  if (tekora::platform::IsFolder(path)) {
    draft = project.draft;
    if (draft.empty()) {
      report.status = "refused";
      report.notes.push_back({true, tekora::Say(language, Message::kNoDraftInProject, {path})});
      out.report = report.Json();
      return;
    }
  }
  StringSink sink(out.file);
  tekora::ExportTarget target;
  target.file = draft;
  target.stream = &sink;
  if (!project.folder.empty()) target.projectName = project.name;
  const tekora::ExportResult result = tekora::RunExport(
      draft, exportOptions, target, [&](std::string_view line) { report.log.emplace_back(line); });
  report.result = &result;
  report.status = StatusOf(result);
  report.outOfMemory = result.failure && result.failure->message == Message::kOutOfMemory;
  // A draft chosen alone: its project is not known, but the draft may name itself.
  if (project.folder.empty() && !result.draftName.empty()) {
    report.fileName = tekora::SafeFileName(result.draftName);
  }
  // After what finding the project's draft said (a timeline that is not there, ...).
  for (tekora::ResultNote& note : tekora::NotesOf(result, exportOptions, language)) {
    report.notes.push_back(std::move(note));
  }
  if (result.outcome == tekora::ExportOutcome::Failed && !exportOptions.FollowsTimeline()) {
    report.notes.push_back({true, result.errorLine});  // the classic run's own error line
  }
  if (report.status != "exported") out.file.clear();
  out.report = report.Json();
}

// A draft of a few thousand captions in both of the editor's forms, with looks and places: half
// on one text track, as later editors keep them, half on a track each, as early ones do.
std::string WarmUpDraft() {
  constexpr int kCaptions = 10000;
  std::string texts;
  std::string shared;  // the segments of the one track
  std::string tracks;  // the tracks of one segment each
  for (int i = 0; i < kCaptions; ++i) {
    const std::string id = "w" + std::to_string(i);
    const std::string words = "caption " + std::to_string(i) + " \\u5b57\\u5e55";
    const std::string content =
        i % 2 == 0
            ? "<font id=\\\"\\\" path=\\\"a.ttf\\\"><color=(1.0, 1.0, 1.0, 1.0)><size=5.0>[" +
                  words + "]</size></color></font>"
            : "{\\\"text\\\":\\\"" + words + "\\\",\\\"styles\\\":[]}";
    if (i > 0) texts += ',';
    texts.append(R"({"id":")").append(id).append(R"(","content":")").append(content);
    texts.append(
        R"(","font_size":5.0,"alignment":1,"border_width":0.08,"border_color":"#000000"})");
    std::string segment = R"({"material_id":")" + id + R"(","target_timerange":{"start":)";
    segment.append(std::to_string(i * 1000000LL));
    segment.append(R"(,"duration":900000},"clip":{"transform":{"x":0.0,"y":-0.73}}})");
    if (i < kCaptions / 2) {
      if (!shared.empty()) shared += ',';
      shared += segment;
    } else {
      tracks.append(R"(,{"type":"text","segments":[)").append(segment).append("]}");
    }
  }
  return R"({"canvas_config":{"width":1920,"height":1080},"fps":30.0,"materials":{"texts":[)" +
         texts + R"(]},"tracks":[{"type":"text","segments":[)" + shared + "]}" + tracks + "]}";
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void tekora_release(WebResult* result) {
  std::unique_ptr<WebResult> owned(result);
}

// `path`: the draft or project folder as the user chose it, relative to the module's current
// folder, where the worker put it: what the notes and the log say of it names it so.
// `fallbackName`: the file's name (without extension) when the draft is neither in a project
// folder nor names itself. `settingNames`: see SettingNames. Never throws: whatever goes wrong is
// the report's "failed" with its reason (running out of memory most of all, which a browser's tab
// does long before a computer does).
EMSCRIPTEN_KEEPALIVE WebResult* tekora_export(const char* path, const char* options,
                                              const char* language, const char* fallbackName,
                                              const char* settingNames) {
  auto out = std::make_unique<WebResult>();
  try {
    Export(path, options, tekora::LanguageOfLocale(language), fallbackName, settingNames, *out);
  } catch (const std::bad_alloc&) {
    out->file.clear();
    Report failed;
    failed.status = "failed";
    failed.outOfMemory = true;
    failed.notes.push_back(
        {true, tekora::Say(tekora::LanguageOfLocale(language), Message::kOutOfMemory, {path})});
    out->report = failed.Json();
  } catch (...) {
    out->file.clear();
    Report failed;
    failed.status = "failed";
    failed.notes.push_back({true, tekora::CurrentErrorLine()});
    out->report = failed.Json();
  }
  out->reportData =
      static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(out->report.data()));
  out->reportSize = static_cast<std::uint32_t>(out->report.size());
  out->fileData = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(out->file.data()));
  out->fileSize = static_cast<std::uint32_t>(out->file.size());
  return out.release();
}

// The formats table as JSON, in the table's order, its help in `language`, whether a file of the
// format begins with a byte-order mark ("never", "optional": on request, or "always") and whether
// it writes the words' times inside a caption (karaoke). The text stays valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* tekora_formats(const char* language) {
  static std::string formats;
  const Language chosen = tekora::LanguageOfLocale(language);
  web::JsonWriter list;
  list.BeginArray();
  for (const tekora::FormatRow& row : tekora::Formats()) {
    list.BeginObject().Key("name").Text(row.name).Key("extension").Text(row.extension);
    list.Key("timed").Bool(row.timed).Key("help").Text(row.help.In(chosen));
    list.Key("byteOrderMark").Text(MarkName(row.byteOrderMark));
    list.Key("karaoke").Bool(row.karaoke);
    list.Key("guardsFormulas").Bool(row.guardsFormulas).EndObject();
  }
  formats = list.EndArray().Take();
  return formats.c_str();
}

// The names of the files the page offers together ("Download all" puts them in one zip), one a
// line for the names (without extension) one a line in `bases`, in their order: made safe and
// numbered as the command line's batch names its files, so that no two are one file where
// Windows or macOS compares names without regard to case or Unicode normal form. The text stays
// valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* tekora_file_names(const char* bases, const char* extension) {
  static std::string names;
  names.clear();
  tekora::OutputNames taken;
  for (const std::string& base : Lines(bases)) names.append(taken.For(base, extension)) += '\n';
  return names.c_str();
}

// Runs the export a few times on a made-up draft. A browser first runs a module's functions
// through a quick compiler and gives a function its optimised code only on a later call: a large
// draft's single pass over its bytes would otherwise run in the slow code all the way through.
// The page calls this while the user is still choosing a file.
EMSCRIPTEN_KEEPALIVE void tekora_warm_up() {
  const std::string path = "/tekora-warm-up/draft_content.json";
  std::filesystem::create_directories("/tekora-warm-up");
  std::ofstream(path, std::ios::binary) << WarmUpDraft();
  for (const char* options : {"--format\nsrt", "--format\nass", "--captions\nclassic",
                              "--format\nsrt\n--pair-tracks\n--max-chars\n20\n--min-gap\n2"}) {
    tekora_release(tekora_export(path.c_str(), options, "en", "warm-up", ""));
  }
  std::filesystem::remove_all("/tekora-warm-up");
}

}  // extern "C"
