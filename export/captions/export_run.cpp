#include "export/captions/export_run.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <new>
#include <optional>

#include "export/base/chunked_list.h"
#include "export/draft/compound_files.h"
#include "export/draft/draft_document.h"
#include "export/draft/draft_survey.h"
#include "export/base/export_error.h"
#include "export/base/output_names.h"
#include "export/base/path_text.h"
#include "export/base/time_text.h"
#include "export/draft/timeline.h"

namespace tekora {
namespace {

// The run's log lines, in the language of the run: the window's own Chinese for the classic run.
class RunLog {
 public:
  RunLog(const LogSink& sink, const ExportOptions& options)
      : sink_(sink), language_(options.FollowsTimeline() ? options.language : Language::Chinese) {}

  void operator()(Message message, std::string_view argument = {}) const {
    sink_(Say(language_, message, {argument}));
  }

 private:
  const LogSink& sink_;
  Language language_;
};

// The classic export's captions: one line per element of materials.texts, even an empty one,
// which users' scripts count lines of. They are gathered while the draft is read and kept until
// it is known to be a JSON object (a refused draft makes no file): the captions' text, and a
// count of the empty lines before each, since a draft of nothing but empty texts may have tens
// of millions of them.
class ClassicCaptions : public DraftVisitor {
 public:
  void Restart() override {
    text_.clear();
    lines_.clear();
    emptyLines_ = 0;
    count_ = 0;
  }
  void Text(const TextMaterial& text) override {
    const std::string_view caption = reader_.Read(text.content).text;
    ++count_;
    if (caption.empty()) {
      ++emptyLines_;
      return;
    }
    text_.append(caption);
    lines_.push_back({emptyLines_, caption.size()});
    emptyLines_ = 0;
  }
  void Segment(const TextSegment&) override {}
  void SegmentsLeftOut(std::size_t) override {}

  void WriteTo(ByteSink& sink, ExportResult& result, bool byteOrderMark) const {
    BufferedOutput out(sink);
    if (byteOrderMark) out << "\xEF\xBB\xBF";
    const std::unique_ptr<CaptionWriter> writer = MakeCaptionWriter(OutputFormat::Txt, out);
    const Cue empty;
    Cue caption;
    std::size_t at = 0;
    lines_.ForEach([&](const Line& line) {
      for (std::size_t i = 0; i < line.emptyBefore; ++i) writer->Write(empty);
      caption.text = std::string_view(text_).substr(at, line.length);
      writer->Write(caption);
      at += line.length;
    });
    for (std::size_t i = 0; i < emptyLines_; ++i) writer->Write(empty);
    out.Flush();
    result.captions = lines_.size();
  }

  // Lines written, empty or not.
  std::size_t LineCount() const { return count_; }

 private:
  struct Line {
    std::size_t emptyBefore;  // empty captions between the one before and this one
    std::size_t length;
  };
  CaptionReader reader_{CaptionRule::Classic};
  std::string text_;
  ChunkedList<Line> lines_;
  std::size_t emptyLines_ = 0;  // since the last caption that was not empty
  std::size_t count_ = 0;
};

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool WritesByteOrderMark(const ExportOptions& options) {
  const ByteOrderMark mark = FormatOf(options.format).byteOrderMark;
  return mark == ByteOrderMark::Always ||
         (mark == ByteOrderMark::OnRequest && options.byteOrderMark);
}

// The draft's text tracks, numbered, with their captions on the timeline.
std::vector<TextTrack> NumberedTextTracks(const TimelineCollector& timeline) {
  std::vector<TextTrack> tracks(timeline.TextTrackCount());
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    tracks[i].number = static_cast<std::uint32_t>(i + 1);
  }
  return tracks;
}

void CountCaption(std::vector<TextTrack>& tracks, std::uint32_t number) {
  if (number >= 1 && number <= tracks.size()) ++tracks[number - 1].captions;
}

// The notes of what the timeline could not give as asked: captions without their words.
void NoteWords(const TimelineCount& count, ExportResult& result) {
  if (count.staleWords > 0) {
    result.notes.push_back({Message::kWordsStale, {std::to_string(count.staleWords)}});
  }
  if (count.unusableWords > 0) {
    result.notes.push_back({Message::kWordsUnusable, {std::to_string(count.unusableWords)}});
  }
}

void KeepForPreview(std::uint64_t start, std::uint64_t end, std::string_view text,
                    const ExportOptions& options, ExportResult& result) {
  if (result.preview.size() < options.previewCues) {
    result.preview.push_back({start, end, std::string(text)});
  }
}

// The file around the captions `writeCaptions` gives the format's writer: the byte-order mark
// when there is one, the writer's beginning and end, all in large writes.
template <typename WriteCaptions>
void WriteFile(const ExportOptions& options, const DraftFacts& draft, ByteSink& sink,
               WriteCaptions&& writeCaptions) {
  BufferedOutput out(sink);
  if (WritesByteOrderMark(options)) out << kByteOrderMark;
  const std::unique_ptr<CaptionWriter> writer =
      MakeCaptionWriter(options.format, out, options.writer);
  writer->UseDraft(draft);
  writer->Begin();
  writeCaptions(*writer);
  writer->End();
  out.Flush();
}

// Every other export follows the timeline, whose captions are read once the whole draft is.
void WriteTimeline(const TimelineCollector& timeline, const DraftFacts& draft,
                   const ExportOptions& options, ByteSink& sink, ExportResult& result) {
  WriteFile(options, draft, sink, [&](CaptionWriter& writer) {
    const TimelineCount count = timeline.ForEachCaption(
        [&](const Cue& caption) {
          writer.Write(caption);
          CountCaption(result.textTracks, caption.track);
          KeepForPreview(caption.start, caption.end, caption.text, options, result);
        },
        writer.TimeUnit());
    result.captions = count.captions;
    result.segmentsLeftOut = count.leftOut;
  });
}

// The timeline's captions for the shaping steps, viewing its texts; their words are kept in
// `words`.
std::vector<Cue> CollectCues(const TimelineCollector& timeline, CueWords& words,
                             ExportResult& result) {
  std::vector<Cue> cues;
  cues.reserve(timeline.PlacedSegments());
  const TimelineCount count = timeline.ForEachCaption([&](const Cue& caption) {
    Cue& cue = cues.emplace_back(caption);
    if (!caption.words.empty()) cue.words = words.Keep(caption.words);
    CountCaption(result.textTracks, caption.track);
  });
  result.segmentsLeftOut = count.leftOut;
  NoteWords(count, result);
  return cues;
}

// Writes `cues` as the last steps leave them; a cue that the format would show for no time is
// left out and counted, as the timeline does without shaping.
void WriteCues(std::span<const Cue* const> cues, const CueFinishing& finishing,
               const DraftFacts& draft, const ExportOptions& options, ByteSink& sink,
               ExportResult& result) {
  WriteFile(options, draft, sink, [&](CaptionWriter& writer) {
    const std::uint64_t unit = writer.TimeUnit();
    FinishCues(cues, finishing, [&](const Cue& cue) {
      if (unit != 0 && cue.end / unit == cue.start / unit) {
        ++result.segmentsLeftOut;
        return;
      }
      writer.Write(cue);
      KeepForPreview(cue.start, cue.end, cue.text, options, result);
      ++result.captions;
    });
  });
}

// A new file at the target's name, or at the first free " (n)" form of it.
platform::File CreateNumbered(const std::string& name) {
  constexpr int kMostCopies = 10000;
  for (int copy = 1; copy <= kMostCopies; ++copy) {
    const std::string candidate = copy == 1 ? name : NumberedName(name, copy);
    if (std::optional<platform::File> file = platform::File::CreateNew(candidate)) {
      return std::move(*file);
    }
  }
  const std::string last = NumberedName(name, kMostCopies);
  throw CreateError(
      name, {"Every name up to \"" + last + "\" is taken", {Message::kReasonNamesTaken, {last}}});
}

// The files the run read: the draft, or also the plaintext copy read instead; none is ever
// written over.
using ReadFiles = std::vector<platform::FileIdentity>;

// The target's file, made only now (a refused draft leaves no file behind), and never the draft
// itself, whatever path leads to it. Its path goes into `made`.
std::unique_ptr<FileSink> OpenTarget(const ExportTarget& target, const ReadFiles& read,
                                     const std::string& name, std::vector<std::string>& made) {
  if (target.stream != nullptr) return nullptr;
  if (target.numberIfTaken) {
    auto file = std::make_unique<FileSink>(CreateNumbered(name));
    made.push_back(file->Path());
    return file;
  }
  platform::File file = platform::File::OpenOutput(name, !target.replace);
  const std::optional<platform::FileIdentity> identity = file.Identity();
  if (identity && std::find(read.begin(), read.end(), *identity) != read.end()) {
    throw CreateError(name, {"It is the draft itself", {Message::kReasonIsTheDraft}});
  }
  made.push_back(name);
  file.Empty();
  return std::make_unique<FileSink>(std::move(file));
}

// A file per text track: the tracks chosen, or every one.
void WriteTrackFiles(const ShapedCues& shaped, const DraftFacts& draft,
                     const ExportOptions& options, const ExportTarget& target,
                     const ReadFiles& read, ExportResult& result, std::vector<std::string>& made) {
  std::map<std::uint32_t, std::vector<const Cue*>> byTrack;
  for (const Cue& cue : shaped.cues) byTrack[cue.track].push_back(&cue);
  const std::vector<std::uint32_t>& chosen = options.shaping.tracks;
  for (const TextTrack& track : result.textTracks) {
    if (!chosen.empty() && std::find(chosen.begin(), chosen.end(), track.number) == chosen.end()) {
      continue;
    }
    const std::unique_ptr<FileSink> file =
        OpenTarget(target, read, TrackFileName(target.file, track.number), made);
    result.outputFiles.push_back(file->Path());
    WriteCues(byTrack[track.number], shaped.finishing, draft, options, *file, result);
  }
  if (!result.outputFiles.empty()) result.outputFile = result.outputFiles.front();
}

}  // namespace

// What one run leaves for the next: the draft's memory, and the visitor of each kind with its
// compiled caption pattern and its lists' room.
struct ExportSession::Kept {
  DraftDocument draft;
  DraftDocument nested;  // the compound clips' drafts kept in files of their own
  std::optional<ClassicCaptions> classic;
  std::optional<TimelineCollector> timeline;
  CaptionRule timelineRule = CaptionRule::Auto;
  // The conversion's dictionaries, loaded by the first run that asks for them.
  std::unique_ptr<ScriptConverter> converter;

  const ScriptConverter* ConverterFor(ScriptConversion conversion) {
    if (conversion == ScriptConversion::None) return nullptr;
    if (!converter || converter->Conversion() != conversion) {
      converter.reset();
      converter = std::make_unique<ScriptConverter>(conversion, DictionaryFolders());
    }
    return converter.get();
  }

  // Only the visitor the run needs is made: each compiles its caption rule's pattern.
  DraftVisitor& VisitorFor(const ExportOptions& options) {
    if (!options.FollowsTimeline()) return classic ? *classic : classic.emplace();
    if (!timeline || timelineRule != options.captions) {
      timeline.reset();
      timeline.emplace(options.captions);
      timelineRule = options.captions;
    }
    timeline->KeepLooks(FormatOf(options.format).showsLooks);
    timeline->KeepKinds(options.only);
    timeline->KeepWords(options.shaping.words != WordTimings::None);
    timeline->ConvertScript(ConverterFor(options.convert));
    return *timeline;
  }
};

namespace {

// Why a run that follows the timeline refuses a draft that did not load as an object.
Note Refusal(DraftStatus status, const std::string& path, const DraftDocument& draft,
             DraftEncoding encoding) {
  switch (status) {
    case DraftStatus::Missing: return {Message::kDraftMissing, {path}};
    case DraftStatus::NotOpened:
      return {Message::kCannotRead, {path}, Note::Kind::Aside, {draft.NotOpenedBecause().said}};
    case DraftStatus::NotJson:
      if (draft.LooksEncrypted()) return {Message::kDraftEncrypted, {path}};
      return {encoding == DraftEncoding::Utf8 ? Message::kDraftNotJson : Message::kDraftNotText,
              {path}};
    case DraftStatus::NotObject:
    case DraftStatus::Object: break;
  }
  return {Message::kNotADraft, {path}};
}

// The classic run's log line for a draft that did not load as an object.
Message RefusalLine(DraftStatus status) {
  switch (status) {
    case DraftStatus::Missing: return Message::kLogDraftMissing;
    case DraftStatus::NotOpened: return Message::kLogDraftNotOpened;
    case DraftStatus::NotJson: return Message::kLogNotJson;
    case DraftStatus::NotObject:
    case DraftStatus::Object: break;
  }
  return Message::kLogNotJsonObject;
}

// The plaintext copy of a draft the editor has encrypted, read into `visitor` in its place (a
// run that follows the timeline only); `status` becomes the copy's.
void ReadPlaintextCopy(const std::string& draftPath, const ExportOptions& options,
                       ExportSession::Kept& kept, DraftVisitor& visitor, DraftStatus& status,
                       ExportResult& result, ReadFiles& read) {
  DraftDocument& draft = kept.draft;
  if (status != DraftStatus::NotJson || !draft.LooksEncrypted() || !options.FollowsTimeline()) {
    return;
  }
  const std::vector<PlaintextCopy> copies = PlaintextCopiesBeside(draftPath);
  if (copies.empty()) return;
  std::optional<PlaintextCopy> copy = LoadPlaintextCopy(copies, draft, visitor);
  if (!copy) {  // the encrypted draft is refused as such, as the document read it
    status = draft.Load(draftPath, visitor);
    visitor.Restart();
    return;
  }
  if (draft.Identity()) read.push_back(*draft.Identity());
  result.notes.push_back(
      {Message::kPlaintextCopyUsed, {copy->path, LastChangeShown(copy->modified)}});
  result.plaintextCopy = std::move(copy);
  status = DraftStatus::Object;
}

// A styled format lays the captions out on the default canvas instead of one it cannot use.
void NoteUnusableCanvas(const TimelineCollector& timeline, const ExportOptions& options,
                        ExportResult& result) {
  const std::optional<CanvasSize>& canvas = timeline.UnusableCanvas();
  if (!canvas || !FormatOf(options.format).showsLooks) return;
  const auto shown = [](double side) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", side);
    return std::string(text);
  };
  result.notes.push_back({Message::kUnusableCanvas, {shown(canvas->width), shown(canvas->height)}});
}

// What the format's writer may need of the draft besides its captions. The project's name is the
// one the caller gives, else the draft's own, else its file's (without the extension).
DraftFacts FactsOf(const TimelineCollector& timeline, const std::string& draftPath,
                   const ExportTarget& target, const ExportResult& result) {
  DraftFacts facts{timeline.Looks(), timeline.Fps().value_or(kDefaultFps), timeline.Duration(),
                   target.projectName};
  if (facts.projectName.empty()) facts.projectName = result.draftName;
  if (facts.projectName.empty()) {
    const std::string_view file = LastPart(draftPath);
    facts.projectName = std::string(file.substr(0, file.rfind('.')));
  }
  return facts;
}

ExportOutcome RunOnce(const std::string& draftPath, const ExportOptions& options,
                      const ExportTarget& target, const RunLog& log, ExportResult& result,
                      bool& onlyEmptyLines, ExportSession::Kept& kept,
                      std::vector<std::string>& made) {
  DraftVisitor& visitor = kept.VisitorFor(options);
  visitor.Restart();  // it may hold the run before's captions
  std::optional<ClassicCaptions>& classic = kept.classic;
  std::optional<TimelineCollector>& timeline = kept.timeline;
  DraftDocument& draft = kept.draft;
  DraftEncoding encoding = DraftEncoding::Utf8;
  DraftStatus status = draft.Load(draftPath, visitor, [&](DraftEncoding found) {
    encoding = found;
    log(Message::kLogEncoding, EncodingName(found));
  });
  ReadFiles read;
  if (draft.Identity()) read.push_back(*draft.Identity());
  ReadPlaintextCopy(draftPath, options, kept, visitor, status, result, read);
  if (status != DraftStatus::Object) {
    result.encrypted = status == DraftStatus::NotJson && draft.LooksEncrypted();
    if (options.FollowsTimeline()) {
      result.refusal = Refusal(status, draftPath, draft, encoding);
    } else {
      log(RefusalLine(status));
    }
    return ExportOutcome::Refused;
  }

  log(Message::kLogParsing);
  result.draftName = draft.Name();
  bool noTexts = draft.Shape() == DraftShape::NoTexts;
  if (options.FollowsTimeline()) {
    const std::string& readPath = result.plaintextCopy ? result.plaintextCopy->path : draftPath;
    CompoundDraftFiles files(ProjectFolderOf(readPath), draft.Identity(), kept.nested);
    if (std::optional<Note> refusal =
            timeline->PlaceCompoundClips(&files, result.notes, MostPlacedCaptions(draft.Size()))) {
      result.refusal = std::move(refusal);
      return ExportOutcome::Refused;
    }
    // A draft whose own materials hold no texts may still show its compound clips' captions;
    // its own segments can show none.
    noTexts = noTexts && timeline->PlacedFromCompoundClips() == 0;
    NoteUnusableCanvas(*timeline, options, result);
  }
  if (noTexts && options.FollowsTimeline()) {  // no file: it is not an editor's draft
    result.refusal = Refusal(status, draftPath, draft, encoding);
    return ExportOutcome::NoTexts;
  }
  if (options.FollowsTimeline()) result.textTracks = NumberedTextTracks(*timeline);
  if (options.FollowsTimeline() && FormatOf(options.format).countsFrames) {
    result.unusableFps = timeline->UnusableFps();
  }
  // Shaped before any file is made: a draft the steps refuse leaves none.
  CueWords words;
  std::optional<ShapedCues> shaped;
  if (options.FollowsTimeline() && options.shaping.Any()) {
    // The reader's memory is done with: the steps get its room.
    draft.ReleaseReader();
    shaped = ShapeCues(CollectCues(*timeline, words, result), options.shaping, result.textTracks,
                       timeline->Fps().value_or(kDefaultFps));
    result.unusableFps = timeline->UnusableFps();
    if (shaped->withoutKaraoke > 0) {
      result.notes.push_back({Message::kKaraokeLeftOut, {std::to_string(shaped->withoutKaraoke)}});
    }
    if (shaped->overLines > 0) {
      result.notes.push_back(
          {Message::kPairOverLines,
           {std::to_string(shaped->overLines), std::to_string(options.shaping.maxLines)}});
    }
    if (shaped->refusal) {
      result.refusal = std::move(shaped->refusal);
      return ExportOutcome::Refused;
    }
  }
  const DraftFacts facts =
      options.FollowsTimeline() ? FactsOf(*timeline, draftPath, target, result) : DraftFacts();
  if (shaped && options.shaping.splitTracks && target.stream == nullptr) {
    WriteTrackFiles(*shaped, facts, options, target, read, result, made);
    log(Message::kLogParsed);
    for (const std::string& written : result.outputFiles) log(Message::kLogOutputIn, written);
    return ExportOutcome::Exported;
  }
  const std::unique_ptr<FileSink> file = OpenTarget(target, read, target.file, made);
  if (file) result.outputFile = file->Path();
  ByteSink& sink = file ? static_cast<ByteSink&>(*file) : *target.stream;
  if (noTexts) return ExportOutcome::NoTexts;
  if (shaped) {
    std::vector<const Cue*> cues;
    cues.reserve(shaped->cues.size());
    for (const Cue& cue : shaped->cues) cues.push_back(&cue);
    WriteCues(cues, shaped->finishing, facts, options, sink, result);
  } else if (options.FollowsTimeline()) {
    WriteTimeline(*timeline, facts, options, sink, result);
  } else {
    classic->WriteTo(sink, result, WritesByteOrderMark(options));
    onlyEmptyLines = result.captions == 0 && classic->LineCount() > 0;
  }
  log(Message::kLogParsed);
  if (target.stream == nullptr) log(Message::kLogOutputIn, result.outputFile);
  return ExportOutcome::Exported;
}

// What the run is told of an error that ended it: a draft that cannot be read or is not UTF-8 is
// refused by every run but the classic one, which keeps the window's error line.
void Ended(const std::string& draftPath, const ExportOptions& options, ExportResult& result) {
  result.outcome = ExportOutcome::Failed;
  result.errorLine = CurrentErrorLine();
  try {
    throw;
  } catch (const ExportError& error) {
    if (options.FollowsTimeline() && error.Concerns() == ExportError::About::Draft) {
      result.outcome = ExportOutcome::Refused;
      result.errorLine.clear();
      result.refusal = error.Said();
      return;
    }
    result.failure = error.Said();
  } catch (const std::bad_alloc&) {
    result.failure = Note{Message::kOutOfMemory, {draftPath}};
  } catch (...) {
    result.failure = Note{Message::kReasonSystem, {result.errorLine}};
  }
}

}  // namespace

std::string OutputFileName(std::string_view outputFolder, const platform::LocalTime& now,
                           OutputFormat format) {
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d%02d%02d", now.year, now.month, now.day,
                now.hour, now.minute);
  std::string name(outputFolder);
  name += platform::PathSeparator();
  return name.append(stamp).append("jy.").append(FormatExtension(format));
}

std::string TrackFileName(std::string_view file, std::uint32_t number) {
  std::string insert = ".";
  insert.append(std::to_string(number));
  return BeforeExtension(file, insert);
}

ExportSession::ExportSession() : kept_(std::make_unique<Kept>()) {}
ExportSession::~ExportSession() = default;

ExportResult RunExport(std::string_view draftPath, const ExportOptions& options,
                       const ExportTarget& target, const LogSink& appendLine) {
  return ExportSession().Run(draftPath, options, target, appendLine);
}

ExportResult ExportSession::Run(std::string_view draftPath, const ExportOptions& options,
                                const ExportTarget& target, const LogSink& appendLine) {
  ExportResult result;
  result.outputFile = target.file;
  const std::string draft(draftPath);
  std::vector<std::string> made;  // the files this run opened
  try {
    bool onlyEmptyLines = false;
    result.outcome = RunOnce(draft, options, target, RunLog(appendLine, options), result,
                             onlyEmptyLines, *kept_, made);
    if (onlyEmptyLines) {
      // A classic file of empty lines is most often a later editor's draft: worth a second
      // reading, in the memory of the first, to tell the user so.
      kept_->classic->Restart();
      const DraftSurvey survey = SurveyDraft(draft, kept_->draft);
      if (survey.captions.value_or(0) > 0) result.captionsInOtherForm = survey.captions;
    }
  } catch (...) {
    Ended(draft, options, result);
    // The classic run leaves its file as the window does; any other leaves none of its own.
    if (options.FollowsTimeline()) {
      for (const std::string& file : made) platform::RemoveFile(file);
    }
  }
  return result;
}

ExportResult ReadSubtitlesFromFile(std::string_view fileName, std::string_view outputFolder,
                                   const LogSink& appendLine) {
  // The name comes first, from the time the run starts.
  ExportTarget target;
  target.file = OutputFileName(outputFolder, platform::LocalNow());
  return RunExport(fileName, ExportOptions{CaptionRule::Classic, OutputFormat::Txt}, target,
                   appendLine);
}

}  // namespace tekora
