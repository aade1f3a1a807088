#include "function/function_manager.h"

namespace dezodi {

CZELFunctionManager::CZELFunctionManager(platform::Platform& platform, CZELRegistry& store)
    : factory_(std::make_unique<CZELFunctionFactory>(platform, store)) {}

CZELFunctionManager::~CZELFunctionManager() {
  // The factory (and its reader) goes first, then the objects.
  factory_.reset();
  DestroyFunctions();
}

// std::map::clear leaves the order of destruction open; the objects are
// destroyed in ascending identifier order.
void CZELFunctionManager::DestroyFunctions() {
  for (auto& entry : functions_) entry.second.reset();
  functions_.clear();
}

int32_t CZELFunctionManager::Load() {
  ZELValueArray ids;
  if (!factory_ || !factory_->GetFunctionIDs(ids)) return 0;

  DestroyFunctions();
  for (uint32_t id : ids) {
    std::unique_ptr<IZELFunctionObject> function = factory_->CreateFunction(id);
    if (function) {
      // A repeated identifier keeps the object made last; the assignment
      // destroys the one it replaces.
      functions_[id] = std::move(function);
    } else {
      // A type that is neither kind has no object. Every caller of the map
      // relies on a live object per entry, so the identifier is left out and
      // answers as missing.
      functions_.erase(id);
    }
  }
  return 1;
}

IZELFunctionObject* CZELFunctionManager::Find(uint32_t id) {
  auto it = functions_.find(id);
  return it == functions_.end() ? nullptr : it->second.get();
}

int32_t CZELFunctionManager::GetFunctionCount() { return static_cast<int32_t>(functions_.size()); }

// Read from the file at each call, not from the map.
int32_t CZELFunctionManager::GetFunctionIDs(ZELValueArray& ids) {
  if (!factory_) return 0;
  return factory_->GetFunctionIDs(ids);
}

int32_t CZELFunctionManager::GetFunctionName(uint32_t id, ZELString& name) {
  IZELFunctionObject* function = Find(id);
  if (!function) return 0;
  name = function->GetFunctionName();
  return 1;
}

int32_t CZELFunctionManager::GetFunctionType(uint32_t id, uint32_t& type) {
  IZELFunctionObject* function = Find(id);
  if (!function) return 0;
  type = function->GetFunctionType();
  return 1;
}

int32_t CZELFunctionManager::GetFunctionGroup(uint32_t id, uint32_t& group) {
  IZELFunctionObject* function = Find(id);
  if (!function) return 0;
  group = function->GetFunctionGroup();
  return 1;
}

int32_t CZELFunctionManager::GetFunctionFlag(uint32_t id, uint32_t& flag) {
  IZELFunctionObject* function = Find(id);
  if (!function) return 0;
  flag = function->GetFunctionFlag();
  return 1;
}

int32_t CZELFunctionManager::GetParameterCount(uint32_t id) {
  IZELFunctionObject* function = Find(id);
  return function ? function->GetParameterCount() : -1;
}

int32_t CZELFunctionManager::GetParameters(uint32_t id, int32_t scheme, ZELValueArray& values) {
  IZELFunctionObject* function = Find(id);
  return function ? function->GetParameters(scheme, values) : 0;
}

int32_t CZELFunctionManager::SetParameters(uint32_t id, int32_t scheme,
                                           const ZELValueArray& values) {
  IZELFunctionObject* function = Find(id);
  return function ? function->SetParameters(scheme, values) : 0;
}

int32_t CZELFunctionManager::GetDefaultParameters(uint32_t id, int32_t scheme,
                                                  ZELValueArray& values) {
  IZELFunctionObject* function = Find(id);
  return function ? function->GetDefaultParameters(scheme, values) : 0;
}

int32_t CZELFunctionManager::GetLabels(uint32_t id, int32_t index, ZELStringArray& labels) {
  IZELFunctionObject* function = Find(id);
  return function ? function->GetLabels(index, labels) : 0;
}

int32_t CZELFunctionManager::GetOptions(uint32_t id, int32_t index, ZELValueArray& options) {
  IZELFunctionObject* function = Find(id);
  return function ? function->GetOptions(index, options) : 0;
}

}  // namespace dezodi
