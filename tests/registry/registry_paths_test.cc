// The key paths and value names every reader and writer of the stores
// spells: numbers as "%i" writes them (the identifier's 32 bits read signed),
// one backslash between parts, and a room reused from one name to the next.
#include "registry/registry_paths.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/text.h"

namespace dezodi::paths {
namespace {

constexpr char kOtherBase[] = "Software\\Other";

struct KeyCase {
  const char* base;
  uint32_t id;
  int32_t scheme;
  const char* per_scheme;
  const char* common;
};

class FunctionKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(FunctionKeyTest, SpellsTheKeys) {
  const KeyCase& c = GetParam();
  const std::string base = c.base;
  EXPECT_EQ(base + c.per_scheme, ToUtf8(FunctionKey(c.base, c.id, c.scheme)));
  EXPECT_EQ(base + c.common, ToUtf8(CommonFunctionKey(c.base, c.id)));
  // Built into a room that held a longer name, and then a shorter one.
  ZELString room = Widen(std::string(300, 'x'));
  BuildFunctionKey(c.base, c.id, c.scheme, &room);
  EXPECT_EQ(base + c.per_scheme, ToUtf8(room));
  BuildCommonFunctionKey(c.base, c.id, &room);
  EXPECT_EQ(base + c.common, ToUtf8(room));
}

INSTANTIATE_TEST_SUITE_P(Cases, FunctionKeyTest,
                         ::testing::Values(KeyCase{kPolicyBase, 12, 2, "\\2\\func12", "\\func12"},
                                           KeyCase{kSchemeBase, 0, 0, "\\0\\func0", "\\func0"},
                                           KeyCase{kPolicyBase, 7, -1, "\\-1\\func7", "\\func7"},
                                           KeyCase{kSchemeBase, 0xFFFFFFFFu, INT32_MIN,
                                                   "\\-2147483648\\func-1", "\\func-1"},
                                           KeyCase{kPolicyBase, 0x80000000u, INT32_MAX,
                                                   "\\2147483647\\func-2147483648",
                                                   "\\func-2147483648"},
                                           KeyCase{kOtherBase, 4000000000u, 10,
                                                   "\\10\\func-294967296", "\\func-294967296"}));

TEST(ParamValueNameTest, SpellsTheIndex) {
  const std::pair<int32_t, const char*> cases[] = {{0, "param0"},
                                                   {1, "param1"},
                                                   {10, "param10"},
                                                   {-3, "param-3"},
                                                   {INT32_MIN, "param-2147483648"}};
  ZELString room = Widen("a much longer name than any value name");
  for (const auto& [index, name] : cases) {
    EXPECT_EQ(name, ToUtf8(ParamValueName(index)));
    BuildParamValueName(index, &room);
    EXPECT_EQ(name, ToUtf8(room));
  }
}

TEST(SchemeKeyTest, JoinsTheSchemeNumber) {
  EXPECT_EQ(std::string(kPolicyBase) + "\\-5", ToUtf8(SchemeKey(kPolicyBase, -5)));
  EXPECT_EQ(std::string(kSchemeBase) + "\\3", ToUtf8(SchemeKey(kSchemeBase, 3)));
}

}  // namespace
}  // namespace dezodi::paths
