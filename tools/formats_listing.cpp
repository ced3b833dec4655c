// formats-listing: prints the formats table (export/captions/caption_writers.cpp) as JSON, so that
// what lists the formats outside the code (the packages' README.txt, the .deb's description, the
// tests) is made from the table instead of kept by hand. Not shipped; the build runs it.
//
//   formats-listing > formats.json
//   {"formats": [{"name": "txt", "extension": "txt", "timed": false,
//                 "byteOrderMark": "on request", "showsLooks": false,
//                 "help": {"en": "...", "zh": "..."}}, ...]}
#include <cstdio>
#include <string>
#include <string_view>

#include "export/captions/caption_writers.h"

namespace {

std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
      out += escaped;
    } else {
      out += c;  // UTF-8 as it is
    }
  }
  return out + '"';
}

std::string_view MarkName(tekora::ByteOrderMark mark) {
  switch (mark) {
    case tekora::ByteOrderMark::Never: return "never";
    case tekora::ByteOrderMark::OnRequest: return "on request";
    case tekora::ByteOrderMark::Always: return "always";
  }
  return "?";
}

std::string_view Bool(bool value) { return value ? "true" : "false"; }

}  // namespace

int main() {
  std::string json = "{\"formats\": [";
  const char* separator = "\n";
  for (const tekora::FormatRow& row : tekora::Formats()) {
    json += separator;
    json += "  {\"name\": " + Quoted(row.name) + ", \"extension\": " + Quoted(row.extension);
    json += ", \"timed\": " + std::string(Bool(row.timed));
    json += ", \"byteOrderMark\": " + Quoted(MarkName(row.byteOrderMark));
    json += ", \"showsLooks\": " + std::string(Bool(row.showsLooks));
    json += ",\n   \"help\": {\"en\": " + Quoted(row.help.english) +
            ", \"zh\": " + Quoted(row.help.chinese) + "}}";
    separator = ",\n";
  }
  json += "\n]}\n";
  const bool written = std::fwrite(json.data(), 1, json.size(), stdout) == json.size();
  return written && std::fflush(stdout) == 0 ? 0 : 1;
}
