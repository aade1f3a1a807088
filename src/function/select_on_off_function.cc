#include "function/select_on_off_function.h"

namespace dezodi {

CZELSelectOnOffFunction::CZELSelectOnOffFunction(CZELRegistry& store, platform::Platform& platform)
    : CZELCommandFunction(store, platform) {
  SetFunctionType(kSelectOnOffType);
}

CZELSelectOnOffFunction::~CZELSelectOnOffFunction() = default;

int32_t CZELSelectOnOffFunction::GetParameterCount() { return 1; }

// An on/off setting has no choices to offer, so whatever the definition
// lists is turned down here and the caller's arrays stay as they were.
int32_t CZELSelectOnOffFunction::GetLabels(int32_t, ZELStringArray&) { return 0; }
int32_t CZELSelectOnOffFunction::SetLabels(int32_t, const ZELStringArray&) { return 0; }
int32_t CZELSelectOnOffFunction::GetOptions(int32_t, ZELValueArray&) { return 0; }
int32_t CZELSelectOnOffFunction::SetOptions(int32_t, const ZELValueArray&) { return 0; }

}  // namespace dezodi
