// A scheme's command list: the stored machine-wide list, or one generated
// from the functions and stored for the current user.
#include "command/command_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "command/command_test_util.h"
#include "function/function_manager.h"
#include "registry/zel_registry.h"
#include "support/power_data_fixture.h"

namespace dezodi {
namespace {

using platform::ValueType;
using testing::BytesOf;
using testing::Fields;
using testing::FieldsOf;

// Function 7 (on/off) is listed first but has the larger identifier.
constexpr char kData[] =
    "[Function7]\r\nEnable=1\r\nType=1\r\n"
    "[Function3]\r\nEnable=1\r\nType=2\r\n"
    "[Command7]\r\nCount=1\r\nId0=70\r\nParam00=0\r\nEvent0=1\r\nState0=2\r\nFlag0=3\r\n"
    "[Command3]\r\nCount=2\r\nId0=30\r\nParam00=0\r\nParam01=1\r\n"
    "Id1=31\r\nParam10=1\r\nParam11=0\r\n";

// What generation gives for scheme 2 from the machine-wide parameters.
const std::vector<Fields> kGenerated = {{36, 30, 10, 20, 0, 0, 0, 0, 0},
                                        {36, 31, 20, 10, 0, 0, 0, 0, 0},
                                        {36, 70, 1, 1, 3, 1, 0, 2, 0}};

// Runs the manager over the fake registry and data files. The machine-wide and per-user parameters
// differ in each value, so a generated list shows which store it was made from.
class CommandManagerTest : public testing::PowerDataFixture {
 protected:
  void SetUp() override {
    PutData(kData);
    // Parameter values for scheme 2: function 3 has 10 and 20 machine-wide against 11 and 21 for
    // the user, function 7 has 1 against 0.
    PutParams(Root::kLocalMachine, "2\\func3", {10, 20});
    PutParams(Root::kLocalMachine, "2\\func7", {1});
    PutParams(Root::kCurrentUser, "2\\func3", {11, 21});
    PutParams(Root::kCurrentUser, "2\\func7", {0});
  }

  // Created and loaded at the first use, as the library does.
  CZELFunctionManager& Functions() {
    // Counts requests, not creations. The tests use it to see whether the manager needed the
    // functions at all, which it does only when it generates.
    ++function_manager_calls_;
    if (!functions_) {
      functions_ = std::make_unique<CZELFunctionManager>(platform_, store_);
      functions_->Load();
    }
    return *functions_;
  }

  // Puts raw bytes past CZELRegistry, so a test can store lists that SaveCommands would not
  // produce.
  void PutStoredList(const std::vector<uint8_t>& bytes) {
    registry().PutValue(Root::kLocalMachine, MachineKey("2"), "cmd", ValueType::kBinary, bytes);
  }

  // The per-user "cmd" of scheme 2; false when absent.
  bool UserList(std::vector<uint8_t>* bytes, ValueType* type = nullptr) {
    return registry().GetValue(Root::kCurrentUser, UserKey("2"), "cmd", type, bytes);
  }

  // Declared before functions_, which is built on it: members are destroyed in reverse order, so
  // the store outlives the function manager. manager_ comes last because its callback uses the
  // members above.
  CZELRegistry store_{platform_.registry()};
  std::unique_ptr<CZELFunctionManager> functions_;
  int function_manager_calls_ = 0;
  CZELCommandManager manager_{platform_, [this]() -> CZELFunctionManager& { return Functions(); }};
};

TEST_F(CommandManagerTest, StoredListWinsAndNothingIsWritten) {
  // The reserved fields are set to non-zero values to show that a stored record comes back whole,
  // not just the fields generation fills in.
  const std::vector<Fields> stored = {{36, 1, 2, 3, 4, 5, 0xAAAA, 7, 0xBBBB},
                                      {36, 9, 0, 0, 0, 0, 0, 0, 0xFFFFFFFFu}};
  PutStoredList(BytesOf(stored));
  // Taken after the list has been planted, so the comparison below covers just the manager's own
  // writes.
  const int writes = registry().write_count();
  ASSERT_EQ(1, manager_.GetCommands(2));
  EXPECT_EQ(stored, FieldsOf(manager_.commands()));
  EXPECT_EQ(0, function_manager_calls_);
  EXPECT_EQ(writes, registry().write_count());

  const CommandList* list = manager_.GetCommandList(2);
  ASSERT_NE(nullptr, list);
  EXPECT_EQ(stored, FieldsOf(*list));  // rebuilt, not appended
}

// A value of zero bytes is present and readable, which is different from a missing one: it is the
// answer, and neither generation nor a per-user write follows.
TEST_F(CommandManagerTest, ZeroByteStoredListIsAnEmptyList) {
  PutStoredList({});
  ASSERT_EQ(1, manager_.GetCommands(2));
  EXPECT_TRUE(manager_.commands().empty());
  EXPECT_EQ(0, function_manager_calls_);
  EXPECT_FALSE(UserList(nullptr));
}

// In the first and last case a good record precedes the bad part. The loader has already appended
// it when it fails, so the exact comparison also shows that such leftovers are dropped before
// generation.
TEST_F(CommandManagerTest, UnusableStoredListsFallBackToGeneration) {
  // 114 * 36 = 4104 bytes, 8 more than the 4096 the loader has room for.
  std::vector<Fields> long_list(114, Fields{36, 5, 0, 0, 0, 0, 0, 0, 0});
  std::vector<uint8_t> trailing = BytesOf({{36, 5, 0, 0, 0, 0, 0, 0, 0}});
  // One whole record of 36 bytes and 4 bytes of a second.
  trailing.resize(40);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"second record Size 40",
       BytesOf({{36, 5, 0, 0, 0, 0, 0, 0, 0}, {40, 6, 0, 0, 0, 0, 0, 0, 0}})},
      {"114 records", BytesOf(long_list)},
      {"short trailing piece", trailing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PutStoredList(c.bytes);
    ASSERT_EQ(1, manager_.GetCommands(2));
    EXPECT_EQ(kGenerated, FieldsOf(manager_.commands()));
    std::vector<uint8_t> user;
    ASSERT_TRUE(UserList(&user));
    EXPECT_EQ(BytesOf(kGenerated), user);
    // Spoils the per-user list, so the next case cannot pass on what this one stored.
    registry().PutValue(Root::kCurrentUser, UserKey("2"), "cmd", ValueType::kBinary, {1});
  }
}

// Function 7 is listed first in the data, yet its record comes last. That record has no Param01
// key, so its position is 0 and both parameters take the value 1.
TEST_F(CommandManagerTest, GenerationWalksFunctionsByIdentifierAndStoresPerUser) {
  ASSERT_EQ(1, manager_.GetCommands(2));
  EXPECT_EQ(1, function_manager_calls_);
  EXPECT_EQ(kGenerated, FieldsOf(manager_.commands()));
  std::vector<uint8_t> user;
  ValueType type = ValueType::kNone;
  ASSERT_TRUE(UserList(&user, &type));
  EXPECT_EQ(ValueType::kBinary, type);
  EXPECT_EQ(BytesOf(kGenerated), user);
  // Generation stores for the user alone; the machine-wide key is filled by a separate update.
  EXPECT_FALSE(registry().GetValue(Root::kLocalMachine, MachineKey("2"), "cmd", nullptr, nullptr));

  // Nothing machine-wide yet: the next request generates again, from scratch.
  ASSERT_EQ(1, manager_.GetCommands(2));
  EXPECT_EQ(2, function_manager_calls_);
  EXPECT_EQ(kGenerated, FieldsOf(manager_.commands()));
}

TEST_F(CommandManagerTest, CreateCommandsCUTakesThePerUserParameters) {
  ASSERT_EQ(1, manager_.CreateCommandsCU(2, Functions().functions()));
  // Position 0 and 1 now pick from {11, 21}, and function 7 gives 0 instead of 1. Event, State and
  // Flag come from the section and stay the same.
  EXPECT_EQ((std::vector<Fields>{{36, 30, 11, 21, 0, 0, 0, 0, 0},
                                 {36, 31, 21, 11, 0, 0, 0, 0, 0},
                                 {36, 70, 0, 0, 3, 1, 0, 2, 0}}),
            FieldsOf(manager_.commands()));
  std::vector<uint8_t> user;
  ASSERT_TRUE(UserList(&user));
  EXPECT_EQ(BytesOf(FieldsOf(manager_.commands())), user);

  // Same manager, other source: the list is replaced, so no per-user records remain in front.
  ASSERT_EQ(1, manager_.CreateCommands(2, Functions().functions()));
  EXPECT_EQ(kGenerated, FieldsOf(manager_.commands()));
}

TEST_F(CommandManagerTest, NoRecordsStoresAnEmptyList) {
  struct Case {
    const char* name;
    const char* data;  // null: no definition file at all
  };
  const Case cases[] = {
      {"functions without command sections", "[Function3]\r\nEnable=1\r\nType=2\r\n"},
      {"no functions", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the functions loaded for the previous case; otherwise the new definition data would
    // not be looked at.
    functions_.reset();
    if (c.data) {
      PutData(c.data);
    } else {
      platform_.files().Remove(testing::kDataFile);
    }
    // Older bytes in the user's value must be replaced by an empty value, not left behind because
    // there is nothing to write.
    registry().PutValue(Root::kCurrentUser, UserKey("2"), "cmd", ValueType::kBinary, {1, 2});
    ASSERT_EQ(1, manager_.GetCommands(2));
    EXPECT_TRUE(manager_.commands().empty());
    // Starts non-empty, so the check below fails if the read did not fill it.
    std::vector<uint8_t> user = {9};
    ValueType type = ValueType::kNone;
    ASSERT_TRUE(UserList(&user, &type));
    EXPECT_TRUE(user.empty());
    EXPECT_EQ(ValueType::kBinary, type);
  }
}

// The list is generated before it is stored, so commands() still has the records after the
// failure. GetCommandList must nevertheless return null, as callers take a non-null list to be
// stored.
TEST_F(CommandManagerTest, FailedStoreFailsTheRequestButKeepsTheList) {
  registry().DenyWrites(Root::kCurrentUser, true);
  EXPECT_EQ(0, manager_.GetCommands(2));
  EXPECT_EQ(kGenerated, FieldsOf(manager_.commands()));
  EXPECT_EQ(nullptr, manager_.GetCommandList(2));
  EXPECT_EQ(0, manager_.CreateCommands(2, Functions().functions()));
  EXPECT_EQ(0, manager_.CreateCommandsCU(2, Functions().functions()));
  EXPECT_FALSE(UserList(nullptr));

  // The key can be made but the list itself is not written.
  registry().DenyWrites(Root::kCurrentUser, false);
  // Reaches the second way storing can fail: creating the key works and writing the value does
  // not.
  registry().FailSetValue("cmd");
  EXPECT_EQ(0, manager_.GetCommands(2));
  EXPECT_EQ(kGenerated, FieldsOf(manager_.commands()));
}

TEST_F(CommandManagerTest, ClearCommandsEmptiesTheList) {
  ASSERT_EQ(1, manager_.GetCommands(2));
  ASSERT_FALSE(manager_.commands().empty());
  manager_.ClearCommands();
  EXPECT_TRUE(manager_.commands().empty());
}

// Once the update has copied the generated list machine-wide, it is found
// there and nothing is generated; deleting it makes the next request
// generate again.
TEST_F(CommandManagerTest, MaintenanceGoesThroughTheManager) {
  ASSERT_EQ(1, manager_.CreateCommands(2, Functions().functions()));
  // Read after CreateCommands, whose argument already went through Functions(), so later
  // differences are due to the manager's own requests.
  const int calls = function_manager_calls_;
  // Carries the list just stored for the user over to the machine-wide key, where GetCommands
  // looks first.
  ASSERT_EQ(1, manager_.UpdateHKLM(2));
  ASSERT_EQ(1, manager_.GetCommands(2));
  EXPECT_EQ(calls, function_manager_calls_);
  EXPECT_EQ(kGenerated, FieldsOf(manager_.commands()));

  EXPECT_EQ(1, manager_.DeleteRegistry());
  EXPECT_FALSE(registry().GetValue(Root::kLocalMachine, MachineKey("2"), "cmd", nullptr, nullptr));
  ASSERT_EQ(1, manager_.GetCommands(2));
  // One more request than before shows that the deleted list was really generated again.
  EXPECT_EQ(calls + 1, function_manager_calls_);

  // No write access: the deletion does nothing, the answer is still 1.
  PutStoredList(BytesOf(kGenerated));
  // Denied only after the list is in place, so its survival shows that the deletion was held back.
  registry().DenyWrites(Root::kLocalMachine, true);
  EXPECT_EQ(1, manager_.DeleteRegistry());
  EXPECT_TRUE(registry().GetValue(Root::kLocalMachine, MachineKey("2"), "cmd", nullptr, nullptr));

  // No power policies at all: no policy to fall back to.
  EXPECT_EQ(-1, manager_.RepairRegistry(1));
}

}  // namespace
}  // namespace dezodi
