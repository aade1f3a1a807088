/*
 * Holds one label list and one option list per index and copies them whole in both directions. The
 * parameter operations stay in the base class, which calls GetParameterCount to learn how many
 * values to read.
 */
#include "function/switch_power_status_function.h"

namespace dezodi {
namespace {

// Only the AC (0) and DC (1) lists exist; any other index reaches nothing.
bool IsParameterIndex(int32_t index) { return index == 0 || index == 1; }

}  // namespace

CZELSwitchPowerStatusFunction::CZELSwitchPowerStatusFunction(CZELRegistry& store,
                                                             platform::Platform& platform)
    : CZELCommandFunction(store, platform) {
  // The base starts with type 0 and the factory never sets one, so GetFunctionType depends on this
  // call.
  SetFunctionType(kSwitchPowerStatusType);
}

CZELSwitchPowerStatusFunction::~CZELSwitchPowerStatusFunction() = default;

int32_t CZELSwitchPowerStatusFunction::GetParameterCount() { return 2; }

// Assignment replaces the caller's content entirely: nothing earlier survives.
int32_t CZELSwitchPowerStatusFunction::GetLabels(int32_t index, ZELStringArray& labels) {
  if (!IsParameterIndex(index)) return 0;
  labels = labels_[index];
  return 1;
}

int32_t CZELSwitchPowerStatusFunction::SetLabels(int32_t index, const ZELStringArray& labels) {
  if (!IsParameterIndex(index)) return 0;
  // The length is not compared with options_[index], so pairing by position rests on the lists the
  // caller passes.
  labels_[index] = labels;
  return 1;
}

int32_t CZELSwitchPowerStatusFunction::GetOptions(int32_t index, ZELValueArray& options) {
  if (!IsParameterIndex(index)) return 0;
  options = options_[index];
  return 1;
}

int32_t CZELSwitchPowerStatusFunction::SetOptions(int32_t index, const ZELValueArray& options) {
  if (!IsParameterIndex(index)) return 0;
  options_[index] = options;
  return 1;
}

}  // namespace dezodi
