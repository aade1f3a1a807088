// An environment variable set for a scope: tests point the POSIX backend at
// fixtures through the variables it reads.
#ifndef DEZODI_TESTS_SUPPORT_POSIX_SCOPED_ENV_H_
#define DEZODI_TESTS_SUPPORT_POSIX_SCOPED_ENV_H_

#include <stdlib.h>

#include <optional>
#include <string>

namespace dezodi::testing {

// Sets (or, with a null value, unsets) one variable; restores it when done.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_.c_str(), old_->c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace dezodi::testing

#endif  // DEZODI_TESTS_SUPPORT_POSIX_SCOPED_ENV_H_
