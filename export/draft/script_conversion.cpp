// The conversions and where their files are: the same with OpenCC or without it.
#include "export/draft/script_conversion.h"

#include "export/base/platform.h"

namespace tekora {
namespace {

// Ties each conversion to its name and help text, and lists the folders where its configuration
// may be. Rows must keep the enumeration's order, because ConversionOf finds them by position, not
// by search.
constexpr ConversionRow kConversions[] = {
    {ScriptConversion::S2T, "s2t", Message::kConvertS2T},
    {ScriptConversion::S2TW, "s2tw", Message::kConvertS2TW},
    {ScriptConversion::S2TWP, "s2twp", Message::kConvertS2TWP},
    {ScriptConversion::S2HK, "s2hk", Message::kConvertS2HK},
    {ScriptConversion::T2S, "t2s", Message::kConvertT2S},
    {ScriptConversion::TW2S, "tw2s", Message::kConvertTW2S},
    {ScriptConversion::TW2SP, "tw2sp", Message::kConvertTW2SP},
    {ScriptConversion::HK2S, "hk2s", Message::kConvertHK2S},
};

}  // namespace

std::span<const ConversionRow> ScriptConversions() { return kConversions; }

// Must not be given None: its 0 less 1 wraps to an index far outside the table. S2HK, value 4,
// gives row 3.
const ConversionRow& ConversionOf(ScriptConversion conversion) {
  // The table follows the enumeration, None left out.
  return kConversions[static_cast<std::size_t>(conversion) - 1];
}

std::vector<std::string> DictionaryFolders() {
  std::vector<std::string> folders;
  // Without a program folder the list goes on without this entry, and can end up empty.
  if (const std::optional<std::string> program = platform::ProgramFolder()) {
    const bool windows = platform::ThisSystem() == HostSystem::Windows;
    folders.push_back(
        platform::JoinPath(*program, windows ? "opencc" : "../share/tekora-export/opencc"));
  }
#ifdef TEKORA_OPENCC_SYSTEM_DATA
  // Added last because ScriptConverter takes the first folder where the configuration is not
  // missing.
  folders.emplace_back(TEKORA_OPENCC_SYSTEM_DATA);
#endif
  return folders;
}

}  // namespace tekora
