// Reader of the default value file.
#ifndef DEZODI_DATAFILES_DEFAULT_VALUE_LOADER_H_
#define DEZODI_DATAFILES_DEFAULT_VALUE_LOADER_H_

#include <cstdint>

#include "datafiles/key_name.h"
#include "dezodi/dezodi.h"
#include "platform/platform.h"

namespace dezodi {

// Made for one request and dropped after it: it holds no data, only the
// request's working buffers.
class CZELDefaultValueLoader {
 public:
  explicit CZELDefaultValueLoader(platform::Platform& platform);
  virtual ~CZELDefaultValueLoader();

  // The default option values of function `id` for `scheme`, by OS scheme
  // entries, then named schemes, then general defaults. 1 on success; 0
  // with `values` empty when the scheme's GUID or friendly name cannot be
  // had; 0 with `count` values when a general default is missing.
  int32_t ReadDefaultValues(uint32_t id, int32_t scheme, int32_t count, ZELValueArray& values);

 private:
  // An integer of the function's "Default<id>" section.
  int32_t Int(const ZELString& key, int32_t default_value);
  // The option value at choice `position` of parameter `parameter`, read
  // from "Function<id>"; a position that names no option gives 999.
  uint32_t OptionAt(int32_t parameter, int32_t position);

  platform::Platform& platform_;
  ZELString file_;
  ZELString library_dir_;
  ZELString strings_file_;
  ZELString friendly_name_;
  KeyName defaults_section_;
  KeyName definition_section_;
  KeyName key_;
  ZELString scheme_key_;
  ZELString localised_;
};

}  // namespace dezodi

#endif  // DEZODI_DATAFILES_DEFAULT_VALUE_LOADER_H_
