/*
 * Gives the tests their file access: paths to and from UTF-8, whole files read and written as
 * bytes, and a temporary folder that lives as long as its object. Paths go through char8_t
 * strings, because Windows would read a plain narrow string in the active code page. Reading,
 * writing and creating the folder throw on failure, while the destructor ignores errors.
 */
#include "tests/test_files.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <fstream>
#include <random>
#include <stdexcept>

namespace tekora::testing {

std::string Utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

std::filesystem::path PathOf(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + Utf8(path));
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Catches a failed open too, since writing to a stream that did not open leaves it failed.
  if (!out) throw std::runtime_error("cannot write " + Utf8(path));
}

TempFolder::TempFolder() {
  std::random_device seed;
  const auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = base / ("tekora-test-" + std::to_string(seed()));
    // False means the folder already exists, so another number is drawn instead of sharing it.
    if (std::filesystem::create_directory(candidate)) {
      path_ = std::filesystem::canonical(candidate);
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder");
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // A test may have taken permissions away from the folder, and removing its contents needs them
  // back.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::filesystem::path> TempFolder::Files() const {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  // The directory iterator promises no order.
  std::sort(files.begin(), files.end());
  return files;
}

std::string KnownUtf8Name() {
#ifdef _WIN32
  // Wine's ntdll exports this function and that of Windows does not.
  const bool wine =
      ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
  if (wine) return "65001 (UTF-8)";
#endif
  return "65001  (UTF-8)";
}

std::filesystem::path SharedTestData(std::string_view subfolder) {
  const auto folder = PathOf(TEKORA_SHARED_TESTDATA_DIR) / PathOf(subfolder);
  std::error_code error;
  return std::filesystem::is_directory(folder, error) ? folder : std::filesystem::path();
}

}  // namespace tekora::testing
