// The short form of a long path, for the draft path box: drive, "\...\", one folder, file name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tekora {

// Lengths count UTF-16 code units. Only "\" and ":" separate the parts of a path.
std::u16string ShortenFilePath(std::u16string_view filePath, std::int32_t maxLength);

}  // namespace tekora
