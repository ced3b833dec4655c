// Errors that end an export run without a log line of their own. The run turns each into one
// error line, "<class name>: <message>", so the class names follow the ones users already know
// from the Windows tool (EReadError, EEncodingError, EFCreateError, ...); and each also says, in
// the message catalogue's words, what a person is told of it.
#pragma once

#include <stdexcept>
#include <string>

#include "export/texts/messages.h"

namespace tekora {

// Why the system refused something: as the error line words it, and as a person is told.
struct Reason {
  std::string text;
  Note said;
};

class ExportError : public std::runtime_error {
 public:
  // What the error is about: the draft that was read, or the file that was written.
  enum class About { Draft, Output };

  ExportError(std::string className, const std::string& message, Note said, About about)
      : std::runtime_error(message),
        className_(std::move(className)),
        said_(std::move(said)),
        about_(about) {}

  const std::string& ClassName() const noexcept { return className_; }
  const Note& Said() const noexcept { return said_; }
  About Concerns() const noexcept { return about_; }

 private:
  std::string className_;
  Note said_;
  About about_;
};

// The draft could not be read to the end of the size it had when it was opened.
inline ExportError ReadError(const std::string& message, Note said) {
  return {"EReadError", message, std::move(said), ExportError::About::Draft};
}
// The draft is not valid UTF-8.
inline ExportError EncodingError(const std::string& message, Note said) {
  return {"EEncodingError", message, std::move(said), ExportError::About::Draft};
}
// The output file could not be created or emptied, and why.
inline ExportError CreateError(const std::string& file, const Reason& reason) {
  return {"EFCreateError", "Cannot create file \"" + file + "\". " + reason.text,
          Note{Message::kCannotCreate, {file}, Note::Kind::Aside, {reason.said}},
          ExportError::About::Output};
}
// The output file stored fewer bytes than it was given (a full disk, a quota).
inline ExportError WriteError(const std::string& message, Note said) {
  return {"EWriteError", message, std::move(said), ExportError::About::Output};
}

// The error line of the exception being handled, "<class name>: <message>": an ExportError's
// own class, EOutOfMemory for memory that ran out, Exception for anything else. Only inside a
// catch block.
std::string CurrentErrorLine();

}  // namespace tekora
