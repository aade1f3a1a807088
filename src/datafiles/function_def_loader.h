// Reader of the function definition file.
#ifndef DEZODI_DATAFILES_FUNCTION_DEF_LOADER_H_
#define DEZODI_DATAFILES_FUNCTION_DEF_LOADER_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "datafiles/key_name.h"
#include "dezodi/dezodi.h"
#include "platform/platform.h"

namespace dezodi {

// Holds no data; every call finds and reads the files afresh. Its name
// buffers keep their storage from one read to the next.
class CZELFunctionDefLoader {
 public:
  explicit CZELFunctionDefLoader(platform::Platform& platform);
  virtual ~CZELFunctionDefLoader();

  // Empties `ids`, then lists the identifiers of the "[Function<n>]" header
  // lines in file order whose section has "Enable" exactly 1. 1 when the
  // file was read to its end; 0 (ids empty) when it cannot be read.
  int32_t ReadFunctionIDs(ZELValueArray& ids);

  // Reads one function's definition: its name from the strings file, three
  // descriptor values (type, group, flag) appended to `descriptor`, the AC
  // choices and, for type 2 only, the DC choices. The four lists are emptied
  // first; absent entries read as their defaults.
  void ReadFunctionDefinition(uint32_t id, ZELString& name, ZELValueArray& descriptor,
                              ZELValueArray& ac_options, ZELStringArray& ac_labels,
                              ZELValueArray& dc_options, ZELStringArray& dc_labels);

 private:
  // The names of one side's choice keys ("ACCount", "ACLabel", "ACOption").
  struct SideKeys;
  // Appends one side's labels and options.
  void ReadChoices(const ZELString& file, const ZELString& strings_file, const ZELString& section,
                   const SideKeys& side, ZELValueArray& options, ZELStringArray& labels);

  platform::Platform& platform_;
  KeyName section_;
  KeyName key_;
  ZELString label_key_;
};

// The number at the start of `text` after the first nine characters of a
// header field, read as a signed decimal (leading white space, one sign; no
// digits give 0). Beyond the 32-bit range it saturates at INT32_MIN or
// INT32_MAX. Exposed for tests and fuzzing.
int32_t ParseFunctionHeaderNumber(const std::string& first_field);

// Appends the number of each header line of a function definition file's
// text (lines end at a line feed; a carriage return before it is dropped):
// a line whose first comma-separated field holds "[Function" gives
// ParseFunctionHeaderNumber of that field, in file order. Exposed for tests
// and fuzzing.
void ListFunctionHeaders(std::string_view text, ZELValueArray* numbers);

}  // namespace dezodi

#endif  // DEZODI_DATAFILES_FUNCTION_DEF_LOADER_H_
