// The interface of one power-management function.
#ifndef DEZODI_FUNCTION_FUNCTION_OBJECT_H_
#define DEZODI_FUNCTION_FUNCTION_OBJECT_H_

#include <cstdint>

#include "datafiles/data_file_vocabulary.h"
#include "dezodi/dezodi.h"

namespace dezodi {

using vocabulary::kCommonParametersFlag;
using vocabulary::kSelectOnOffType;
using vocabulary::kSwitchPowerStatusType;

class IZELFunctionObject {
 public:
  virtual ~IZELFunctionObject() = default;

  virtual uint32_t GetFunctionID() = 0;
  virtual int32_t SetFunctionID(uint32_t id) = 0;
  virtual ZELString GetFunctionName() = 0;
  virtual int32_t SetFunctionName(const ZELString& name) = 0;
  virtual uint32_t GetFunctionType() = 0;
  virtual uint32_t GetFunctionGroup() = 0;
  virtual int32_t SetFunctionGroup(uint32_t group) = 0;
  virtual uint32_t GetFunctionFlag() = 0;
  virtual int32_t SetFunctionFlag(uint32_t flag) = 0;
  virtual int32_t GetParameterCount() = 0;
  // Machine-wide values first; defaults (then saved per user) as fallback.
  virtual int32_t GetParameters(int32_t scheme, ZELValueArray& values) = 0;
  // As GetParameters, reading the per-user store.
  virtual int32_t GetParametersCU(int32_t scheme, ZELValueArray& values) = 0;
  virtual int32_t GetDefaultParameters(int32_t scheme, ZELValueArray& values) = 0;
  // Saves every entry of `values` to the per-user store.
  virtual int32_t SetParameters(int32_t scheme, const ZELValueArray& values) = 0;
  virtual int32_t GetLabels(int32_t index, ZELStringArray& labels) = 0;
  virtual int32_t SetLabels(int32_t index, const ZELStringArray& labels) = 0;
  virtual int32_t GetOptions(int32_t index, ZELValueArray& options) = 0;
  virtual int32_t SetOptions(int32_t index, const ZELValueArray& options) = 0;
};

}  // namespace dezodi

#endif  // DEZODI_FUNCTION_FUNCTION_OBJECT_H_
