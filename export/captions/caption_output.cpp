/*
 * Stores caption bytes in a file, turning a short write into a WriteError, and passes gathered
 * output on to a sink. Flush and the destructor both empty the buffer, but only Flush reports a
 * failure, so call it before destruction.
 */
#include "export/captions/caption_output.h"

#include "export/base/export_error.h"

namespace tekora {

void FileSink::Write(std::string_view bytes) {
  Reason reason;
  const std::size_t stored = file_.Write(bytes.data(), bytes.size(), reason);
  if (stored != bytes.size()) {
    throw WriteError("Stream write error: \"" + file_.Path() + "\" stored " +
                         std::to_string(stored) + " of " + std::to_string(bytes.size()) +
                         " bytes. " + reason.text,
                     {Message::kCannotWrite, {file_.Path()}, Note::Kind::Aside, {reason.said}});
  }
}

// The sink is used again on destruction, so it must outlive this object.
BufferedOutput::BufferedOutput(ByteSink& sink) : sink_(sink) { buffer_.reserve(kChunk); }

BufferedOutput::~BufferedOutput() {
  try {
    if (!buffer_.empty()) sink_.Write(buffer_);
  } catch (const std::exception&) {}
}

void BufferedOutput::Flush() {
  try {
    sink_.Write(buffer_);
  } catch (...) {
    buffer_.clear();  // told once: the destructor must not store it again
    throw;
  }
  buffer_.clear();
}

}  // namespace tekora
