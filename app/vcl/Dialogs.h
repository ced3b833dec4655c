// The open-file dialog component.
#pragma once

#include "app/vcl/Controls.h"

namespace vcl {

class TOpenDialog : public TComponent {
 public:
  UnicodeString DefaultExt;
  UnicodeString Filter;  // "label|pattern", as the form description gives it

 protected:
  bool SetProperty(const UnicodeString& name, const PropertyValue& value, HandlerLookup& handlers) override;
};

}  // namespace vcl
