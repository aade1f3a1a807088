#include "datafiles/key_name.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "platform/text.h"

namespace dezodi {
namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

struct NameCase {
  const char* prefix;
  int32_t n;
  std::optional<int32_t> m;
  const char* expected;
};

// Built one after the other in the same buffer, each name shorter or longer
// than the one before, so a tail left over from a longer name shows.
TEST(KeyName, EachNameReplacesTheOneBeforeWhole) {
  const NameCase cases[] = {
      {"ACOption", kMin, std::nullopt, "ACOption-2147483648"},
      {"Id", 0, std::nullopt, "Id0"},
      {"Param", kMax, kMin, "Param2147483647-2147483648"},
      {"Param", 12, 1, "Param121"},
      {"DCOption", -1, std::nullopt, "DCOption-1"},
      {"OSParam", 10, 0, "OSParam100"},
      {"Scheme", 9, std::nullopt, "Scheme9"},
      {"", -10, -7, "-10-7"},
      {"Command", 1000000000, std::nullopt, "Command1000000000"},
  };
  KeyName key;
  for (const NameCase& c : cases) {
    const ZELString prefix = Widen(c.prefix);
    const ZELString& name = c.m ? key.Of(prefix, c.n, *c.m) : key.Of(prefix, c.n);
    EXPECT_EQ(ToUtf8(name), c.expected);
    EXPECT_EQ(&name, &key.name());
  }
}

// Appending writes what "%i" writes, after whatever the text held.
TEST(AppendDecimal, WritesAsFormatInt) {
  for (int32_t value : {0, 7, -7, 10, -10, 99, 100, 123456789, kMax, kMin, kMin + 1}) {
    ZELString text = Widen("x");
    AppendDecimal(value, &text);
    EXPECT_EQ(text, Widen("x") + FormatInt(value)) << value;
  }
}

}  // namespace
}  // namespace dezodi
