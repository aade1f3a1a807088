// Owns every function object by identifier and serves the function exports.
#ifndef DEZODI_FUNCTION_FUNCTION_MANAGER_H_
#define DEZODI_FUNCTION_FUNCTION_MANAGER_H_

#include <cstdint>
#include <map>
#include <memory>

#include "function/function_factory.h"
#include "function/function_object.h"

namespace dezodi {

// Ordered by ascending unsigned identifier.
using FunctionMap = std::map<uint32_t, std::unique_ptr<IZELFunctionObject>>;

// Operations on a missing identifier return the value their comment gives
// and leave every output untouched.
class CZELFunctionManager {
 public:
  CZELFunctionManager(platform::Platform& platform, CZELRegistry& store);
  virtual ~CZELFunctionManager();

  // Fills the map from the factory's listing, once. Types other than 1 and 2
  // are left out. 0 (map unchanged) when the listing fails.
  int32_t Load();

  int32_t GetFunctionCount();
  int32_t GetFunctionIDs(ZELValueArray& ids);              // the factory's result
  int32_t GetFunctionName(uint32_t id, ZELString& name);   // missing: 0
  int32_t GetFunctionType(uint32_t id, uint32_t& type);    // missing: 0
  int32_t GetFunctionGroup(uint32_t id, uint32_t& group);  // missing: 0
  int32_t GetFunctionFlag(uint32_t id, uint32_t& flag);    // missing: 0
  int32_t GetParameterCount(uint32_t id);                  // missing: -1
  int32_t GetParameters(uint32_t id, int32_t scheme, ZELValueArray& values);
  int32_t SetParameters(uint32_t id, int32_t scheme, const ZELValueArray& values);
  int32_t GetDefaultParameters(uint32_t id, int32_t scheme, ZELValueArray& values);
  int32_t GetLabels(uint32_t id, int32_t index, ZELStringArray& labels);
  int32_t GetOptions(uint32_t id, int32_t index, ZELValueArray& options);

  // Read-only view for command generation.
  const FunctionMap& functions() const { return functions_; }

 private:
  IZELFunctionObject* Find(uint32_t id);
  void DestroyFunctions();

  std::unique_ptr<CZELFunctionFactory> factory_;
  FunctionMap functions_;
};

}  // namespace dezodi

#endif  // DEZODI_FUNCTION_FUNCTION_MANAGER_H_
