// Where the bytes of a caption file go, and the buffer that gathers them into large writes.
#pragma once

#include <string>
#include <string_view>

#include "export/base/platform.h"

namespace tekora {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Stores all of `bytes`, or throws an ExportError saying how much was stored and why not.
  virtual void Write(std::string_view bytes) = 0;
};

// A file the run has created.
class FileSink : public ByteSink {
 public:
  explicit FileSink(platform::File file) : file_(std::move(file)) {}
  void Write(std::string_view bytes) override;
  const std::string& Path() const noexcept { return file_.Path(); }

 private:
  platform::File file_;
};

// Gathers small pieces into writes of a quarter MiB: one system call per caption would cost more
// than the rest of the export on a large draft.
class BufferedOutput {
 public:
  explicit BufferedOutput(ByteSink& sink);
  BufferedOutput(const BufferedOutput&) = delete;
  BufferedOutput& operator=(const BufferedOutput&) = delete;
  // Whatever was produced before an error still reaches the sink; its own failure is moot then.
  ~BufferedOutput();

  BufferedOutput& operator<<(std::string_view piece) {
    buffer_.append(piece);
    if (buffer_.size() >= kChunk) Flush();
    return *this;
  }
  BufferedOutput& operator<<(char c) {
    buffer_ += c;
    return *this;
  }
  void Flush();

 private:
  static constexpr std::size_t kChunk = std::size_t{256} * 1024;
  ByteSink& sink_;
  std::string buffer_;
};

}  // namespace tekora
