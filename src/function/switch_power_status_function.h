// Type 2: an AC parameter (index 0) and a DC parameter (index 1), each with
// labels and options paired by position.
#ifndef DEZODI_FUNCTION_SWITCH_POWER_STATUS_FUNCTION_H_
#define DEZODI_FUNCTION_SWITCH_POWER_STATUS_FUNCTION_H_

#include "function/command_function.h"

namespace dezodi {

class CZELSwitchPowerStatusFunction : public CZELCommandFunction {
 public:
  CZELSwitchPowerStatusFunction(CZELRegistry& store, platform::Platform& platform);
  ~CZELSwitchPowerStatusFunction() override;

  int32_t GetParameterCount() override;  // 2
  // Index 0 or 1; any other index answers 0 and touches nothing.
  int32_t GetLabels(int32_t index, ZELStringArray& labels) override;
  int32_t SetLabels(int32_t index, const ZELStringArray& labels) override;
  int32_t GetOptions(int32_t index, ZELValueArray& options) override;
  int32_t SetOptions(int32_t index, const ZELValueArray& options) override;

 private:
  ZELStringArray labels_[2];
  ZELValueArray options_[2];
};

}  // namespace dezodi

#endif  // DEZODI_FUNCTION_SWITCH_POWER_STATUS_FUNCTION_H_
