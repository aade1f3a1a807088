// A function's "Command<id>" section turned into command records.
#include "command/command_def_loader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command/command_test_util.h"
#include "support/power_data_fixture.h"

namespace dezodi {
namespace {

using testing::Fields;
using testing::FieldsOf;
using testing::StubFunction;

// In "Param<r><p>" the last digit is the parameter and what precedes it the record, so Param10 is
// parameter 0 of record 1. The numbers given there are positions in the function's parameter
// values, not the values themselves. Position 7 in the second record is out of range on purpose.
constexpr char kWorkedExample[] =
    "[Command5]\r\nCount=2\r\n"
    "Id0=10\r\nParam00=1\r\nParam01=0\r\nEvent0=3\r\nState0=4\r\nFlag0=1\r\n"
    "Id1=11\r\nParam10=7\r\nParam11=1\r\nEvent1=0\r\nState1=2\r\nFlag1=0\r\n";

class CommandDefLoaderTest : public testing::PowerDataFixture {
 protected:
  // Bound to the fixture's platform before any test body runs; data put there later is still seen,
  // because the file is read at each build.
  CZELCommandDefLoader loader_{platform_};
  // Builds append to it, so a test that builds twice and wants a fresh result clears it in
  // between.
  CommandList list_;
};

TEST_F(CommandDefLoaderTest, WorkedExample) {
  PutData(kWorkedExample);
  ZELValueArray values;
  loader_.ReadCommandSection(5, values);
  // The flat form is the count followed by six values per record: Id, position for Param0,
  // position for Param1, Event, State, Flag. Two records therefore give 1 + 2 * 6 = 13 values.
  EXPECT_EQ((ZELValueArray{2, 10, 1, 0, 3, 4, 1, 11, 7, 1, 0, 2, 0}), values);

  StubFunction function(5, {20, 30}, {});
  ASSERT_EQ(1, loader_.BuildCommands(function, 4, list_));
  EXPECT_EQ(4, function.last_scheme);
  // Positions 1 and 0 in {20, 30} turn into Param0 = 30 and Param1 = 20. In the second record
  // position 7 gives 0 and position 1 gives 30. Flag comes before Event and State here, unlike in
  // the flat form.
  EXPECT_EQ((std::vector<Fields>{{36, 10, 30, 20, 1, 3, 0, 4, 0}, {36, 11, 0, 30, 0, 0, 0, 2, 0}}),
            FieldsOf(list_));
}

// The count is kept as read, in unsigned form, but one that is zero or negative as a signed number
// yields no records: -1 stays in the values as 0xFFFFFFFF and nothing follows it. Building from
// such a section is still a success.
TEST_F(CommandDefLoaderTest, SectionsWithoutRecords) {
  struct Case {
    const char* name;
    const char* data;
    uint32_t count;
  };
  const Case cases[] = {
      {"no section", "[Command6]\r\nCount=1\r\n", 0},
      {"no Count", "[Command5]\r\nId0=1\r\n", 0},
      {"zero", "[Command5]\r\nCount=0\r\nId0=1\r\n", 0},
      {"negative", "[Command5]\r\nCount=-1\r\nId0=1\r\n", 0xFFFFFFFFu},
      {"top bit", "[Command5]\r\nCount=2147483648\r\nId0=1\r\n", 0x80000000u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PutData(c.data);
    ZELValueArray values;
    loader_.ReadCommandSection(5, values);
    EXPECT_EQ(ZELValueArray{c.count}, values);
    StubFunction function(5, {20, 30}, {20, 30});
    EXPECT_EQ(1, loader_.BuildCommands(function, 2, list_));
    EXPECT_EQ(1, loader_.BuildCommandsCU(function, 2, list_));
    // The list is shared by all cases without being cleared, so a record appended by any build
    // would also show in the cases after it.
    EXPECT_TRUE(list_.empty());
  }
}

// A position is used only when, read unsigned, it lies inside the values.
TEST_F(CommandDefLoaderTest, PositionsOutsideTheValuesGiveZero) {
  // With the single value {20} just position 0 is valid. Position 1 is one past the end, -1 and
  // 4294967295 both read as 0xFFFFFFFF, and 2147483648 would be negative if compared as signed.
  PutData(
      "[Command5]\r\nCount=3\r\nId0=1\r\nParam00=0\r\nParam01=1\r\n"
      "Id1=2\r\nParam10=-1\r\nParam11=4294967295\r\n"
      "Id2=3\r\nParam20=2147483648\r\nParam21=0\r\n");
  StubFunction function(5, {20}, {});
  ASSERT_EQ(1, loader_.BuildCommands(function, 2, list_));
  ASSERT_EQ(3u, list_.size());
  EXPECT_EQ(20u, list_[0]->Param0);
  EXPECT_EQ(0u, list_[0]->Param1);
  EXPECT_EQ(0u, list_[1]->Param0);
  EXPECT_EQ(0u, list_[1]->Param1);
  EXPECT_EQ(0u, list_[2]->Param0);
  EXPECT_EQ(20u, list_[2]->Param1);
}

TEST_F(CommandDefLoaderTest, RecordsOneAndTenUseTheirOwnKeys) {
  // Record 1 uses Param10 and Param11, record 10 uses Param100 and Param101. The values differ
  // between the two, so a key name that was cut short or joined wrongly would show up in the wrong
  // record.
  PutData(
      "[Command5]\r\nCount=11\r\n"
      "Id1=1\r\nParam10=1\r\nParam11=0\r\nEvent1=11\r\n"
      "Id10=10\r\nParam100=0\r\nParam101=1\r\nEvent10=110\r\nState10=120\r\nFlag10=130\r\n");
  StubFunction function(5, {20, 30}, {});
  ASSERT_EQ(1, loader_.BuildCommands(function, 2, list_));
  ASSERT_EQ(11u, list_.size());
  EXPECT_EQ((Fields{36, 1, 30, 20, 0, 11, 0, 0, 0}), FieldsOf(*list_[1]));
  EXPECT_EQ((Fields{36, 10, 20, 30, 130, 110, 0, 120, 0}), FieldsOf(*list_[10]));
  // Records without keys take every value as 0, so position 0 for both.
  EXPECT_EQ((Fields{36, 0, 20, 20, 0, 0, 0, 0, 0}), FieldsOf(*list_[5]));
}

TEST_F(CommandDefLoaderTest, MachineAndUserBuildsDifferOnlyInParameters) {
  PutData(kWorkedExample);
  StubFunction function(5, {20, 30}, {21, 31});
  CommandList user;
  ASSERT_EQ(1, loader_.BuildCommands(function, 2, list_));
  EXPECT_EQ(1, function.machine_reads);
  EXPECT_EQ(0, function.user_reads);
  // The counters add up over both builds: machine_reads staying at 1 shows that the user build did
  // not touch the machine-wide values.
  ASSERT_EQ(1, loader_.BuildCommandsCU(function, 2, user));
  EXPECT_EQ(1, function.machine_reads);
  EXPECT_EQ(1, function.user_reads);

  ASSERT_EQ(2u, user.size());
  ASSERT_EQ(2u, list_.size());
  EXPECT_EQ((Fields{36, 10, 31, 21, 1, 3, 0, 4, 0}), FieldsOf(*user[0]));
  EXPECT_EQ((Fields{36, 11, 0, 31, 0, 0, 0, 2, 0}), FieldsOf(*user[1]));
  for (size_t i = 0; i < 2; ++i) {
    Fields machine = FieldsOf(*list_[i]);
    Fields per_user = FieldsOf(*user[i]);
    // Fields 2 and 3 are Param0 and Param1, the two that may differ. With them blanked, the
    // remaining seven must match.
    machine[2] = machine[3] = per_user[2] = per_user[3] = 0;
    EXPECT_EQ(machine, per_user) << i;
  }
}

// A failed read is no failure here: whatever the array holds is used.
TEST_F(CommandDefLoaderTest, FailedParameterReadStillMakesRecords) {
  PutData(kWorkedExample);
  // With no values each position is out of range, so both parameters become 0 while the fields
  // from the section are kept.
  StubFunction empty(5, {}, {}, /*result=*/0);
  ASSERT_EQ(1, loader_.BuildCommands(empty, 2, list_));
  EXPECT_EQ((std::vector<Fields>{{36, 10, 0, 0, 1, 3, 0, 4, 0}, {36, 11, 0, 0, 0, 0, 0, 2, 0}}),
            FieldsOf(list_));

  list_.clear();
  // The read reports failure yet fills the array, and positions 1 and 0 still pick 30 and 20 from
  // it.
  StubFunction filled(5, {}, {20, 30}, /*result=*/0);
  ASSERT_EQ(1, loader_.BuildCommandsCU(filled, 2, list_));
  ASSERT_EQ(2u, list_.size());
  EXPECT_EQ(30u, list_[0]->Param0);
  EXPECT_EQ(20u, list_[0]->Param1);
}

TEST_F(CommandDefLoaderTest, AppendsAfterTheRecordsAlreadyInTheList) {
  PutData(kWorkedExample);
  list_.push_back(std::make_unique<CZELCommandObject>());
  // An identifier the section does not use, to recognise the older record after the build.
  list_[0]->Id = 999;
  StubFunction function(5, {20, 30}, {});
  ASSERT_EQ(1, loader_.BuildCommands(function, 2, list_));
  ASSERT_EQ(3u, list_.size());
  EXPECT_EQ(999u, list_[0]->Id);
  EXPECT_EQ(10u, list_[1]->Id);
  EXPECT_EQ(11u, list_[2]->Id);
}

// A corrupt Count must not make generation read keys for hours.
TEST_F(CommandDefLoaderTest, HugeCountIsCapped) {
  PutData("[Command5]\r\nCount=2147483647\r\nId0=1\r\n");
  ZELValueArray values;
  loader_.ReadCommandSection(5, values);
  // The cap limits the records read, not the count reported: the first value remains 2147483647,
  // so it must not be taken as the number of records that follow.
  ASSERT_EQ(1u + 6u * kMaxCommandRecords, values.size());
  EXPECT_EQ(2147483647u, values[0]);
  StubFunction function(5, {20, 30}, {});
  ASSERT_EQ(1, loader_.BuildCommands(function, 2, list_));
  ASSERT_EQ(static_cast<size_t>(kMaxCommandRecords), list_.size());
  EXPECT_EQ(1u, list_[0]->Id);
  EXPECT_EQ(36u, list_.back()->Size);
}

TEST_F(CommandDefLoaderTest, FileIsFoundAndReadAfreshAtEveryBuild) {
  PutData(kWorkedExample);
  StubFunction function(5, {20, 30}, {});
  ASSERT_EQ(1, loader_.BuildCommands(function, 2, list_));
  EXPECT_EQ(2u, list_.size());

  // Replaces the file under the same loader; a cached section would bring back identifiers 10 and
  // 11.
  PutData("[Command5]\r\nCount=1\r\nId0=77\r\n");
  list_.clear();
  ASSERT_EQ(1, loader_.BuildCommands(function, 2, list_));
  ASSERT_EQ(1u, list_.size());
  EXPECT_EQ(77u, list_[0]->Id);

  // Without string table entry 2 the built-in name is used.
  platform_.fake_resources().RemoveEntry(2);
  // The earlier file still holds Id 77, so 88 can come only from the built-in name.
  platform_.files().Put("C:\\Tools\\data\\command.txt", "[Command5]\r\nCount=1\r\nId0=88\r\n");
  list_.clear();
  ASSERT_EQ(1, loader_.BuildCommands(function, 2, list_));
  ASSERT_EQ(1u, list_.size());
  EXPECT_EQ(88u, list_[0]->Id);
}

}  // namespace
}  // namespace dezodi
