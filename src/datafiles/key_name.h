// Building the numbered key and section names of the data files ("Param12",
// "Command7") without allocating on every read.
#ifndef DEZODI_DATAFILES_KEY_NAME_H_
#define DEZODI_DATAFILES_KEY_NAME_H_

#include <cstdint>

#include "dezodi/dezodi.h"

namespace dezodi {

// Appends `value` as "%i" writes it: no padding, no plus sign.
void AppendDecimal(int32_t value, ZELString* out);

// A name made of a constant prefix and one or two numbers, built in a buffer
// that keeps its storage from one name to the next: once it has grown to the
// longest name asked for, building a name allocates nothing. The name given
// stays valid until the next Of.
class KeyName {
 public:
  const ZELString& Of(const ZELString& prefix, int32_t n);
  const ZELString& Of(const ZELString& prefix, int32_t n, int32_t m);
  // The name last built (empty before the first).
  const ZELString& name() const { return text_; }

 private:
  ZELString text_;
};

}  // namespace dezodi

#endif  // DEZODI_DATAFILES_KEY_NAME_H_
