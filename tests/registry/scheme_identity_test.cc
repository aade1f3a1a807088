/*
 * Checks the mapping between scheme numbers and identifiers in both directions, and the lookup of
 * the active scheme, which reads the active identifier and then searches for the scheme that holds
 * it. GetSchemeGUID signals failure with 0, the two lookups with -1. Values are written straight
 * to a fake registry, while the fixture's tests read through a CountingRegistry that exposes keys
 * left open.
 */
#include "registry/scheme_identity.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "registry/counting_registry.h"
#include "registry/registry_paths.h"
#include "registry/registry_test_util.h"
#include "support/fake_registry.h"

namespace dezodi {
namespace {

using platform::RegistryRoot;
using platform::ValueType;
using testing::Utf16Bytes;
using testing::W;

constexpr RegistryRoot kMachine = RegistryRoot::kLocalMachine;
const std::string kBase = paths::kSchemeBase;
const std::string kActiveKey = paths::kActiveSchemeKey;
// Kept in lower case: the case-sensitivity test stores the same identifier in capitals.
const char kGuid[] = "381b4222-f694-41f0-9685-ff5bb260df2e";

class SchemeIdentityTest : public ::testing::Test {
 protected:
  // The key name is text so that tests can use spellings such as "007" or "-1".
  void PutGuid(const std::string& scheme_key, const std::string& guid) {
    fake_.PutString(kMachine, kBase + "\\" + scheme_key, "SchemeGUID", guid);
  }
  void PutActive(const std::string& guid) {
    fake_.PutString(kMachine, kActiveKey, "ActivePowerScheme", guid);
  }

  void TearDown() override { EXPECT_EQ(registry_.open_keys(), 0) << "a key was left open"; }

  // Must stay declared before registry_, which keeps a reference to it.
  testing::FakeRegistry fake_;
  testing::CountingRegistry registry_{fake_};
};

// Capacity is in characters, going in and coming out, and includes the terminator: 36 for the
// identifier plus 1 gives 37.
TEST_F(SchemeIdentityTest, GetSchemeGuidCopiesTextAndSetsCapacity) {
  PutGuid("3", kGuid);
  ZELCHAR text[64];
  uint32_t capacity = 64;
  ASSERT_EQ(GetSchemeGUID(registry_, text, &capacity, 3), 1);
  EXPECT_EQ(capacity, 37u);
  EXPECT_EQ(ZELString(text), W(kGuid));
}

// "abcd" needs 5 characters. With room for 4 the call fails without reporting the size needed, so
// the caller cannot learn it from capacity.
TEST_F(SchemeIdentityTest, GetSchemeGuidCapacityExactAndOneShort) {
  PutGuid("3", "abcd");
  ZELCHAR text[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 0};
  uint32_t capacity = 4;
  EXPECT_EQ(GetSchemeGUID(registry_, text, &capacity, 3), 0);
  EXPECT_EQ(capacity, 4u);
  EXPECT_EQ(ZELString(text), W("xxxxxxx"));

  capacity = 5;
  EXPECT_EQ(GetSchemeGUID(registry_, text, &capacity, 3), 1);
  EXPECT_EQ(capacity, 5u);
  EXPECT_EQ(ZELString(text), W("abcd"));
}

TEST_F(SchemeIdentityTest, GetSchemeGuidZeroByteValueIsEmptyString) {
  fake_.PutValue(kMachine, kBase + "\\2", "SchemeGUID", ValueType::kString, {});
  ZELCHAR text[4] = {'x', 'x', 'x', 0};
  uint32_t capacity = 4;
  ASSERT_EQ(GetSchemeGUID(registry_, text, &capacity, 2), 1);
  // No terminator is stored, so the size reported is 0, not 1, even though the buffer does receive
  // one.
  EXPECT_EQ(capacity, 0u);
  EXPECT_EQ(text[0], 0);
}

// The "1" key is there to catch a lost sign, which would return "pos".
TEST_F(SchemeIdentityTest, GetSchemeGuidUsesTheMinusSignKeyForNegativeSchemes) {
  PutGuid("-1", "neg");
  PutGuid("1", "pos");
  ZELCHAR text[8];
  uint32_t capacity = 8;
  ASSERT_EQ(GetSchemeGUID(registry_, text, &capacity, -1), 1);
  EXPECT_EQ(ZELString(text), W("neg"));
}

// A failed call must leave both the buffer and the capacity alone, whether the key is missing, the
// value is missing or its data is unsuitable.
TEST_F(SchemeIdentityTest, GetSchemeGuidFailuresWriteNothing) {
  fake_.PutDword(kMachine, kBase + "\\1", "SchemeGUID", 7);
  fake_.PutValue(kMachine, kBase + "\\2", "SchemeGUID", ValueType::kString, Utf16Bytes("abc"));
  PutGuid("3", std::string(256, 'g'));  // one more than the room allows
  PutGuid("4", std::string(255, 'g'));
  fake_.PutKey(kMachine, kBase + "\\5");
  struct Case {
    const char* name;
    int32_t scheme;
  } cases[] = {{"dword", 1}, {"unterminated", 2}, {"too long", 3}, {"no value", 5}, {"no key", 9}};
  for (const Case& c : cases) {
    ZELCHAR text[300] = {'x', 0};
    uint32_t capacity = 300;
    EXPECT_EQ(GetSchemeGUID(registry_, text, &capacity, c.scheme), 0) << c.name;
    EXPECT_EQ(capacity, 300u) << c.name;
    EXPECT_EQ(ZELString(text), W("x")) << c.name;
  }
  // The buffer has 300 characters in both length cases, so the limit lies in the reading: 255
  // characters plus the terminator make 256 and pass, while 256 plus the terminator make 257 and
  // fail.
  ZELCHAR text[300];
  uint32_t capacity = 300;
  EXPECT_EQ(GetSchemeGUID(registry_, text, &capacity, 4), 1);
  EXPECT_EQ(capacity, 256u);
}

TEST_F(SchemeIdentityTest, FindSchemeByGuidMatchesExactly) {
  PutGuid("1", "aaa");
  PutGuid("2", kGuid);
  // A key beside the schemes with no SchemeGUID. It must neither end the search nor match the
  // empty identifier looked up below.
  fake_.PutDword(kMachine, kBase + "\\func5", "param0", 1);
  EXPECT_EQ(FindSchemeByGUID(registry_, W(kGuid)), 2);
  EXPECT_EQ(FindSchemeByGUID(registry_, W("AAA")), -1);
  EXPECT_EQ(FindSchemeByGUID(registry_, W("aa")), -1);
  EXPECT_EQ(FindSchemeByGUID(registry_, W("")), -1);
}

// A stored value of zero bytes reads as an empty string and so matches, unlike a value that is
// absent.
TEST_F(SchemeIdentityTest, FindSchemeByGuidEmptyMatchesZeroByteValue) {
  PutGuid("1", "aaa");
  fake_.PutValue(kMachine, kBase + "\\4", "SchemeGUID", ValueType::kString, {});
  EXPECT_EQ(FindSchemeByGUID(registry_, W("")), 4);
}

// An unreadable value is passed over and the search goes on. The binary value holds the bytes of
// "g" but is still skipped for its type.
TEST_F(SchemeIdentityTest, FindSchemeByGuidSkipsUnreadableValues) {
  fake_.PutDword(kMachine, kBase + "\\1", "SchemeGUID", 0);
  fake_.PutValue(kMachine, kBase + "\\2", "SchemeGUID", ValueType::kBinary,
                 testing::Utf16BytesZ("g"));
  PutGuid("3", "g");
  EXPECT_EQ(FindSchemeByGUID(registry_, W("g")), 3);
}

// Written in the order 2, 1, yet 1 is found: the order of enumeration decides, not the order of
// writing.
TEST_F(SchemeIdentityTest, FindSchemeByGuidFirstEnumeratedWins) {
  PutGuid("2", kGuid);
  PutGuid("1", kGuid);
  EXPECT_EQ(FindSchemeByGUID(registry_, W(kGuid)), 1);
}

TEST_F(SchemeIdentityTest, FindSchemeByGuidTakesTheNumberAtTheStartOfTheName) {
  PutGuid("007", kGuid);
  EXPECT_EQ(FindSchemeByGUID(registry_, W(kGuid)), 7);
}

// Beyond the 32-bit range a key name saturates: it never names another
// scheme (4294967297 wrapped would be scheme 1).
TEST(FindSchemeByGuid, KeyNamesBeyondThirtyTwoBitsSaturate) {
  const struct {
    const char* name;
    int32_t scheme;
  } cases[] = {{"2147483647", INT32_MAX},
               {"2147483648", INT32_MAX},
               {"-2147483649", INT32_MIN},
               {"4294967297", INT32_MAX}};
  for (const auto& c : cases) {
    // A fresh registry for each name, because several names give the same number and a leftover
    // key could answer for the next case.
    testing::FakeRegistry fake;
    fake.PutString(kMachine, kBase + "\\" + c.name, "SchemeGUID", kGuid);
    EXPECT_EQ(FindSchemeByGUID(fake, W(kGuid)), c.scheme) << c.name;
  }
}

// A key that cannot be opened ends the search, unlike an unreadable value, so scheme 3 is not
// found although it matches. The result is the same -1 as for no match.
TEST_F(SchemeIdentityTest, FindSchemeByGuidStopsAtAKeyItCannotOpen) {
  PutGuid("1", "other");
  PutGuid("2", "other");
  PutGuid("3", kGuid);
  fake_.DenyOpen(kMachine, kBase + "\\2");
  EXPECT_EQ(FindSchemeByGUID(registry_, W(kGuid)), -1);
  // A key after the match is never reached.
  fake_.DenyOpen(kMachine, kBase + "\\2");
  EXPECT_EQ(FindSchemeByGUID(registry_, W("other")), 1);
}

TEST_F(SchemeIdentityTest, FindSchemeByGuidWithoutBaseKey) {
  EXPECT_EQ(FindSchemeByGUID(registry_, W(kGuid)), -1);
}

// Scheme 1 holds another identifier, so the answer must come from comparing and not from taking
// the first key.
TEST_F(SchemeIdentityTest, GetActiveSchemeMapsTheActiveIdentifier) {
  PutGuid("1", "a");
  PutGuid("4", kGuid);
  PutActive(kGuid);
  EXPECT_EQ(GetActiveScheme(registry_), 4);
}

TEST_F(SchemeIdentityTest, GetActiveSchemeComparesCaseSensitively) {
  PutGuid("4", kGuid);
  PutActive("381B4222-F694-41F0-9685-FF5BB260DF2E");
  EXPECT_EQ(GetActiveScheme(registry_), -1);
}

// The lookup meets the closed key 1 before it gets to 4, so the active scheme is unknown even
// though its own key is readable.
TEST_F(SchemeIdentityTest, GetActiveSchemeUnopenableKeyBeforeTheMatch) {
  PutGuid("1", "a");
  PutGuid("4", kGuid);
  PutActive(kGuid);
  fake_.DenyOpen(kMachine, kBase + "\\1");
  EXPECT_EQ(GetActiveScheme(registry_), -1);
}

// Scheme 4 matches throughout, so each -1 comes from the state of the active value alone. Each
// step replaces what the one before stored.
TEST_F(SchemeIdentityTest, GetActiveSchemeFailures) {
  PutGuid("4", kGuid);
  EXPECT_EQ(GetActiveScheme(registry_), -1) << "no active-scheme key";

  fake_.PutKey(kMachine, kActiveKey);
  EXPECT_EQ(GetActiveScheme(registry_), -1) << "no value";

  // 37 characters make 74 bytes; the extra one makes 75, which is not a whole number of UTF-16
  // units, so the value is refused despite its terminator.
  std::vector<uint8_t> odd = testing::Utf16BytesZ(kGuid);
  odd.push_back(0);
  fake_.PutValue(kMachine, kActiveKey, "ActivePowerScheme", ValueType::kString, odd);
  EXPECT_EQ(GetActiveScheme(registry_), -1) << "odd length";

  fake_.PutValue(kMachine, kActiveKey, "ActivePowerScheme", ValueType::kString, Utf16Bytes(kGuid));
  EXPECT_EQ(GetActiveScheme(registry_), -1) << "unterminated";

  fake_.PutValue(kMachine, kActiveKey, "ActivePowerScheme", ValueType::kExpandString,
                 testing::Utf16BytesZ(kGuid));
  EXPECT_EQ(GetActiveScheme(registry_), 4) << "expandable string";
}

// On Windows CurrentControlSet is a link to one of the numbered control sets, but the fake keeps
// it as a separate key. A value found only there must not be picked up.
TEST_F(SchemeIdentityTest, GetActiveSchemeReadsTheFixedControlSet) {
  PutGuid("4", kGuid);
  fake_.PutString(kMachine, "SYSTEM\\CurrentControlSet\\Control\\Power\\User\\PowerSchemes",
                  "ActivePowerScheme", kGuid);
  EXPECT_EQ(GetActiveScheme(registry_), -1);
}

}  // namespace
}  // namespace dezodi
