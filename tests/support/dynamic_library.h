// Loading a library file and finding its exports by name, as a host does.
#ifndef DEZODI_TESTS_SUPPORT_DYNAMIC_LIBRARY_H_
#define DEZODI_TESTS_SUPPORT_DYNAMIC_LIBRARY_H_

#include <memory>
#include <string>

namespace dezodi::testing {

class DynamicLibrary {
 public:
  virtual ~DynamicLibrary() = default;
  // Null with *error set when the file cannot be loaded.
  static std::unique_ptr<DynamicLibrary> Load(const std::string& path, std::string* error);
  // The export's address; null when there is none.
  virtual void* Symbol(const char* name) = 0;
};

}  // namespace dezodi::testing

#endif  // DEZODI_TESTS_SUPPORT_DYNAMIC_LIBRARY_H_
