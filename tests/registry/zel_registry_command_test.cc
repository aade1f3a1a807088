/*
 * Covers how CZELRegistry stores command lists as one binary value of back-to-back 36-byte
 * records. Saving writes to the per-user store and loading reads from the machine-wide store, so a
 * round trip needs the bytes moved between them by hand. Expected bytes and expected objects are
 * built from the same record number, which ties every field to its offset. Loading appends to the
 * caller's list and keeps the good records read before a bad one.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "registry/counting_registry.h"
#include "registry/registry_paths.h"
#include "registry/registry_test_util.h"
#include "registry/zel_registry.h"
#include "support/fake_registry.h"

namespace dezodi {
namespace {

using platform::RegistryRoot;
using platform::ValueType;

constexpr RegistryRoot kMachine = RegistryRoot::kLocalMachine;
constexpr RegistryRoot kUser = RegistryRoot::kCurrentUser;
const std::string kSchemes = paths::kSchemeBase;
const std::string kPolicies = paths::kPolicyBase;

// Nine little-endian fields; `n` varies every field so that a misplaced
// one shows.
std::vector<uint8_t> RecordBytes(uint32_t n, uint32_t size = 36) {
  std::vector<uint8_t> out;
  // Record 2 reads 36, 102, 202 and so on up to 802. For numbers below 100 the hundreds digit
  // gives the position and the rest gives the record.
  const uint32_t fields[] = {size,    100 + n, 200 + n, 300 + n, 400 + n,
                             500 + n, 600 + n, 700 + n, 800 + n};
  for (uint32_t f : fields) {
    std::vector<uint8_t> b = testing::DwordBytes(f);
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}

std::vector<uint8_t> Records(uint32_t count) {
  std::vector<uint8_t> out;
  for (uint32_t n = 0; n < count; ++n) {
    std::vector<uint8_t> r = RecordBytes(n);
    out.insert(out.end(), r.begin(), r.end());
  }
  return out;
}

// Together with RecordBytes this fixes the layout: Size at byte 0, Id at 4, and so on in the order
// checked here, up to Reserved1 at 32. A change to one helper must be made in the other and in
// MakeCommand.
void ExpectRecord(const CZELCommandObject& c, uint32_t n) {
  EXPECT_EQ(c.Size, 36u);
  EXPECT_EQ(c.Id, 100 + n);
  EXPECT_EQ(c.Param0, 200 + n);
  EXPECT_EQ(c.Param1, 300 + n);
  EXPECT_EQ(c.Flag, 400 + n);
  EXPECT_EQ(c.Event, 500 + n);
  EXPECT_EQ(c.Reserved0, 600 + n);
  EXPECT_EQ(c.State, 700 + n);
  EXPECT_EQ(c.Reserved1, 800 + n);
}

std::unique_ptr<CZELCommandObject> MakeCommand(uint32_t n) {
  auto c = std::make_unique<CZELCommandObject>();
  c->Size = 36;
  c->Id = 100 + n;
  c->Param0 = 200 + n;
  c->Param1 = 300 + n;
  c->Flag = 400 + n;
  c->Event = 500 + n;
  c->Reserved0 = 600 + n;
  c->State = 700 + n;
  c->Reserved1 = 800 + n;
  return c;
}

// Tests reach around the store through fake_ to plant or inspect raw bytes. Members are declared
// from the bottom layer up, so the store is destroyed first, while the registries it uses still
// exist.
class CommandStoreTest : public ::testing::Test {
 protected:
  void PutCmd(int32_t scheme, ValueType type, const std::vector<uint8_t>& data) {
    fake_.PutValue(kMachine, kSchemes + "\\" + std::to_string(scheme), "cmd", type, data);
  }

  testing::FakeRegistry fake_;
  testing::CountingRegistry counting_{fake_};
  CZELRegistry store_{counting_};
};

TEST_F(CommandStoreTest, SaveWritesRecordsBackToBack) {
  CommandList list;
  list.push_back(MakeCommand(0));
  list.push_back(MakeCommand(1));
  list.push_back(MakeCommand(2));
  ASSERT_EQ(store_.SaveCommands(4, list), 1);
  ValueType type;
  std::vector<uint8_t> data;
  ASSERT_TRUE(fake_.GetValue(kUser, kPolicies + "\\4", "cmd", &type, &data));
  EXPECT_EQ(type, ValueType::kBinary);
  EXPECT_EQ(data, Records(3));
  // Saving must not touch the machine-wide store.
  EXPECT_FALSE(fake_.HasKey(kMachine, kSchemes));
}

// An empty list is stored as a value of zero bytes; the value is not removed, and the two old
// records are gone.
TEST_F(CommandStoreTest, SaveReplacesAndWritesEmptyLists) {
  fake_.PutValue(kUser, kPolicies + "\\-1", "cmd", ValueType::kBinary, Records(2));
  ASSERT_EQ(store_.SaveCommands(-1, CommandList{}), 1);
  ValueType type;
  // Starts non-empty, so the check for empty data shows that the read really replaced it.
  std::vector<uint8_t> data{1};
  ASSERT_TRUE(fake_.GetValue(kUser, kPolicies + "\\-1", "cmd", &type, &data));
  EXPECT_EQ(type, ValueType::kBinary);
  EXPECT_TRUE(data.empty());
}

TEST_F(CommandStoreTest, SaveFailures) {
  CommandList list;
  list.push_back(MakeCommand(0));
  fake_.FailSetValue("cmd");
  EXPECT_EQ(store_.SaveCommands(1, list), 0) << "a failed write is a failure";
  EXPECT_FALSE(fake_.GetValue(kUser, kPolicies + "\\1", "cmd", nullptr, nullptr));

  // Here access to the key is refused, before any value is written. A new scheme number is used so
  // that the key cannot exist from the first half.
  fake_.DenyWrites(kUser, true);
  EXPECT_EQ(store_.SaveCommands(2, list), 0);
  EXPECT_FALSE(fake_.HasKey(kUser, kPolicies + "\\2"));
}

// result and appended are separate because a load can fail after adding records: 40 bytes give one
// good record, then 4 left over, so the result is 0 with 1 appended.
struct LoadCase {
  const char* name;
  std::vector<uint8_t> data;
  int32_t result;
  uint32_t appended;
};

std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// WithParamInterface adds the parameter without a second ::testing::Test base, which the fixture
// already brings in.
class LoadCommandsTest : public CommandStoreTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadCommandsTest, WalksThirtySixByteRecords) {
  const LoadCase& c = GetParam();
  PutCmd(3, ValueType::kBinary, c.data);
  CommandList list;
  list.push_back(MakeCommand(77));
  EXPECT_EQ(store_.LoadCommands(3, list), c.result);
  // Asserted rather than expected, because the indexing below would run past the end of a shorter
  // list.
  ASSERT_EQ(list.size(), 1 + c.appended);
  ExpectRecord(*list[0], 77);  // the list is appended to, never emptied
  for (uint32_t n = 0; n < c.appended; ++n) {
    SCOPED_TRACE(n);
    ExpectRecord(*list[1 + n], n);
  }
}

// 113 records take 4068 bytes and load; 114 take 4104 and are refused before anything is appended.
// A record must be whole and its Size must be 36, so a Size of 0 fails at once instead of holding
// the walk in place.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadCommandsTest,
    ::testing::Values(LoadCase{"empty", {}, 1, 0}, LoadCase{"one", Records(1), 1, 1},
                      LoadCase{"113 records", Records(113), 1, 113},
                      LoadCase{"114 records", Records(114), 0, 0},
                      LoadCase{"40 bytes", Concat(Records(1), {36, 0, 0, 0}), 0, 1},
                      LoadCase{"short first record", std::vector<uint8_t>(35, 0), 0, 0},
                      LoadCase{"Size 40 second", Concat(Records(1), RecordBytes(1, 40)), 0, 1},
                      LoadCase{"Size 0 first", Concat(RecordBytes(0, 0), Records(1)), 0, 0}),
    [](const ::testing::TestParamInfo<LoadCase>& info) {
      // Test names may hold only letters and digits here, so "Size 40 second" becomes
      // "Size40second". Case names must stay distinct once the other characters are dropped.
      std::string name;
      for (const char* p = info.param.name; *p; ++p) {
        if (isalnum(static_cast<unsigned char>(*p))) name += *p;
      }
      return name;
    });

// The stored type is ignored on load; only the bytes matter.
TEST_F(CommandStoreTest, LoadTakesAnyValueType) {
  PutCmd(2, ValueType::kString, Records(2));
  CommandList list;
  EXPECT_EQ(store_.LoadCommands(2, list), 1);
  EXPECT_EQ(list.size(), 2u);
}

// Adds one piece at a time: no key, then a key without the value, then a value in the wrong store.
// Each step gives 0 and an empty list.
TEST_F(CommandStoreTest, LoadFailsWithoutKeyOrValue) {
  CommandList list;
  EXPECT_EQ(store_.LoadCommands(2, list), 0);
  fake_.PutKey(kMachine, kSchemes + "\\2");
  EXPECT_EQ(store_.LoadCommands(2, list), 0);
  fake_.PutValue(kUser, kPolicies + "\\2", "cmd", ValueType::kBinary, Records(1));
  EXPECT_EQ(store_.LoadCommands(2, list), 0) << "only the machine-wide store is read";
  EXPECT_TRUE(list.empty());
}

// The two keys hold different numbers of records, so the list size tells which one was read.
TEST_F(CommandStoreTest, NegativeSchemeKeyHasAMinusSign) {
  PutCmd(-1, ValueType::kBinary, Records(1));
  PutCmd(1, ValueType::kBinary, Records(2));
  CommandList list;
  EXPECT_EQ(store_.LoadCommands(-1, list), 1);
  EXPECT_EQ(list.size(), 1u);
}

TEST_F(CommandStoreTest, SavedRecordsReadBackUnchanged) {
  CommandList saved;
  for (uint32_t n = 0; n < 113; ++n) saved.push_back(MakeCommand(n));
  ASSERT_EQ(store_.SaveCommands(6, saved), 1);
  std::vector<uint8_t> data;
  ASSERT_TRUE(fake_.GetValue(kUser, kPolicies + "\\6", "cmd", nullptr, &data));
  // Copies the saved bytes to the machine store, where LoadCommands looks.
  PutCmd(6, ValueType::kBinary, data);
  CommandList loaded;
  ASSERT_EQ(store_.LoadCommands(6, loaded), 1);
  ASSERT_EQ(loaded.size(), 113u);
  ExpectRecord(*loaded[112], 112);
}

TEST_F(CommandStoreTest, AKeyLeftOpenByAFailureDoesNotBlockTheNextCall) {
  // 38 bytes make one full record and two stray bytes, so the load fails after it has opened the
  // key.
  PutCmd(2, ValueType::kBinary, Concat(Records(1), {1, 2}));
  // DeleteRegistry gives 0 without write access, which is probed on this key.
  fake_.PutKey(kMachine, paths::kMakerKey);
  CommandList list;
  EXPECT_EQ(store_.LoadCommands(2, list), 0);
  EXPECT_LE(counting_.open_keys(), 1);
  EXPECT_EQ(store_.DeleteRegistry(), 1);
  EXPECT_FALSE(fake_.GetValue(kMachine, kSchemes + "\\2", "cmd", nullptr, nullptr));
  EXPECT_LE(counting_.open_keys(), 1);
}

}  // namespace
}  // namespace dezodi
