// The library's string table (the data file names and its own file name),
// as the library itself finds it.
#ifndef DEZODI_TOOLS_DEZODI_CORE_INTERNAL_LIBRARY_STRINGS_H_
#define DEZODI_TOOLS_DEZODI_CORE_INTERNAL_LIBRARY_STRINGS_H_

#include <cstdint>
#include <memory>
#include <string>

#include "core/core.h"
#include "core/internal/library.h"

namespace dezodi::cli {

// Entry `id` of the library's table; false when it has no such (non-empty)
// entry. One definition per platform.
bool LookupLibraryString(Context& context, uint32_t id, ZELString* text);

// Entry `id`, or `fallback` when the table has no such (non-empty) entry.
std::string LibraryString(Context& context, uint32_t id, const std::string& fallback);

// The library's table as the core's resources: the tool's own copy of the
// platform layer would look in the tool's file on Windows.
class LibraryResources : public platform::Resources {
 public:
  explicit LibraryResources(Context& context) : context_(context) {}
  void AddLibraryToResourceChain() override {}
  bool LookupString(uint32_t id, ZELString* text) override {
    return LookupLibraryString(context_, id, text);
  }

 private:
  Context& context_;
};

// The language service the core finds the strings file with: the
// library's language folders are beside the library, not beside the tool.
// One definition per platform; must not outlive `context`
// (Context::library_language keeps the one of a run).
std::unique_ptr<platform::Language> NewLibraryLanguage(Context& context);

// The power library as the library sees it, its scheme names looked up
// with the context's library language. One definition per platform.
std::unique_ptr<platform::Power> NewLibraryPower(Context& context);

}  // namespace dezodi::cli

#endif  // DEZODI_TOOLS_DEZODI_CORE_INTERNAL_LIBRARY_STRINGS_H_
