#include <fcntl.h>
#include <unistd.h>

#include <csignal>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "cli/console.h"
#include "export/base/platform.h"

namespace tekora::cli {
namespace {

bool WriteAll(int fd, std::string_view text, std::string* failure) {
  while (!text.empty()) {
    const ssize_t put = ::write(fd, text.data(), text.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {  // a closed pipe, say: nobody is left to read
      if (failure != nullptr)
        *failure = put < 0 ? platform::LastSystemError() : "nothing was stored";
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

}  // namespace

void PrepareStandardStreams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      // The lowest free number: `fd` itself, since those below it are open by now.
      ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    }
  }
  ::signal(SIGPIPE, SIG_IGN);
  // Past the file-size limit a write fails (and the file is removed) instead of ending the run.
  ::signal(SIGXFSZ, SIG_IGN);
}

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::string CurrentFolder() {
  std::unique_ptr<char, decltype(&std::free)> path(::getcwd(nullptr, 0), &std::free);
  return path ? std::string(path.get()) : std::string();
}

bool WriteOut(std::string_view text, std::string* failure) {
  return WriteAll(STDOUT_FILENO, text, failure);
}
bool WriteError(std::string_view text, std::string* failure) {
  return WriteAll(STDERR_FILENO, text, failure);
}

bool OutputIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

Language UserLanguage() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return LanguageOfLocale(value);
  }
  return Language::English;
}

bool OwnsItsConsole() { return false; }

void WaitForKey() {}

}  // namespace tekora::cli
