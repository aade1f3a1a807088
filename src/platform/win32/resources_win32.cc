/*
 * Finds strings in the string tables of the modules that have been added to one process-wide
 * chain. AddLibraryToResourceChain appends the module that LibraryModule gives, and LookupString
 * then searches the chain in the order of adding. Until a module is added, a lookup answers false
 * and leaves `text` as it was.
 */
#include "platform/win32/resources_win32.h"

#include <algorithm>

namespace dezodi::platform {
namespace {

HMODULE g_library_module = nullptr;

}  // namespace

void ResourceChain::Add(HMODULE module) {
  if (std::find(modules_.begin(), modules_.end(), module) == modules_.end())
    modules_.push_back(module);
}

bool ResourceChain::Lookup(uint32_t id, ZELString* text) const {
  for (HMODULE module : modules_) {
    // A buffer length of 0 asks for a read-only pointer to the text in the
    // module itself (not terminated), so no entry is ever cut.
    const wchar_t* resource = nullptr;
    int chars = LoadStringW(module, id, reinterpret_cast<LPWSTR>(&resource), 0);
    if (chars > 0 && resource) {
      text->assign(resource, static_cast<size_t>(chars));
      return true;
    }
  }
  return false;
}

ResourceChain& ProcessResourceChain() {
  static ResourceChain chain;
  return chain;
}

void SetLibraryModule(HMODULE module) { g_library_module = module; }

HMODULE LibraryModule() {
  if (HMODULE recorded = g_library_module) return recorded;
  HMODULE own = nullptr;
  // The address of this very function names the module. No reference is taken, so the handle must
  // not be freed; on failure `own` is null and nothing joins the chain.
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&LibraryModule), &own);
  return own;
}

void Win32Resources::AddLibraryToResourceChain() {
  if (HMODULE module = LibraryModule()) ProcessResourceChain().Add(module);
}

bool Win32Resources::LookupString(uint32_t id, ZELString* text) {
  return ProcessResourceChain().Lookup(id, text);
}

}  // namespace dezodi::platform
