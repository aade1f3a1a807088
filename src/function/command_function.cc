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
  return ReadOrDefault(Source::kMachineWide, scheme, values);
}

int32_t CZELCommandFunction::GetParametersCU(int32_t scheme, ZELValueArray& values) {
  return ReadOrDefault(Source::kCurrentUser, scheme, values);
}

// After a fallback the per-user store holds exactly the defaults answered,
// replacing what was there: a list generated from these values and copied
// machine-wide later is then copied together with the values it was made
// from. A failed save is not reported: the caller still gets the defaults
// (an export that answers the read alone then answers 1 with them, and the
// call stores nothing).
int32_t CZELCommandFunction::ReadOrDefault(Source source, int32_t scheme, ZELValueArray& values) {
  const uint32_t id = GetFunctionID();
  const int32_t count = GetParameterCount();
  const bool common = HasCommonParameters();
  int32_t read = 0;
  if (source == Source::kMachineWide) {
    read = common ? store_.LoadParameter(id, count, values)
                  : store_.LoadParameter(id, scheme, count, values);
  } else {
    read = common ? store_.LoadParameterCU(id, count, values)
                  : store_.LoadParameterCU(id, scheme, count, values);
  }
  if (read) return 1;
  if (!GetDefaultParameters(scheme, values)) return 0;
  store_.MarkSideEffect();
  Save(scheme, values);
  return 1;
}

int32_t CZELCommandFunction::GetDefaultParameters(int32_t scheme, ZELValueArray& values) {
  // The scheme is passed also for common parameters: defaults may differ per
  // scheme even where the stored values do not.
  // A reader for this request alone: nothing of it outlives the request.
  CZELDefaultValueLoader defaults(platform_);
  return defaults.ReadDefaultValues(GetFunctionID(), scheme, GetParameterCount(), values);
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
