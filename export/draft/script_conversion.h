// Simplified and Traditional Chinese (--convert): the captions' text converted as it is read,
// by OpenCC with one of its configurations, so that every later step sees converted text.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "export/base/export_error.h"
#include "export/texts/messages.h"

namespace tekora {

enum class ScriptConversion { None, S2T, S2TW, S2TWP, S2HK, T2S, TW2S, TW2SP, HK2S };

struct ConversionRow {
  ScriptConversion conversion;
  std::string_view name;  // on the command line, and OpenCC's configuration file without ".json"
  Message help;           // one line saying what it converts
};

// Every conversion but None, in the order the help lists them.
std::span<const ConversionRow> ScriptConversions();
const ConversionRow& ConversionOf(ScriptConversion conversion);

// Where the configurations and their dictionaries are looked for, in order: beside the program
// (Windows: the "opencc" folder beside the .exe; elsewhere ../share/tekora-export/opencc from the
// program's folder, as the .tar.gz lays them out), then the system's OpenCC data (Debian's
// libopencc packages), where the build knows one. Never the current folder.
std::vector<std::string> DictionaryFolders();

// A configuration or dictionary that is missing, unreadable or not understood: the program's
// installation, not the draft.
inline ExportError DictionaryError(const std::string& message, Note said) {
  return {"EDictionaryError", message, std::move(said), ExportError::About::Output};
}

// One conversion, its dictionaries loaded once and kept for every caption.
class ScriptConverter {
 public:
  // Loads `conversion`'s configuration from the first of `folders` that holds it, and the
  // dictionaries it names from that same folder. Throws DictionaryError naming the file and where
  // it was looked for.
  ScriptConverter(ScriptConversion conversion, const std::vector<std::string>& folders);
  ~ScriptConverter();
  ScriptConverter(const ScriptConverter&) = delete;
  ScriptConverter& operator=(const ScriptConverter&) = delete;

  ScriptConversion Conversion() const noexcept { return conversion_; }
  // `text` converted, exactly as OpenCC's own `opencc -c CONFIG.json` converts it. The text is
  // valid UTF-8.
  std::string Convert(std::string_view text) const;

  struct Loaded;

 private:
  ScriptConversion conversion_;
  std::unique_ptr<Loaded> loaded_;
};

}  // namespace tekora
