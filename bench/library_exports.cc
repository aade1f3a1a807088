/*
 * Fills the exports table shared by both platforms. BindExports asks the subclass's Symbol for
 * each name, and Bind casts the address to the type of its table entry and reports whether it was
 * non-null.
 */
#include "bench/library_exports.h"

namespace dezodi::bench {
namespace {

template <typename Pointer>
bool Bind(void* address, Pointer* pointer) {
  *pointer = reinterpret_cast<Pointer>(address);
  return address != nullptr;
}

}  // namespace

bool LoadedLibrary::BindExports(std::string* error) {
  // The chain stops at the first missing name, so later entries stay null and Load drops the
  // library.
  bool ok = Bind(Symbol("InitDEZODI"), &exports_.InitDEZODI) &&
            Bind(Symbol("ZEL_cmd_GetCommandCount"), &exports_.GetCommandCount) &&
            Bind(Symbol("ZEL_cmd_GetCommand"), &exports_.GetCommand) &&
            Bind(Symbol("ZEL_cmd_GetActiveScheme"), &exports_.GetActiveScheme) &&
            Bind(Symbol("ZEL_cmd_UpdateHKLM"), &exports_.UpdateHKLM) &&
            Bind(Symbol("ZEL_func_GetFunctionCount"), &exports_.GetFunctionCount) &&
            Bind(Symbol("ZEL_func_GetParameters"), &exports_.GetParameters) &&
            Bind(Symbol("ZEL_func_SetParameters"), &exports_.SetParameters);
  if (!ok) *error = "an export is missing";
  return ok;
}

}  // namespace dezodi::bench
