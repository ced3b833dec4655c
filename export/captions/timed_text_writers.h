// The XML formats of editors and broadcast tools: FCPXML (Final Cut Pro, DaVinci Resolve),
// Apple's iTT and plain TTML. Each opens with what only all of its captions tell (each text
// track's language, the timeline's length), so it keeps its captions and writes the file at End.
#pragma once

#include <memory>

#include "export/captions/caption_writers.h"

namespace tekora {

std::unique_ptr<CaptionWriter> MakeFcpxmlWriter(BufferedOutput& out, const WriterOptions& options);
std::unique_ptr<CaptionWriter> MakeIttWriter(BufferedOutput& out, const WriterOptions& options);
std::unique_ptr<CaptionWriter> MakeTtmlWriter(BufferedOutput& out, const WriterOptions& options);

}  // namespace tekora
