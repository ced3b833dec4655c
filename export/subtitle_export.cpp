#include "export/subtitle_export.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "export/draft_encoding.h"
#include "export/draft_json.h"
#include "export/export_error.h"
#include "export/extract_text.h"
#include "export/log_messages.h"

namespace tekora {
namespace {

// Drafts are read whole; their length must fit a signed 32-bit count.
constexpr std::uint64_t kLargestDraft = 0x7FFFFFFF;

// Captions are gathered into writes of this size: one system call per caption would cost more
// than the rest of the export on a large draft.
constexpr std::size_t kWriteChunk = 256 * 1024;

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

// Writes caption lines (caption, CR LF) in large chunks. Whatever was written before an error
// stays in the file: the destructor stores what is still buffered.
class CaptionWriter {
 public:
  explicit CaptionWriter(platform::File file) : file_(std::move(file)) { buffer_.reserve(kWriteChunk); }
  CaptionWriter(const CaptionWriter&) = delete;
  CaptionWriter& operator=(const CaptionWriter&) = delete;
  ~CaptionWriter() {
    std::string ignored;
    if (!buffer_.empty()) file_.Write(buffer_.data(), buffer_.size(), ignored);
  }

  void WriteLine(std::string_view caption) {
    buffer_.append(caption).append("\r\n");
    if (buffer_.size() >= kWriteChunk) Flush();
  }

  // A short write (a full disk) is an error, never a silent success.
  void Flush() {
    std::string reason;
    const std::size_t stored = file_.Write(buffer_.data(), buffer_.size(), reason);
    const std::size_t asked = buffer_.size();
    buffer_.clear();
    if (stored != asked) {
      throw WriteError("Stream write error: " + Quoted(file_.Path()) + " stored " +
                       std::to_string(stored) + " of " + std::to_string(asked) + " bytes. " + reason);
    }
  }

 private:
  platform::File file_;
  std::string buffer_;
};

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

ExportOutcome RunExport(const std::string& draftPath, const std::string& outputFile,
                        const LogSink& log) {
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
    log(msg::kNotJson);
    return ExportOutcome::Refused;
  }
  if (shape == DraftShape::NotObject) {
    log(msg::kNotJsonObject);
    return ExportOutcome::Refused;
  }

  log(msg::kParsing);
  CaptionWriter output(platform::File::CreateExclusive(outputFile));
  if (shape == DraftShape::NoTexts) return ExportOutcome::NoTexts;
  CaptionMatcher matcher;
  for (std::string_view content : json.Contents()) output.WriteLine(matcher.ExtractText(content));
  output.Flush();
  log(msg::kParsed);
  log(Joined(msg::kOutputIn, outputFile));
  return ExportOutcome::Exported;
}

}  // namespace

std::string OutputFileName(std::string_view outputFolder, const platform::LocalTime& now) {
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d%02d%02d", now.year, now.month, now.day,
                now.hour, now.minute);
  std::string name(outputFolder);
  name += platform::PathSeparator();
  return name.append(stamp).append("jy.txt");
}

ExportResult ReadSubtitlesFromFile(std::string_view fileName, std::string_view outputFolder,
                                   const LogSink& appendLine) {
  ExportResult result;
  try {
    result.outputFile = OutputFileName(outputFolder, platform::LocalNow());
    result.outcome = RunExport(std::string(fileName), result.outputFile, appendLine);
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

}  // namespace tekora
