// Files and folders for tests: temporary folders that clean up after themselves, and the
// optional outside test data.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tekora::testing {

// A UTF-8 path as the export takes it.
std::string Utf8(const std::filesystem::path& path);
std::filesystem::path PathOf(std::string_view utf8);

std::string ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, std::string_view bytes);

// A fresh, empty folder, removed with everything in it when the object goes.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(std::string_view utf8Name) const {
    return path_ / PathOf(utf8Name);
  }
  // Regular files directly inside, by name.
  std::vector<std::filesystem::path> Files() const;

 private:
  std::filesystem::path path_;
};

// The separator the export joins the output folder and the file name with on this system.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// The name the encoding log line gives UTF-8 here: "65001  (UTF-8)" as Windows says it, which
// the POSIX build shows too; Wine says "65001 (UTF-8)".
std::string KnownUtf8Name();

// The outside test data folder's subfolder, or an empty path when it is not there.
std::filesystem::path SharedTestData(std::string_view subfolder);

}  // namespace tekora::testing
