// Errors that end an export run without a log line of their own. The run turns each into one
// error line, "<class name>: <message>", so the class names follow the ones users already know
// from the Windows tool (EReadError, EEncodingError, EFCreateError, ...).
#pragma once

#include <stdexcept>
#include <string>

namespace tekora {

class ExportError : public std::runtime_error {
 public:
  ExportError(std::string className, const std::string& message)
      : std::runtime_error(message), className_(std::move(className)) {}

  const std::string& ClassName() const noexcept { return className_; }

 private:
  std::string className_;
};

// The draft could not be read to the end of the size it had when it was opened.
inline ExportError ReadError(const std::string& message) { return {"EReadError", message}; }
// The draft is not valid UTF-8.
inline ExportError EncodingError(const std::string& message) { return {"EEncodingError", message}; }
// The output file could not be created or emptied, and why.
inline ExportError CreateError(const std::string& file, const std::string& reason) {
  return {"EFCreateError", "Cannot create file \"" + file + "\". " + reason};
}
// The output file stored fewer bytes than it was given (a full disk, a quota).
inline ExportError WriteError(const std::string& message) { return {"EWriteError", message}; }

// The error line of the exception being handled, "<class name>: <message>": an ExportError's
// own class, EOutOfMemory for memory that ran out, Exception for anything else. Only inside a
// catch block.
std::string CurrentErrorLine();

}  // namespace tekora
