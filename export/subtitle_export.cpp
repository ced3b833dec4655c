#include "export/subtitle_export.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <new>

#include "export/draft_encoding.h"
#include "export/draft_json.h"
#include "export/export_error.h"
#include "export/timeline.h"
#include "export/log_messages.h"

namespace tekora {
namespace {

// Drafts are read whole; their length must fit a signed 32-bit count.
constexpr std::uint64_t kLargestDraft = 0x7FFFFFFF;

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

struct DraftBytes {
  std::unique_ptr<char[]> data;  // the bytes, then kJsonPadding zero bytes for the JSON reader
  std::size_t size = 0;

  std::string_view View() const { return {data.get(), size}; }
};

DraftBytes ReadWholeDraft(platform::File& draft) {
  const std::uint64_t size = draft.Size();
  if (size > kLargestDraft) {
    throw ReadError(Quoted(draft.Path()) + " has " + std::to_string(size) +
                    " bytes; drafts of 2 GiB or more cannot be read");
  }
  DraftBytes bytes{std::make_unique_for_overwrite<char[]>(size + kJsonPadding),
                   static_cast<std::size_t>(size)};
  std::size_t got = 0;
  while (got < bytes.size) {
    const std::size_t read = draft.Read(bytes.data.get() + got, bytes.size - got);
    if (read == 0) {
      throw ReadError("Stream read error: " + Quoted(draft.Path()) + " ended after " +
                      std::to_string(got) + " of " + std::to_string(bytes.size) + " bytes");
    }
    got += read;
  }
  std::memset(bytes.data.get() + bytes.size, 0, kJsonPadding);
  return bytes;
}

std::string Joined(std::string_view head, std::string_view tail) {
  std::string line;
  line.reserve(head.size() + tail.size());
  return line.append(head).append(tail);
}

DraftShape ParseDraft(DraftBytes& bytes, DraftJson& json, const std::string& draftPath) {
  const std::size_t mark = Utf8MarkLength(bytes.View());
  const DraftShape shape = json.Parse(bytes.data.get() + mark, bytes.size - mark);
  // A parsed draft has passed the reader's own UTF-8 check; a refused one may have been refused
  // for its encoding, which is an error of its own rather than a JSON refusal.
  if (shape == DraftShape::NotJson && !IsValidUtf8(bytes.View())) {
    throw EncodingError(Quoted(draftPath) + " is not valid UTF-8 text");
  }
  return shape;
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
  if (target.stream == nullptr) file.emplace(platform::File::CreateExclusive(target.file));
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
  if (!platform::IsExistingFile(draftPath)) {
    log(msg::kDraftMissing);
    return ExportOutcome::Refused;
  }
  std::optional<platform::File> draft = platform::File::OpenForReading(draftPath);
  if (!draft) {
    log(msg::kDraftNotOpened);
    return ExportOutcome::Refused;
  }
  DraftBytes bytes = ReadWholeDraft(*draft);
  draft.reset();

  const DraftEncoding encoding = DetectEncoding(bytes.View());
  log(Joined(msg::kEncodingIs, EncodingName(encoding)));
  DraftJson json;
  const DraftShape shape =
      encoding == DraftEncoding::Utf8 ? ParseDraft(bytes, json, draftPath) : DraftShape::NotJson;
  if (shape == DraftShape::NotJson) {
    result.encrypted = LooksEncrypted(bytes.View());
    log(msg::kNotJson);
    return ExportOutcome::Refused;
  }
  if (shape == DraftShape::NotObject) {
    log(msg::kNotJsonObject);
    return ExportOutcome::Refused;
  }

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
