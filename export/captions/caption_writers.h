// The caption file formats: one small writer each, behind one interface.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "export/captions/caption_output.h"
#include "export/texts/messages.h"
#include "export/draft/timeline.h"

namespace tekora {

enum class OutputFormat { Txt, Srt, Vtt, Lrc, Json, Csv, Ass, Fcpxml, Itt, Ttml, Sbv };

// Whether a file of the format starts with a UTF-8 byte-order mark.
enum class ByteOrderMark {
  Never,      // its readers take the mark for text (JSON forbids it)
  OnRequest,  // --bom, for the programs that guess another encoding without it
  Always,     // spreadsheets read UTF-8 only with it
};

// What a writer may need of the draft beyond its captions: its canvas and looks (ASS, the
// placements of iTT and FCPXML), the frame rate its times are counted in, the length of its
// timeline and the project's name (FCPXML).
struct DraftFacts {
  DraftLooks looks;
  double fps = 30;             // a usable one: the draft's, or the 30 that stands in
  std::uint64_t duration = 0;  // the draft's own `duration`, in microseconds (0: none given)
  std::string projectName;
};

// Every text format ends its lines with CR LF and is UTF-8, with a byte-order mark only as its
// row of the formats table says.
class CaptionWriter {
 public:
  virtual ~CaptionWriter() = default;
  // What the format needs of the draft; before Begin.
  virtual void UseDraft(const DraftFacts& /*draft*/) {}
  virtual void Begin() {}
  virtual void Write(const Cue& caption) = 0;
  virtual void End() {}
  // The smallest time the format shows, in microseconds (0: it shows none). A caption whose
  // start and end are equal once cut to it would show for no time, or, where a cue must end
  // after it starts, break the file; the timeline leaves such captions out.
  virtual std::uint64_t TimeUnit() const { return 0; }
};

// What a run asks of its writer beyond the format.
struct WriterOptions {
  // A spreadsheet's cell that starts like a formula is written as typed instead of neutralised
  // (--csv-raw: for scripts that read the file, not spreadsheets).
  bool rawCells = false;
};

// One row per format, in the order of OutputFormat: adding a format is a writer and a row.
struct FormatRow {
  OutputFormat format;
  std::string_view name;       // on the command line and in the project window
  std::string_view extension;  // of the file, without the dot
  bool timed;                  // shows the captions' times (txt follows the timeline unless
                               // --captions classic, but shows no times)
  ByteOrderMark byteOrderMark;
  Bilingual help;  // one line saying what the file is
  std::unique_ptr<CaptionWriter> (*makeWriter)(BufferedOutput& out, const WriterOptions& options);
  bool showsLooks = false;  // the draft's looks are read for it (a walk that costs more)
  bool karaoke = false;     // writes the times of a caption's words inside it (--karaoke)
  // Spreadsheets open it: a cell that would start like a formula is neutralised, unless
  // WriterOptions::rawCells.
  bool guardsFormulas = false;
  bool countsFrames = false;  // its times are frames of the draft's rate
};

std::span<const FormatRow> Formats();
const FormatRow& FormatOf(OutputFormat format);
std::optional<OutputFormat> FormatNamed(std::string_view name);
inline std::string_view FormatName(OutputFormat format) { return FormatOf(format).name; }
inline std::string_view FormatExtension(OutputFormat format) { return FormatOf(format).extension; }

std::unique_ptr<CaptionWriter> MakeCaptionWriter(OutputFormat format, BufferedOutput& out,
                                                 const WriterOptions& options = {});

// Whether a spreadsheet takes a cell starting so for a formula (or for the start of one it runs):
// =, +, -, @, a tab or a carriage return, as OWASP lists them for CSV injection.
bool StartsLikeFormula(std::string_view cell);

}  // namespace tekora
