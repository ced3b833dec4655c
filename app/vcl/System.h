// The few run-time library pieces the window needs: Unicode strings and the error classes that
// the default error report shows.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace vcl {

// Text of the window layer: UTF-16, as the Windows calls take it.
using UnicodeString = std::wstring;

class TObject {
 public:
  virtual ~TObject() = default;
};

// Base of the errors that the application's default error report shows by their message.
class Exception : public std::exception {
 public:
  explicit Exception(UnicodeString message) : message_(std::move(message)) {}
  const UnicodeString& Message() const noexcept { return message_; }
  const char* what() const noexcept override { return "vcl::Exception"; }

 private:
  UnicodeString message_;
};

// A form description that cannot be read.
class EReadError : public Exception {
 public:
  using Exception::Exception;
};

class ERegistryException : public Exception {
 public:
  using Exception::Exception;
};

// "%s" in `format` replaced by `argument`, once.
UnicodeString Format(std::wstring_view format, std::wstring_view argument);

// The title a program gets from its file name: the name without folder, cut before its first ".",
// every character after the first in lower case. "Tekora.exe" gives "Tekora".
UnicodeString TitleFromFileName(std::wstring_view path);

// The default error report's text: the message, with "." added when its last code unit is
// above "." (so ".", "!" and ")" are left alone, a letter or digit gets one).
UnicodeString ErrorReportText(std::wstring_view message);

}  // namespace vcl
