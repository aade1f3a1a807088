// Makes function objects from the definition file.
#ifndef DEZODI_FUNCTION_FUNCTION_FACTORY_H_
#define DEZODI_FUNCTION_FUNCTION_FACTORY_H_

#include <memory>

#include "datafiles/function_def_loader.h"
#include "function/function_object.h"
#include "platform/platform.h"
#include "registry/zel_registry.h"

namespace dezodi {

class CZELFunctionFactory {
 public:
  CZELFunctionFactory(platform::Platform& platform, CZELRegistry& store);
  virtual ~CZELFunctionFactory();

  // The definition reader's ReadFunctionIDs; 0 without touching `ids` when
  // the factory has no reader.
  int32_t GetFunctionIDs(ZELValueArray& ids);

  // A configured object of the kind its type names; null for a type other
  // than 1 and 2, or when the factory has no reader.
  std::unique_ptr<IZELFunctionObject> CreateFunction(uint32_t id);

 private:
  platform::Platform& platform_;
  CZELRegistry& store_;
  std::unique_ptr<CZELFunctionDefLoader> loader_;
};

}  // namespace dezodi

#endif  // DEZODI_FUNCTION_FUNCTION_FACTORY_H_
