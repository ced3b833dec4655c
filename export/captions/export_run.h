// One export run: from a draft file to a file (or stream) of its captions.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/captions/caption_output.h"
#include "export/draft/caption_rules.h"
#include "export/captions/caption_writers.h"
#include "export/captions/cue_shaping.h"
#include "export/texts/messages.h"
#include "export/draft/plaintext_copies.h"
#include "export/draft/script_conversion.h"
#include "export/base/platform.h"
#include "export/draft/timeline.h"

namespace tekora {

// Appends one line to the run's log (the window's log pane, or standard output).
using LogSink = std::function<void(std::string_view line)>;

// What a run does. By default it follows the timeline: the captions of the text tracks' segments,
// by start time, in every editor's form. The classic export (CaptionRule::Classic with txt, what
// the window asks for) writes the bracketed captions of the text materials instead, one line each
// in the order of materials.texts.
struct ExportOptions {
  ExportOptions(CaptionRule rule = CaptionRule::Auto, OutputFormat file = OutputFormat::Txt)
      : captions(rule), format(file) {}

  CaptionRule captions = CaptionRule::Auto;
  OutputFormat format = OutputFormat::Txt;
  // Which kind of the editor's text the timeline keeps (--only): its caption track, text added
  // with the text tool, or both.
  TextKinds only = TextKinds::All;
  // What is done to the timeline's captions before they are written (nothing by default).
  CueShaping shaping;
  bool byteOrderMark = false;  // for the formats whose row takes one on request
  WriterOptions writer;        // --csv-raw
  // Simplified and Traditional Chinese (--convert): the captions converted as they are read, by
  // a run that follows the timeline, before any shaping step.
  ScriptConversion convert = ScriptConversion::None;
  // The first this many captions written are also kept in the result, for a front end to show
  // before the file is saved (runs that follow the timeline).
  std::size_t previewCues = 0;
  // The language of the log lines of a run that follows the timeline; the classic run's are
  // always the window's own Chinese ones.
  Language language = Language::English;

  // Every run but the classic one also reads compound clips and, for a draft the editor has
  // encrypted, its plaintext copies: the classic run reads only the file it is given.
  bool FollowsTimeline() const {
    return FormatOf(format).timed || captions != CaptionRule::Classic;
  }
};

// Where the captions go: into a file the run creates (or empties), or into a stream of the
// caller's. `file` names the file either way, for the log; the caller picks it.
struct ExportTarget {
  std::string file;
  ByteSink* stream = nullptr;
  bool replace = true;  // false: a file of that name is left alone (EFCreateError)
  // A file of that name is left alone and the next free "name (2).ext", "name (3).ext", ... is
  // made instead; `replace` is then not looked at.
  bool numberIfTaken = false;
  // The project the draft is of, as the editor names it, for a format that names it (FCPXML's
  // project); empty: the draft's own name, else its file's.
  std::string projectName = {};
};

enum class ExportOutcome {
  Exported,  // ended with the success line (and the output file's name)
  Refused,   // ended on a refusal line; no output file was made
  NoTexts,   // the draft has no usable materials.texts; the output file is empty
  Failed,    // an unexpected error ended the run; see ExportResult::errorLine
};

// A caption as written, for a preview: its times in microseconds and its lines.
struct PreviewCue {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::string text;
};

struct ExportResult {
  ExportOutcome outcome = ExportOutcome::Refused;
  std::string errorLine;        // "<class name>: <message>" when Failed, otherwise empty
  std::optional<Note> failure;  // Failed: what a person is told of it
  std::string outputFile;       // the file written: the target's, or its numbered form
  bool encrypted = false;       // Refused, and the draft looks like one the editor encrypted
  std::size_t captions = 0;     // captions written (a classic run's empty lines are not)
  std::string draftName;  // the draft's own `name`, when it has one (the editor leaves it empty)
  // A classic run that wrote only empty lines from a draft whose captions are in a later
  // editor's form: how many the auto rule reads.
  std::optional<std::size_t> captionsInOtherForm;
  std::size_t segmentsLeftOut = 0;  // timeline segments without a material or usable time range
  // The draft's text tracks with their captions, on a run that follows the timeline.
  std::vector<TextTrack> textTracks;
  // Refused, in a run that follows the timeline: why, naming the draft (missing, unreadable, not
  // text, not a draft, too large, encrypted); or refused by a step of the cue shaping (a track
  // the draft does not have, a time below zero).
  std::optional<Note> refusal;
  // A file per text track (CueShaping::splitTracks): each file written, by track number.
  std::vector<std::string> outputFiles;
  // A run that counts frames, of a draft whose `fps` is there but not usable: the value as
  // written (30 is used instead).
  std::optional<std::string> unusableFps;
  std::vector<PreviewCue> preview;  // the first ExportOptions::previewCues captions written
  // An encrypted draft exported from the editor's plaintext copy: which one.
  std::optional<PlaintextCopy> plaintextCopy;
  // What the reading met on the way, for the user: the copy read instead of the draft, compound
  // clips left out, words that could not be used.
  std::vector<Note> notes;
};

// Runs one export of the draft `draftPath`, reporting every step through `appendLine`. Never
// throws for anything the draft, the target or the file system can do. The classic run keeps the
// window's ways: its log's refusal lines, an error line for a draft that cannot be read or is not
// UTF-8, an empty file for a draft without texts. Every other run refuses those with a
// `refusal`, and leaves no file of its own behind when it does not end well.
ExportResult RunExport(std::string_view draftPath, const ExportOptions& options,
                       const ExportTarget& target, const LogSink& appendLine);

// Export runs one after another, as a batch makes them: each run as RunExport, in the memory and
// with the compiled caption pattern of the runs before, so that many drafts pay for fresh memory
// once.
class ExportSession {
 public:
  ExportSession();
  ~ExportSession();
  ExportSession(const ExportSession&) = delete;
  ExportSession& operator=(const ExportSession&) = delete;

  ExportResult Run(std::string_view draftPath, const ExportOptions& options,
                   const ExportTarget& target, const LogSink& appendLine);

  struct Kept;

 private:
  std::unique_ptr<Kept> kept_;
};

// The window's export: the classic run into `outputFolder`, named by the time it starts.
ExportResult ReadSubtitlesFromFile(std::string_view fileName, std::string_view outputFolder,
                                   const LogSink& appendLine);

// The output file of a run started at `now`: the folder, the separator, "YYYY-MM-DDHHNN", "jy."
// and the format's extension, e.g. 2024-12-140905jy.txt for 14 December 2024 at 09:05.
std::string OutputFileName(std::string_view outputFolder, const platform::LocalTime& now,
                           OutputFormat format = OutputFormat::Txt);

// The file of text track `number` when each track has its own: "NAME.2.srt" for "NAME.srt".
std::string TrackFileName(std::string_view file, std::uint32_t number);

}  // namespace tekora
