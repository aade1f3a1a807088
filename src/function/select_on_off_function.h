// Type 1: one parameter, no labels or options.
#ifndef DEZODI_FUNCTION_SELECT_ON_OFF_FUNCTION_H_
#define DEZODI_FUNCTION_SELECT_ON_OFF_FUNCTION_H_

#include "function/command_function.h"

namespace dezodi {

class CZELSelectOnOffFunction : public CZELCommandFunction {
 public:
  CZELSelectOnOffFunction(CZELRegistry& store, platform::Platform& platform);
  ~CZELSelectOnOffFunction() override;

  int32_t GetParameterCount() override;  // 1
  // All four refuse (0) and touch nothing.
  int32_t GetLabels(int32_t index, ZELStringArray& labels) override;
  int32_t SetLabels(int32_t index, const ZELStringArray& labels) override;
  int32_t GetOptions(int32_t index, ZELValueArray& options) override;
  int32_t SetOptions(int32_t index, const ZELValueArray& options) override;
};

}  // namespace dezodi

#endif  // DEZODI_FUNCTION_SELECT_ON_OFF_FUNCTION_H_
