// The text form description of a window ("object Form1: TForm1 ... end"): what controls it
// has, their properties and the names of the handlers bound to their events.
#pragma once

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "app/vcl/System.h"

namespace vcl {

// A property's value as written: a number, a string, an identifier (a constant, a handler's name,
// True/False) or a set of identifiers.
struct PropertyValue {
  struct Identifier {
    UnicodeString name;
  };
  struct Set {
    std::vector<UnicodeString> members;
  };
  std::variant<long, UnicodeString, Identifier, Set> value;

  long AsInteger(const UnicodeString& property) const;
  const UnicodeString& AsString(const UnicodeString& property) const;
  const UnicodeString& AsIdentifier(const UnicodeString& property) const;
  bool AsBoolean(const UnicodeString& property) const;
  const std::vector<UnicodeString>& AsSet(const UnicodeString& property) const;
};

struct Property {
  UnicodeString name;  // may be dotted: Font.Height
  PropertyValue value;
};

struct ObjectDescription {
  UnicodeString name;
  UnicodeString className;
  std::vector<Property> properties;
  std::vector<ObjectDescription> children;
};

// Reads a form description; throws EReadError naming the line of a mistake.
ObjectDescription ReadFormDescription(std::wstring_view text);

}  // namespace vcl
