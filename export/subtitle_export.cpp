#include "export/subtitle_export.h"

#include <cstdio>
#include <memory>
#include <new>
#include <optional>

#include "export/draft_file.h"
#include "export/export_error.h"
#include "export/log_messages.h"
#include "export/timeline.h"

namespace tekora {
namespace {

std::string Joined(std::string_view head, std::string_view tail) {
  std::string line;
  line.reserve(head.size() + tail.size());
  return line.append(head).append(tail);
}

// The captions of the text materials, in the order of materials.texts, one line each, even
// an empty one: the classic export, which users' scripts count lines of.
void WriteEachTextMaterial(const DraftJson& json, CaptionReader& reader, CaptionWriter& writer,
                           ExportResult& result) {
  for (const TextMaterial& text : json.Texts()) {
    TimedCaption caption;
    caption.text = reader.Read(text.content).text;
    writer.Write(caption);
    ++result.captions;
  }
}

void WriteTimeline(const DraftJson& json, CaptionReader& reader, CaptionWriter& writer,
                   ExportResult& result) {
  const TimelineCount count = ForEachTimedCaption(
      json.Texts(), json.Segments(), reader,
      [&](const TimedCaption& caption) { writer.Write(caption); });
  result.captions = count.captions;
  result.segmentsLeftOut = count.leftOut;
}

// Writes the captions to the target's stream, or to its file, which is made only now: a refused
// draft leaves no file behind.
void WriteCaptions(const DraftJson& json, DraftShape shape, const ExportOptions& options,
                   const ExportTarget& target, ExportResult& result) {
  std::optional<FileSink> file;
  if (target.stream == nullptr) {
    file.emplace(target.replace ? platform::File::CreateExclusive(target.file)
                                : platform::File::CreateNew(target.file));
  }
  ByteSink& sink = target.stream != nullptr ? *target.stream : *file;
  if (shape == DraftShape::NoTexts) return;
  BufferedOutput out(sink);
  const std::unique_ptr<CaptionWriter> writer = MakeCaptionWriter(options.format, out);
  CaptionReader reader(options.captions);
  writer->Begin();
  if (options.FollowsTimeline()) {
    WriteTimeline(json, reader, *writer, result);
  } else {
    WriteEachTextMaterial(json, reader, *writer, result);
  }
  writer->End();
  out.Flush();
}

ExportOutcome Run(const std::string& draftPath, const ExportOptions& options,
                  const ExportTarget& target, const LogSink& log, ExportResult& result) {
  namespace msg = log_messages;
  DraftDocument draft;
  const DraftStatus status = draft.Load(draftPath, [&](DraftEncoding encoding) {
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
  const DraftShape shape = draft.Shape();
  const DraftJson& json = draft.Json();

  log(msg::kParsing);
  WriteCaptions(json, shape, options, target, result);
  if (shape == DraftShape::NoTexts) return ExportOutcome::NoTexts;
  log(msg::kParsed);
  if (target.stream == nullptr) log(Joined(msg::kOutputIn, target.file));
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
  return name.append(stamp).append("jy.").append(FormatName(format));
}

ExportResult RunExport(std::string_view draftPath, const ExportOptions& options,
                       const ExportTarget& target, const LogSink& appendLine) {
  ExportResult result;
  result.outputFile = target.file;
  try {
    result.outcome = Run(std::string(draftPath), options, target, appendLine, result);
  } catch (const ExportError& error) {
    result.outcome = ExportOutcome::Failed;
    result.errorLine = error.ClassName() + ": " + error.what();
  } catch (const std::bad_alloc&) {
    result.outcome = ExportOutcome::Failed;
    result.errorLine = "EOutOfMemory: Out of memory";
  } catch (const std::exception& error) {
    result.outcome = ExportOutcome::Failed;
    result.errorLine = std::string("Exception: ") + error.what();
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
