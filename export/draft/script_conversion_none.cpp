// A build without OpenCC (the web page's module): every conversion is refused with one clear
// message, and the rest of the run is the same.
#include "export/draft/script_conversion.h"

namespace tekora {

struct ScriptConverter::Loaded {};

ScriptConverter::ScriptConverter(ScriptConversion conversion, const std::vector<std::string>&)
    : conversion_(conversion) {
  throw DictionaryError("This build has no Chinese conversion", {Message::kConversionNotBuilt});
}

ScriptConverter::~ScriptConverter() = default;

std::string ScriptConverter::Convert(std::string_view text) const { return std::string(text); }

}  // namespace tekora
