// The .reg suite runs on every registry: reg_file_test.cc instantiates it on
// the in-memory fake, reg_file_posix_test.cc on the SQLite hives.
#ifndef DEZODI_TESTS_REGFILE_REG_FILE_TEST_FIXTURE_H_
#define DEZODI_TESTS_REGFILE_REG_FILE_TEST_FIXTURE_H_

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "platform/registry.h"

namespace dezodi::testing {

struct RegistryMaker {
  std::string name;
  // A new, empty registry each call.
  std::function<std::unique_ptr<platform::Registry>()> make;
};

inline std::ostream& operator<<(std::ostream& os, const RegistryMaker& maker) {
  return os << maker.name;
}

class RegFileTest : public ::testing::TestWithParam<RegistryMaker> {
 protected:
  std::unique_ptr<platform::Registry> Fresh() { return GetParam().make(); }
};

}  // namespace dezodi::testing

#endif  // DEZODI_TESTS_REGFILE_REG_FILE_TEST_FIXTURE_H_
