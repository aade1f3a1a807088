#include "function/function_factory.h"

#include "function/select_on_off_function.h"
#include "function/switch_power_status_function.h"

namespace dezodi {

CZELFunctionFactory::CZELFunctionFactory(platform::Platform& platform, CZELRegistry& store)
    : platform_(platform),
      store_(store),
      loader_(std::make_unique<CZELFunctionDefLoader>(platform)) {}

CZELFunctionFactory::~CZELFunctionFactory() = default;

int32_t CZELFunctionFactory::GetFunctionIDs(ZELValueArray& ids) {
  if (!loader_) return 0;
  return loader_->ReadFunctionIDs(ids);
}

std::unique_ptr<IZELFunctionObject> CZELFunctionFactory::CreateFunction(uint32_t id) {
  if (!loader_) return nullptr;

  ZELString name;
  ZELValueArray descriptor;
  ZELValueArray ac_options, dc_options;
  ZELStringArray ac_labels, dc_labels;
  loader_->ReadFunctionDefinition(id, name, descriptor, ac_options, ac_labels, dc_options,
                                  dc_labels);
  // The reader appends exactly type, group and flag; a short list reads as 0s.
  auto descriptor_at = [&](size_t i) { return i < descriptor.size() ? descriptor[i] : 0u; };
  const uint32_t type = descriptor_at(0);
  const uint32_t group = descriptor_at(1);
  const uint32_t flag = descriptor_at(2);

  // The kind's constructor sets the type; it is not copied from the file.
  std::unique_ptr<IZELFunctionObject> function;
  if (type == kSelectOnOffType) {
    function = std::make_unique<CZELSelectOnOffFunction>(store_, platform_);
  } else if (type == kSwitchPowerStatusType) {
    function = std::make_unique<CZELSwitchPowerStatusFunction>(store_, platform_);
  } else {
    return nullptr;
  }

  // The setters' results are not looked at: the on/off kind turns its label
  // and option setters down, which drops the AC lists it was offered.
  function->SetFunctionID(id);
  function->SetFunctionName(name);
  function->SetFunctionGroup(group);
  function->SetFunctionFlag(flag);
  function->SetLabels(0, ac_labels);
  function->SetOptions(0, ac_options);
  if (type == kSwitchPowerStatusType) {
    function->SetLabels(1, dc_labels);
    function->SetOptions(1, dc_options);
  }
  return function;
}

}  // namespace dezodi
