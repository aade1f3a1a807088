#include "function/command_function.h"

#include "datafiles/default_value_loader.h"

namespace dezodi {

CZELCommandFunction::CZELCommandFunction(CZELRegistry& store, platform::Platform& platform)
    : store_(store), platform_(platform) {}

CZELCommandFunction::~CZELCommandFunction() = default;

uint32_t CZELCommandFunction::GetFunctionID() { return id_; }

int32_t CZELCommandFunction::SetFunctionID(uint32_t id) {
  id_ = id;
  return 1;
}

ZELString CZELCommandFunction::GetFunctionName() { return name_; }

int32_t CZELCommandFunction::SetFunctionName(const ZELString& name) {
  name_ = name;
  return 1;
}

uint32_t CZELCommandFunction::GetFunctionType() { return type_; }

uint32_t CZELCommandFunction::GetFunctionGroup() { return group_; }

int32_t CZELCommandFunction::SetFunctionGroup(uint32_t group) {
  group_ = group;
  return 1;
}

uint32_t CZELCommandFunction::GetFunctionFlag() { return flag_; }

int32_t CZELCommandFunction::SetFunctionFlag(uint32_t flag) {
  flag_ = flag;
  return 1;
}

void CZELCommandFunction::SetFunctionType(uint32_t type) { type_ = type; }

// The accessors are virtual, and the parameter operations go through them on
// purpose: a kind that overrides one sees its own answer used here.
bool CZELCommandFunction::HasCommonParameters() {
  return (GetFunctionFlag() & kCommonParametersFlag) != 0;
}

int32_t CZELCommandFunction::GetParameters(int32_t scheme, ZELValueArray& values) {
  const uint32_t id = GetFunctionID();
  const int32_t count = GetParameterCount();
  const int32_t read = HasCommonParameters() ? store_.LoadParameter(id, count, values)
                                             : store_.LoadParameter(id, scheme, count, values);
  if (read) return 1;
  if (!GetDefaultParameters(scheme, values)) return 0;
  // The defaults seed the per-user store, but never replace what the user
  // has stored there: those values are waiting to be copied machine-wide,
  // and overwriting them would lose the user's settings. A failed save is
  // not reported: the caller still gets the defaults.
  ZELValueArray stored;
  const int32_t user_has_values = HasCommonParameters()
                                      ? store_.LoadParameterCU(id, count, stored)
                                      : store_.LoadParameterCU(id, scheme, count, stored);
  if (!user_has_values) Save(scheme, values);
  return 1;
}

int32_t CZELCommandFunction::GetParametersCU(int32_t scheme, ZELValueArray& values) {
  const uint32_t id = GetFunctionID();
  const int32_t count = GetParameterCount();
  const int32_t read = HasCommonParameters() ? store_.LoadParameterCU(id, count, values)
                                             : store_.LoadParameterCU(id, scheme, count, values);
  if (read) return 1;
  if (!GetDefaultParameters(scheme, values)) return 0;
  Save(scheme, values);
  return 1;
}

int32_t CZELCommandFunction::GetDefaultParameters(int32_t scheme, ZELValueArray& values) {
  // The scheme is passed also for common parameters: defaults may differ per
  // scheme even where the stored values do not.
  CZELDefaultValueLoader loader(platform_);
  return loader.ReadDefaultValues(GetFunctionID(), scheme, GetParameterCount(), values);
}

int32_t CZELCommandFunction::SetParameters(int32_t scheme, const ZELValueArray& values) {
  return Save(scheme, values);
}

// Every entry is written, whatever GetParameterCount says.
int32_t CZELCommandFunction::Save(int32_t scheme, const ZELValueArray& values) {
  const uint32_t id = GetFunctionID();
  return HasCommonParameters() ? store_.SaveParameter(id, values)
                               : store_.SaveParameter(id, scheme, values);
}

}  // namespace dezodi
