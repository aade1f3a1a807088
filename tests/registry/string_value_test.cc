/*
 * Runs ReadStringValue against an in-memory registry and pins down which stored values count as
 * strings. Each table row is planted as one value, read back through an opened key, and compared
 * on result, text and character count. A rejected or missing value must leave the caller's outputs
 * as they were.
 */
#include "registry/string_value.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "registry/registry_test_util.h"
#include "support/fake_registry.h"

namespace dezodi {
namespace {

using platform::KeyAccess;
using platform::RegistryRoot;
using platform::ValueType;
using testing::Utf16Bytes;
using testing::Utf16BytesZ;
using testing::W;

// room and chars both count UTF-16 units with the terminator, so "abc" needs a room of 4 and
// reports 4. Rows with ok false leave text and chars unused.
struct StringCase {
  const char* name;
  ValueType type;
  std::vector<uint8_t> data;
  uint32_t room;
  bool ok;
  std::string text;
  uint32_t chars;
};

class ReadStringValueTest : public ::testing::TestWithParam<StringCase> {};

TEST_P(ReadStringValueTest, FollowsTheStringRules) {
  const StringCase& c = GetParam();
  testing::FakeRegistry registry;
  registry.PutValue(RegistryRoot::kCurrentUser, "K", "v", c.type, c.data);
  std::unique_ptr<platform::RegistryKey> key;
  ASSERT_EQ(registry.OpenKey(RegistryRoot::kCurrentUser, W("K"), KeyAccess::kRead, &key),
            platform::WinError::kSuccess);
  // Both outputs start with marker values, so a failed read that wrote to either one would show.
  ZELString text = W("untouched");
  uint32_t chars = 777;
  bool ok = ReadStringValue(registry, *key, W("v"), c.room, &text, &chars);
  EXPECT_EQ(ok, c.ok) << c.name;
  if (c.ok) {
    EXPECT_EQ(ToUtf8(text), c.text) << c.name;
    EXPECT_EQ(chars, c.chars) << c.name;
  } else {
    EXPECT_EQ(ToUtf8(text), "untouched") << c.name;
    EXPECT_EQ(chars, 777u) << c.name;
  }
}

// Gives "ab", a terminator, "cd" and a terminator, which is 12 bytes. The text ends at the first
// terminator, yet chars reports all 6 units.
std::vector<uint8_t> Embedded() {
  std::vector<uint8_t> b = Utf16BytesZ("ab");
  std::vector<uint8_t> tail = Utf16BytesZ("cd");
  b.insert(b.end(), tail.begin(), tail.end());
  return b;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadStringValueTest,
    ::testing::Values(
        StringCase{"terminated", ValueType::kString, Utf16BytesZ("abc"), 256, true, "abc", 4},
        StringCase{"expand unexpanded", ValueType::kExpandString, Utf16BytesZ("%WINDIR%\\x"), 256,
                   true, "%WINDIR%\\x", 11},
        StringCase{"zero bytes", ValueType::kString, {}, 256, true, "", 0},
        StringCase{"terminator only", ValueType::kString, {0, 0}, 256, true, "", 1},
        StringCase{"exactly the room", ValueType::kString, Utf16BytesZ("abc"), 4, true, "abc", 4},
        StringCase{"one over the room", ValueType::kString, Utf16BytesZ("abc"), 3, false, "", 0},
        StringCase{"odd length", ValueType::kString, {'a', 0, 'b', 0, 0}, 256, false, "", 0},
        StringCase{"no terminator", ValueType::kString, Utf16Bytes("abc"), 256, false, "", 0},
        StringCase{"dword", ValueType::kDword, {1, 0, 0, 0}, 256, false, "", 0},
        StringCase{"binary", ValueType::kBinary, Utf16BytesZ("abc"), 256, false, "", 0},
        StringCase{"multi string", ValueType::kMultiString, Utf16BytesZ("abc"), 256, false, "", 0},
        StringCase{"embedded terminator", ValueType::kString, Embedded(), 256, true, "ab", 6}));

TEST(ReadStringValue, MissingValueFails) {
  testing::FakeRegistry registry;
  registry.PutKey(RegistryRoot::kCurrentUser, "K");
  std::unique_ptr<platform::RegistryKey> key;
  ASSERT_EQ(registry.OpenKey(RegistryRoot::kCurrentUser, W("K"), KeyAccess::kRead, &key),
            platform::WinError::kSuccess);
  ZELString text = W("x");
  // The character count is left out here, so callers that need only the text may omit it.
  EXPECT_FALSE(ReadStringValue(registry, *key, W("v"), 256, &text));
  EXPECT_EQ(text, W("x"));
}

}  // namespace
}  // namespace dezodi
