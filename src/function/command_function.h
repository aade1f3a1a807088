// The common base of the function kinds: the description and the parameter
// operations, which go to the store or the default reader on every call.
#ifndef DEZODI_FUNCTION_COMMAND_FUNCTION_H_
#define DEZODI_FUNCTION_COMMAND_FUNCTION_H_

#include "function/function_object.h"
#include "platform/platform.h"
#include "registry/zel_registry.h"

namespace dezodi {

class CZELCommandFunction : public IZELFunctionObject {
 public:
  // `store` is the parameter store; `platform` serves the default reader.
  CZELCommandFunction(CZELRegistry& store, platform::Platform& platform);
  ~CZELCommandFunction() override;

  uint32_t GetFunctionID() override;
  int32_t SetFunctionID(uint32_t id) override;
  ZELString GetFunctionName() override;
  int32_t SetFunctionName(const ZELString& name) override;
  uint32_t GetFunctionType() override;
  uint32_t GetFunctionGroup() override;
  int32_t SetFunctionGroup(uint32_t group) override;
  uint32_t GetFunctionFlag() override;
  int32_t SetFunctionFlag(uint32_t flag) override;

  // Shared by both kinds.
  int32_t GetParameters(int32_t scheme, ZELValueArray& values) override;
  int32_t GetParametersCU(int32_t scheme, ZELValueArray& values) override;
  int32_t GetDefaultParameters(int32_t scheme, ZELValueArray& values) override;
  int32_t SetParameters(int32_t scheme, const ZELValueArray& values) override;

  virtual void SetFunctionType(uint32_t type);

 private:
  // Flag bit 0: the common form of the store operations, no scheme in the key.
  bool HasCommonParameters();
  enum class Source { kMachineWide, kCurrentUser };
  // The stored values from `source`, else the defaults, saved per user.
  int32_t ReadOrDefault(Source source, int32_t scheme, ZELValueArray& values);
  // Writes `values` to the per-user store in the form the flag chooses.
  int32_t Save(int32_t scheme, const ZELValueArray& values);

  uint32_t id_ = 0;
  ZELString name_;
  uint32_t type_ = 0;
  uint32_t group_ = 0;
  uint32_t flag_ = 0;
  CZELRegistry& store_;
  platform::Platform& platform_;
};

}  // namespace dezodi

#endif  // DEZODI_FUNCTION_COMMAND_FUNCTION_H_
