#include "app/vcl/Dialogs.h"

namespace vcl {

bool TOpenDialog::SetProperty(const UnicodeString& name, const PropertyValue& value, HandlerLookup& handlers) {
  if (name == L"DefaultExt") DefaultExt = value.AsString(name);
  else if (name == L"Filter") Filter = value.AsString(name);
  else if (name == L"Left" || name == L"Top") value.AsInteger(name);  // its place in the designer
  else return TComponent::SetProperty(name, value, handlers);
  return true;
}

}  // namespace vcl
