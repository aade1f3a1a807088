// Reader of the default value file.
#ifndef DEZODI_DATAFILES_DEFAULT_VALUE_LOADER_H_
#define DEZODI_DATAFILES_DEFAULT_VALUE_LOADER_H_

#include <cstdint>
#include <memory>

#include "datafiles/data_file_locator.h"
#include "dezodi/dezodi.h"
#include "platform/platform.h"

namespace dezodi {

// Made for one request and dropped after it: it holds no data, only the
// request's working buffers.
class CZELDefaultValueLoader {
 public:
  explicit CZELDefaultValueLoader(platform::Platform& platform);
  virtual ~CZELDefaultValueLoader();

  CZELDefaultValueLoader(const CZELDefaultValueLoader&) = delete;
  CZELDefaultValueLoader& operator=(const CZELDefaultValueLoader&) = delete;

  // The default option values of function `id` for `scheme`, by OS scheme
  // entries, then named schemes, then general defaults. 1 on success; 0
  // with `values` empty when the scheme's GUID or friendly name cannot be
  // had; 0 with `count` values when a general default is missing.
  int32_t ReadDefaultValues(uint32_t id, int32_t scheme, int32_t count, ZELValueArray& values);

  // The working text of requests (default_value_loader.cc).
  struct Texts;

 private:
  // An integer of the function's "Default<id>" section.
  int32_t Int(const ZELString& key, int32_t default_value);
  // The option value at choice `position` of parameter `parameter`, read
  // from "Function<id>"; a position that names no option gives 999.
  uint32_t OptionAt(int32_t parameter, int32_t position);

  platform::Platform& platform_;
  // The request's file names: the call's own, or lookups kept in `rooms_`.
  const ZELString* file_ = nullptr;
  DataFileRooms rooms_;
  ZELString strings_room_;
  // Lent for the request, or the loader's own when they were lent already.
  Texts* texts_;
  std::unique_ptr<Texts> own_texts_;
};

}  // namespace dezodi

#endif  // DEZODI_DATAFILES_DEFAULT_VALUE_LOADER_H_
