#include "export/export_run.h"

#include <cstdio>
#include <memory>
#include <new>
#include <optional>

#include "export/chunked_list.h"
#include "export/draft_document.h"
#include "export/draft_survey.h"
#include "export/export_error.h"
#include "export/log_messages.h"
#include "export/output_names.h"
#include "export/timeline.h"

namespace tekora {
namespace {

std::string Joined(std::string_view head, std::string_view tail) {
  std::string line;
  line.reserve(head.size() + tail.size());
  return line.append(head).append(tail);
}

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

  void WriteTo(ByteSink& sink, ExportResult& result) const {
    BufferedOutput out(sink);
    const std::unique_ptr<CaptionWriter> writer = MakeCaptionWriter(OutputFormat::Txt, out);
    const TimedCaption empty;
    TimedCaption caption;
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

// Every other export follows the timeline, whose captions are read once the whole draft is.
void WriteTimeline(const TimelineCollector& timeline, const ExportOptions& options, ByteSink& sink,
                   ExportResult& result) {
  BufferedOutput out(sink);
  const std::unique_ptr<CaptionWriter> writer = MakeCaptionWriter(options.format, out);
  writer->Begin();
  const TimelineCount count = timeline.ForEachCaption(
      [&](const TimedCaption& caption) { writer->Write(caption); }, writer->TimeUnit());
  writer->End();
  out.Flush();
  result.captions = count.captions;
  result.segmentsLeftOut = count.leftOut;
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
  throw CreateError(name, "Every name up to \"" + NumberedName(name, kMostCopies) + "\" is taken");
}

// The target's file, made only now (a refused draft leaves no file behind), and never the draft
// itself, whatever path leads to it.
std::unique_ptr<FileSink> OpenTarget(const ExportTarget& target, const DraftDocument& draft) {
  if (target.stream != nullptr) return nullptr;
  if (target.numberIfTaken) {
    return std::make_unique<FileSink>(CreateNumbered(target.file));
  }
  platform::File file = platform::File::OpenOutput(target.file, !target.replace);
  if (draft.Identity() && file.Identity() == draft.Identity()) {
    throw CreateError(target.file, "It is the draft itself");
  }
  file.Empty();
  return std::make_unique<FileSink>(std::move(file));
}

}  // namespace

// What one run leaves for the next: the draft's memory, and the visitor of each kind with its
// compiled caption pattern and its lists' room.
struct ExportSession::Kept {
  DraftDocument draft;
  std::optional<ClassicCaptions> classic;
  std::optional<TimelineCollector> timeline;
  CaptionRule timelineRule = CaptionRule::Auto;

  // Only the visitor the run needs is made: each compiles its caption rule's pattern.
  DraftVisitor& VisitorFor(const ExportOptions& options) {
    if (!options.FollowsTimeline()) return classic ? *classic : classic.emplace();
    if (!timeline || timelineRule != options.captions) {
      timeline.reset();
      timeline.emplace(options.captions);
      timelineRule = options.captions;
    }
    return *timeline;
  }
};

namespace {

ExportOutcome RunOnce(const std::string& draftPath, const ExportOptions& options,
                      const ExportTarget& target, const LogSink& log, ExportResult& result,
                      bool& onlyEmptyLines, ExportSession::Kept& kept) {
  namespace msg = log_messages;
  DraftVisitor& visitor = kept.VisitorFor(options);
  visitor.Restart();  // it may hold the run before's captions
  std::optional<ClassicCaptions>& classic = kept.classic;
  std::optional<TimelineCollector>& timeline = kept.timeline;
  DraftDocument& draft = kept.draft;
  const DraftStatus status = draft.Load(draftPath, visitor, [&](DraftEncoding encoding) {
    log(Joined(msg::kEncodingIs, EncodingName(encoding)));
  });
  switch (status) {
    case DraftStatus::Missing: log(msg::kDraftMissing); return ExportOutcome::Refused;
    case DraftStatus::NotOpened: log(msg::kDraftNotOpened); return ExportOutcome::Refused;
    case DraftStatus::NotJson:
      result.encrypted = draft.LooksEncrypted();
      log(msg::kNotJson);
      return ExportOutcome::Refused;
    case DraftStatus::NotObject: log(msg::kNotJsonObject); return ExportOutcome::Refused;
    case DraftStatus::Object: break;
  }

  log(msg::kParsing);
  const std::unique_ptr<FileSink> file = OpenTarget(target, draft);
  if (file) result.outputFile = file->Path();
  ByteSink& sink = file ? static_cast<ByteSink&>(*file) : *target.stream;
  if (draft.Shape() == DraftShape::NoTexts) return ExportOutcome::NoTexts;
  if (options.FollowsTimeline()) {
    WriteTimeline(*timeline, options, sink, result);
  } else {
    classic->WriteTo(sink, result);
    onlyEmptyLines = result.captions == 0 && classic->LineCount() > 0;
  }
  log(msg::kParsed);
  if (target.stream == nullptr) log(Joined(msg::kOutputIn, result.outputFile));
  return ExportOutcome::Exported;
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
  try {
    bool onlyEmptyLines = false;
    result.outcome = RunOnce(std::string(draftPath), options, target, appendLine, result,
                             onlyEmptyLines, *kept_);
    if (onlyEmptyLines) {
      // A classic file of empty lines is most often a later editor's draft: worth a second
      // reading, once the first has let go of its memory, to tell the user so.
      const DraftSurvey survey = SurveyDraft(std::string(draftPath));
      if (survey.captions.value_or(0) > 0) result.captionsInOtherForm = survey.captions;
    }
  } catch (...) {
    result.outcome = ExportOutcome::Failed;
    result.errorLine = CurrentErrorLine();
  }
  return result;
}

ExportResult ReadSubtitlesFromFile(std::string_view fileName, std::string_view outputFolder,
                                   const LogSink& appendLine) {
  // The name comes first, from the time the run starts.
  ExportTarget target;
  target.file = OutputFileName(outputFolder, platform::LocalNow());
  return RunExport(fileName, ExportOptions{}, target, appendLine);
}

}  // namespace tekora
