// The form description reader on any text: it either gives a description or an EReadError, and
// a description it gives, written out again, reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>

#include "app/vcl/FormDescription.h"
#include "app/vcl/System.h"
#include "tests/fuzz/utf8.h"

namespace {

using vcl::ObjectDescription;
using vcl::PropertyValue;
using vcl::UnicodeString;

// A string as quoted pieces, with control characters (a line break cannot be quoted) as #codes.
UnicodeString WriteString(const UnicodeString& text) {
  // Quotes open and close as the text switches between control characters and the rest: a, line
  // feed, b becomes 'a'#10'b'. A digit after a code opens a new quote first, so it cannot run into
  // the code's number.
  UnicodeString out;
  bool quoted = false;
  for (const wchar_t c : text) {
    const bool asCode = c < 0x20;
    // True just when the state must flip: a code while a quote is open, or a plain character while
    // none is.
    if (asCode == quoted) {
      out += L'\'';
      quoted = !quoted;
    }
    if (asCode) {
      out += L'#' + std::to_wstring(static_cast<unsigned>(c));
    } else {
      // A quote inside a quoted piece is doubled, so it does not end the piece.
      out += c == L'\'' ? UnicodeString(L"''") : UnicodeString(1, c);
    }
  }
  if (quoted) out += L'\'';
  // Empty text never opens a quote, so the pair is written here; otherwise nothing would follow
  // the property's equals sign.
  return out.empty() ? L"''" : out;
}

UnicodeString WriteValue(const PropertyValue& value) {
  if (const long* number = std::get_if<long>(&value.value)) return std::to_wstring(*number);
  if (const auto* text = std::get_if<UnicodeString>(&value.value)) return WriteString(*text);
  if (const auto* name = std::get_if<PropertyValue::Identifier>(&value.value)) return name->name;
  UnicodeString out = L"[";
  for (const UnicodeString& member : std::get<PropertyValue::Set>(value.value).members) {
    // A size above 1 means something already follows the opening bracket, so a comma is due; an
    // empty set comes out as [].
    out += (out.size() > 1 ? L", " : L"") + member;
  }
  return out + L"]";
}

UnicodeString WriteObject(const ObjectDescription& object) {
  UnicodeString out = L"object " + object.name + L": " + object.className + L"\n";
  for (const auto& property : object.properties) {
    out += property.name + L" = " + WriteValue(property.value) + L"\n";
  }
  // Each child writes its own closing "end" before the parent's.
  for (const auto& child : object.children) out += WriteObject(child);
  return out + L"end\n";
}

bool SameValue(const PropertyValue& a, const PropertyValue& b) {
  // Once the alternatives match, the std::get calls on b below cannot throw; the number 1 and the
  // string '1' differ here.
  if (a.value.index() != b.value.index()) return false;
  if (const long* number = std::get_if<long>(&a.value)) return *number == std::get<long>(b.value);
  if (const auto* text = std::get_if<UnicodeString>(&a.value)) {
    return *text == std::get<UnicodeString>(b.value);
  }
  if (const auto* name = std::get_if<PropertyValue::Identifier>(&a.value)) {
    return name->name == std::get<PropertyValue::Identifier>(b.value).name;
  }
  return std::get<PropertyValue::Set>(a.value).members ==
         std::get<PropertyValue::Set>(b.value).members;
}

bool SameObject(const ObjectDescription& a, const ObjectDescription& b) {
  if (a.name != b.name || a.className != b.className) return false;
  // The loops below index both objects by a's sizes, so the counts must agree first. Properties
  // and children are compared position by position, so a change of order counts as a difference.
  if (a.properties.size() != b.properties.size() || a.children.size() != b.children.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.properties.size(); ++i) {
    if (a.properties[i].name != b.properties[i].name) return false;
    if (!SameValue(a.properties[i].value, b.properties[i].value)) return false;
  }
  for (std::size_t i = 0; i < a.children.size(); ++i) {
    if (!SameObject(a.children[i], b.children[i])) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto text = tekora::fuzz::WideFromUtf8({reinterpret_cast<const char*>(data), size});
  // -1 tells libFuzzer to keep this input out of its corpus.
  if (!text) return -1;
  ObjectDescription form;
  try {
    form = vcl::ReadFormDescription(*text);
  } catch (const vcl::EReadError&) {
    // Only EReadError is an accepted refusal; another exception escapes and ends the run as a
    // crash.
    return 0;
  }
  const UnicodeString written = WriteObject(form);
  try {
    // The descriptions are compared rather than the texts, since the input may be spelled
    // differently from what WriteObject gives.
    if (SameObject(vcl::ReadFormDescription(written), form)) return 0;
    std::fputs("the description written out reads back differently\n", stderr);
  } catch (const vcl::EReadError& error) {
    std::fprintf(stderr, "the description written out does not read back: %ls\n",
                 error.Message().c_str());
  }
  // Reached both by a mismatch and by an EReadError on the second read; the abort makes libFuzzer
  // report the input.
  std::fprintf(stderr, "written:\n%ls\n", written.c_str());
  std::abort();
}
