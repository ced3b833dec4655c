/*
 * Reads the text of a form description by recursive descent into a tree of ObjectDescription. One
 * Reader walks the text with a single position: each method starts there and either leaves the
 * position just after what it read or throws EReadError with the line. There is no separate token
 * pass, so the next word or character decides what is read. The accessors of PropertyValue run
 * later, when properties are applied, and their errors name the property instead of a line.
 */
#include "app/vcl/FormDescription.h"

#include <cwctype>

namespace vcl {
namespace {

class Reader {
 public:
  // Only a view is kept, so the text must outlive the reader; the strings in the result are
  // copies.
  explicit Reader(std::wstring_view text) : text_(text) {}

  ObjectDescription Document() {
    ObjectDescription root = Object();
    SkipBlanks();
    if (pos_ != text_.size()) Fail(L"text after the last 'end'");
    return root;
  }

 private:
  ObjectDescription Object() {
    Expect(L"object");
    ObjectDescription object;
    object.name = Name();
    ExpectSymbol(L':');
    object.className = Name();
    for (;;) {
      SkipBlanks();
      if (pos_ >= text_.size()) Fail(L"'end' is expected");
      // Tested before a property is tried, since "end" would also pass as a property name. AtWord
      // matches whole words only, so a property called "endColor" is still read as one.
      if (AtWord(L"end")) {
        Expect(L"end");
        return object;
      }
      if (AtWord(L"object")) {
        object.children.push_back(Object());
      } else {
        Property property;
        property.name = DottedName();
        ExpectSymbol(L'=');
        property.value = Value();
        object.properties.push_back(std::move(property));
      }
    }
  }

  PropertyValue Value() {
    SkipBlanks();
    if (pos_ >= text_.size()) Fail(L"a value is missing");
    const wchar_t c = text_[pos_];
    // The first character settles the kind. '#' opens a string too, because a string may begin
    // with a character code.
    if (c == L'\'' || c == L'#') return {String()};
    if (c == L'[') return {SetOf()};
    if (c == L'-' || std::iswdigit(c)) return {Integer()};
    return {PropertyValue::Identifier{Name()}};
  }

  // Quoted pieces ('it''s') and character codes (#21098) written one after another.
  UnicodeString String() {
    UnicodeString value;
    // No blanks are skipped between pieces, so 'a'#66'c' gives "aBc", while a blank or line break
    // after a piece ends the string.
    for (;;) {
      if (pos_ < text_.size() && text_[pos_] == L'\'') {
        ++pos_;
        for (;;) {
          if (pos_ >= text_.size() || text_[pos_] == L'\n') Fail(L"a string is not closed");
          if (text_[pos_] == L'\'') {
            // A doubled quote stands for one quote; a single one closes the piece.
            if (pos_ + 1 < text_.size() && text_[pos_ + 1] == L'\'') {
              value += L'\'';
              pos_ += 2;
              continue;
            }
            ++pos_;
            break;
          }
          value += text_[pos_++];
        }
      } else if (pos_ < text_.size() && text_[pos_] == L'#') {
        ++pos_;
        const long code = Integer();
        // Each code becomes one UTF-16 unit, so a character above 0xFFFF has to be written as two
        // surrogate codes.
        if (code < 0 || code > 0xFFFF) Fail(L"a character code is out of range");
        value += static_cast<wchar_t>(code);
      } else {
        return value;
      }
    }
  }

  PropertyValue::Set SetOf() {
    ExpectSymbol(L'[');
    PropertyValue::Set set;
    // The empty set needs its own test, as Name would fail on the ']'.
    SkipBlanks();
    if (pos_ < text_.size() && text_[pos_] == L']') {
      ++pos_;
      return set;
    }
    for (;;) {
      set.members.push_back(Name());
      SkipBlanks();
      if (pos_ < text_.size() && text_[pos_] == L']') {
        ++pos_;
        return set;
      }
      ExpectSymbol(L',');
    }
  }

  long Integer() {
    SkipBlanks();
    const std::size_t start = pos_;
    if (pos_ < text_.size() && text_[pos_] == L'-') ++pos_;
    const std::size_t digits = pos_;
    long value = 0;
    while (pos_ < text_.size() && std::iswdigit(text_[pos_])) {
      // Tested before the multiplication, so the largest result is 1000000009, which fits a 32-bit
      // long. With 1234567890 the value is 123456789 after nine digits and the tenth is refused.
      if (value > 100000000) Fail(L"a number is too large");
      value = value * 10 + (text_[pos_++] - L'0');
    }
    // A lone '-' ends up here, since `digits` starts after the sign.
    if (pos_ == digits) Fail(L"a number is expected");
    return text_[start] == L'-' ? -value : value;
  }

  UnicodeString Name() {
    SkipBlanks();
    const std::size_t start = pos_;
    while (pos_ < text_.size() && (std::iswalnum(text_[pos_]) || text_[pos_] == L'_')) ++pos_;
    if (pos_ == start) Fail(L"a name is expected");
    return UnicodeString(text_.substr(start, pos_ - start));
  }

  UnicodeString DottedName() {
    UnicodeString name = Name();
    while (pos_ < text_.size() && text_[pos_] == L'.') {
      ++pos_;
      name += L'.';
      name += Name();
    }
    return name;
  }

  // Skips blanks but does not consume the word; Expect does that.
  bool AtWord(std::wstring_view word) {
    SkipBlanks();
    if (text_.substr(pos_, word.size()) != word) return false;
    const std::size_t after = pos_ + word.size();
    return after >= text_.size() || !(std::iswalnum(text_[after]) || text_[after] == L'_');
  }

  void Expect(std::wstring_view word) {
    if (!AtWord(word)) Fail(L"'" + UnicodeString(word) + L"' is expected");
    pos_ += word.size();
  }

  void ExpectSymbol(wchar_t symbol) {
    SkipBlanks();
    if (pos_ >= text_.size() || text_[pos_] != symbol)
      Fail(UnicodeString(L"'") + symbol + L"' is expected");
    ++pos_;
  }

  void SkipBlanks() {
    while (pos_ < text_.size() && std::iswspace(text_[pos_])) ++pos_;
  }

  [[noreturn]] void Fail(const UnicodeString& problem) const {
    // Counts the line breaks before the position. Blanks are mostly skipped before a check fails,
    // so the line is usually that of the offending text, not of the text before it.
    std::size_t line = 1;
    for (std::size_t i = 0; i < pos_ && i < text_.size(); ++i) line += text_[i] == L'\n';
    throw EReadError(L"Error reading form description, line " + std::to_wstring(line) + L": " +
                     problem);
  }

  std::wstring_view text_;
  std::size_t pos_ = 0;
};

// Never returns, which lets the accessors below end without a return value.
[[noreturn]] void WrongKind(const UnicodeString& property, const wchar_t* kind) {
  throw EReadError(L"Invalid property value: " + property + L" must be " + kind);
}

}  // namespace

long PropertyValue::AsInteger(const UnicodeString& property) const {
  if (const long* number = std::get_if<long>(&value)) return *number;
  WrongKind(property, L"a number");
}

const UnicodeString& PropertyValue::AsString(const UnicodeString& property) const {
  if (const UnicodeString* text = std::get_if<UnicodeString>(&value)) return *text;
  WrongKind(property, L"a string");
}

const UnicodeString& PropertyValue::AsIdentifier(const UnicodeString& property) const {
  if (const Identifier* identifier = std::get_if<Identifier>(&value)) return identifier->name;
  WrongKind(property, L"a name");
}

bool PropertyValue::AsBoolean(const UnicodeString& property) const {
  // True and False are parsed as plain identifiers and compared with exact case; a number or
  // string already fails in AsIdentifier.
  const UnicodeString& name = AsIdentifier(property);
  if (name == L"True") return true;
  if (name == L"False") return false;
  WrongKind(property, L"True or False");
}

const std::vector<UnicodeString>& PropertyValue::AsSet(const UnicodeString& property) const {
  if (const Set* set = std::get_if<Set>(&value)) return set->members;
  WrongKind(property, L"a set");
}

ObjectDescription ReadFormDescription(std::wstring_view text) { return Reader(text).Document(); }

}  // namespace vcl
