// The conversion through OpenCC. Its configuration is read here, not by OpenCC's own loader,
// which tries every dictionary in the current folder first and opens files by their narrow
// names (on Windows, in the ANSI code page, so that a Chinese user name in the install path
// breaks it): the dictionaries are opened by this program, in the configuration's folder only,
// and handed to OpenCC's classes, which then convert exactly as `opencc -c CONFIG.json` does.
#include <opencc/Conversion.hpp>
#include <opencc/ConversionChain.hpp>
#include <opencc/Converter.hpp>
#include <opencc/DictGroup.hpp>
#include <opencc/Exception.hpp>
#include <opencc/MarisaDict.hpp>
#include <opencc/MaxMatchSegmentation.hpp>
#include <simdjson.h>

#include <algorithm>
#include <list>
#include <map>
#include <new>

#include "export/base/platform.h"
#include "export/draft/script_conversion.h"

namespace tekora {
namespace {

constexpr std::size_t kLargestConfiguration = 1 << 20;

std::string Listed(const std::vector<std::string>& folders) {
  std::string listed;
  for (const std::string& folder : folders) listed += (listed.empty() ? "" : "; ") + folder;
  return listed;
}

ExportError Missing(const std::string& file, const std::string& where) {
  return DictionaryError("\"" + file + "\" is not in " + where,
                         {Message::kDictionaryMissing, {file, where}});
}

ExportError Unreadable(const std::string& path, const Reason& reason) {
  return DictionaryError(
      "Cannot read \"" + path + "\". " + reason.text,
      {Message::kDictionaryUnreadable, {path}, Note::Kind::Aside, {reason.said}});
}

ExportError NotUnderstood(const std::string& path, const std::string& why) {
  return DictionaryError("\"" + path + "\" is not a configuration this program reads (" + why + ")",
                         {Message::kDictionaryNotUnderstood, {path, why}});
}

// A dictionary's name that stays in the configuration's folder.
bool IsPlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

// One configuration file and the dictionaries it names, each loaded once.
class ConfigurationReader {
 public:
  ConfigurationReader(std::string folder, std::string path)
      : folder_(std::move(folder)), path_(std::move(path)) {}

  opencc::ConverterPtr Read(const std::string& name) {
    Reason failure;
    const std::optional<std::string> text =
        platform::ReadSmallFile(path_, kLargestConfiguration, failure);
    if (!text) {
      if (failure.text.empty()) failure = {"It is too large", {Message::kReasonFileTooLarge}};
      throw Unreadable(path_, failure);
    }
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    if (parser.parse(*text).get(root) != simdjson::SUCCESS) throw NotUnderstood(path_, "not JSON");
    simdjson::dom::element segmentation;
    std::string_view type;
    if (root["segmentation"].get(segmentation) != simdjson::SUCCESS ||
        segmentation["type"].get(type) != simdjson::SUCCESS || type != "mmseg") {
      throw NotUnderstood(path_, "no mmseg segmentation");
    }
    const auto segmenter = std::make_shared<opencc::MaxMatchSegmentation>(Dict(segmentation));
    simdjson::dom::array chain;
    if (root["conversion_chain"].get(chain) != simdjson::SUCCESS) {
      throw NotUnderstood(path_, "no conversion_chain");
    }
    std::list<opencc::ConversionPtr> conversions;
    for (const simdjson::dom::element step : chain) {
      conversions.push_back(std::make_shared<opencc::Conversion>(Dict(step)));
    }
    return std::make_shared<opencc::Converter>(
        name, segmenter, std::make_shared<opencc::ConversionChain>(conversions));
  }

 private:
  // The "dict" member of `holder`: one dictionary file, or a group of them.
  opencc::DictPtr Dict(simdjson::dom::element holder) {
    simdjson::dom::element dict;
    std::string_view type;
    if (holder["dict"].get(dict) != simdjson::SUCCESS ||
        dict["type"].get(type) != simdjson::SUCCESS) {
      throw NotUnderstood(path_, "a dictionary without a type");
    }
    if (type == "group") {
      simdjson::dom::array members;
      if (dict["dicts"].get(members) != simdjson::SUCCESS) {
        throw NotUnderstood(path_, "a group without dicts");
      }
      std::list<opencc::DictPtr> group;
      for (const simdjson::dom::element member : members) {
        group.push_back(Member(member));
      }
      return std::make_shared<opencc::DictGroup>(group);
    }
    return Member(dict);
  }

  // A dictionary as a group lists it: {"type": "ocd2", "file": ...}.
  opencc::DictPtr Member(simdjson::dom::element dict) {
    std::string_view type;
    std::string_view file;
    if (dict["type"].get(type) != simdjson::SUCCESS || type != "ocd2") {
      throw NotUnderstood(path_, "a dictionary that is not ocd2");
    }
    if (dict["file"].get(file) != simdjson::SUCCESS || !IsPlainName(file)) {
      throw NotUnderstood(path_, "a dictionary without a plain file name");
    }
    const std::string name(file);
    if (const auto loaded = loaded_.find(name); loaded != loaded_.end()) return loaded->second;
    const std::string path = platform::JoinPath(folder_, name);
    if (!platform::IsExistingFile(path)) throw Missing(name, folder_);
    Reason failure;
    const platform::CFile stream = platform::OpenCFileForReading(path, failure);
    if (!stream) throw Unreadable(path, failure);
    opencc::DictPtr read;
    try {
      read = opencc::MarisaDict::NewFromFile(stream.get());
    } catch (const opencc::Exception& error) {  // OpenCC's own are no std::exception
      throw Unreadable(path, {error.what(), {Message::kReasonSystem, {error.what()}}});
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception& error) {  // marisa's
      throw Unreadable(path, {error.what(), {Message::kReasonSystem, {error.what()}}});
    }
    loaded_.emplace(name, read);
    return read;
  }

  std::string folder_;
  std::string path_;
  std::map<std::string, opencc::DictPtr> loaded_;
};

}  // namespace

struct ScriptConverter::Loaded {
  opencc::ConverterPtr converter;
};

ScriptConverter::ScriptConverter(ScriptConversion conversion,
                                 const std::vector<std::string>& folders)
    : conversion_(conversion), loaded_(std::make_unique<Loaded>()) {
  const std::string name(ConversionOf(conversion).name);
  const std::string file = name + ".json";
  for (const std::string& folder : folders) {
    const std::string path = platform::JoinPath(folder, file);
    if (platform::FactsOf(path).kind == platform::PathFacts::Kind::Missing) continue;
    loaded_->converter = ConfigurationReader(folder, path).Read(name);
    return;
  }
  throw Missing(file, Listed(folders));
}

ScriptConverter::~ScriptConverter() = default;

std::string ScriptConverter::Convert(std::string_view text) const {
  // OpenCC reads a text up to its first NUL: the pieces between them are converted one by one.
  std::string converted;
  for (std::size_t at = 0; at <= text.size();) {
    const std::size_t nul = std::min(text.find('\0', at), text.size());
    if (nul > at) converted += loaded_->converter->Convert(std::string(text.substr(at, nul - at)));
    if (nul < text.size()) converted += '\0';
    at = nul + 1;
  }
  return converted;
}

}  // namespace tekora
