#include <unistd.h>

#include <cerrno>
#include <memory>

#include "cli/console.h"

namespace tekora::cli {
namespace {

void WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t put = ::write(fd, text.data(), text.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;  // a closed pipe: nobody is left to read the log
    text.remove_prefix(static_cast<std::size_t>(put));
  }
}

}  // namespace

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::string CurrentFolder() {
  std::unique_ptr<char, decltype(&std::free)> path(::getcwd(nullptr, 0), &std::free);
  return path ? std::string(path.get()) : std::string();
}

void WriteOut(std::string_view text) { WriteAll(STDOUT_FILENO, text); }
void WriteError(std::string_view text) { WriteAll(STDERR_FILENO, text); }

}  // namespace tekora::cli
