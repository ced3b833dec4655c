// JSON text for the page's worker, written as it goes: what the module reports is small and
// flat, so a writer of a few calls does, with no document to build.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace web {

class JsonWriter {
 public:
  JsonWriter& BeginObject() { return Open('{'); }
  JsonWriter& EndObject() { return Close('}'); }
  JsonWriter& BeginArray() { return Open('['); }
  JsonWriter& EndArray() { return Close(']'); }

  JsonWriter& Key(std::string_view key) {
    Text(key);
    text_ += ':';
    afterKey_ = true;
    return *this;
  }
  JsonWriter& Text(std::string_view value) {
    Separate();
    text_ += '"';
    for (const char c : value) AppendEscaped(c);
    text_ += '"';
    return *this;
  }
  JsonWriter& Number(std::uint64_t value) {
    Separate();
    text_ += std::to_string(value);
    return *this;
  }
  JsonWriter& Bool(bool value) {
    Separate();
    text_ += value ? "true" : "false";
    return *this;
  }

  std::string Take() { return std::move(text_); }

 private:
  JsonWriter& Open(char bracket) {
    Separate();
    text_ += bracket;
    first_ = true;
    return *this;
  }
  JsonWriter& Close(char bracket) {
    text_ += bracket;
    first_ = false;
    return *this;
  }
  // A comma before every value of an array or member of an object but the first.
  void Separate() {
    if (afterKey_) {
      afterKey_ = false;
      return;
    }
    if (!first_) text_ += ',';
    first_ = false;
  }
  void AppendEscaped(char c) {
    switch (c) {
      case '"': text_ += "\\\""; return;
      case '\\': text_ += "\\\\"; return;
      case '\n': text_ += "\\n"; return;
      case '\r': text_ += "\\r"; return;
      case '\t': text_ += "\\t"; return;
      default: break;
    }
    if (static_cast<unsigned char>(c) < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
      text_ += escape;
      return;
    }
    text_ += c;
  }

  std::string text_;
  bool first_ = true;
  bool afterKey_ = false;
};

}  // namespace web
