// Reader of the default value file.
#ifndef DEZODI_DATAFILES_DEFAULT_VALUE_LOADER_H_
#define DEZODI_DATAFILES_DEFAULT_VALUE_LOADER_H_

#include <cstdint>

#include "dezodi/dezodi.h"
#include "platform/platform.h"

namespace dezodi {

// Made for one request; holds no data.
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
  platform::Platform& platform_;
};

}  // namespace dezodi

#endif  // DEZODI_DATAFILES_DEFAULT_VALUE_LOADER_H_
