// The factory makes objects by type from the definition file; the manager
// holds them by identifier and answers for identifiers it does not hold.
#include "function/function_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "function/function_factory.h"
#include "platform/text.h"
#include "registry/zel_registry.h"
#include "support/power_data_fixture.h"

namespace dezodi {
namespace {

// Enabled in file order 7, 2, 5; 9 is disabled. Function 2 is an on/off
// function whose section lists AC choices and a DC count anyway.
constexpr char kData[] =
    "[Function7]\r\nEnable=1\r\nType=2\r\nGroup=3\r\nFlag=1\r\n"
    "ACCount=2\r\nACLabel0=LOW\r\nACOption0=10\r\nACLabel1=HIGH\r\nACOption1=20\r\n"
    "[Function2]\r\nEnable=1\r\nType=1\r\nGroup=8\r\n"
    "ACCount=1\r\nACLabel0=LOW\r\nACOption0=1\r\nDCCount=3\r\n"
    "[Function5]\r\nEnable=1\r\nType=2\r\n"
    "ACCount=1\r\nACLabel0=HIGH\r\nACOption0=5\r\nDCCount=1\r\nDCLabel0=LOW\r\nDCOption0=6\r\n"
    "[Function9]\r\nEnable=0\r\nType=1\r\n";

// Names are looked up by the identifier as it is written in the section name, hence the minus sign
// in FunctionName-4. Label entries translate the tokens used in the definitions, so ACLabel0=LOW
// is shown as "Low".
constexpr char kStrings[] =
    "[Function]\r\nFunctionName7=Brightness\r\nFunctionName2=Lid\r\nFunctionName5=Fan\r\n"
    "FunctionName-4=Minus\r\n"
    "[Label]\r\nLOW=Low\r\nHIGH=High\r\n";

// Supplies definitions and strings for the whole chain: the manager lists the enabled sections,
// has an object made for each, and passes calls on by identifier. Tests that need other content
// replace the file before they call Load.
class FunctionManagerTest : public testing::PowerDataFixture {
 protected:
  void SetUp() override {
    PutData(kData);
    PutStrings(kStrings);
  }

  // EXPECT is used because gtest's ASSERT macros return without a value and so cannot stand in a
  // function that returns a pointer. A failed Load is recorded, but the test carries on.
  std::unique_ptr<CZELFunctionManager> LoadedManager() {
    auto manager = std::make_unique<CZELFunctionManager>(platform_, store_);
    EXPECT_EQ(1, manager->Load());
    return manager;
  }

  // Keeps the container's own iteration order, so the order itself can be compared and not just
  // the set of identifiers.
  static std::vector<uint32_t> MapOrder(const CZELFunctionManager& manager) {
    std::vector<uint32_t> ids;
    for (const auto& entry : manager.functions()) ids.push_back(entry.first);
    return ids;
  }

  CZELRegistry store_{platform_.registry()};
};

TEST_F(FunctionManagerTest, ListsInFileOrderAndHoldsInIdentifierOrder) {
  auto manager = LoadedManager();
  // The 99 must be gone afterwards: the listing replaces the caller's array.
  ZELValueArray ids = {99};
  ASSERT_EQ(1, manager->GetFunctionIDs(ids));
  EXPECT_EQ((ZELValueArray{7, 2, 5}), ids);
  EXPECT_EQ(3, manager->GetFunctionCount());
  EXPECT_EQ((std::vector<uint32_t>{2, 5, 7}), MapOrder(*manager));
  // The key and the object's own identifier are stored separately and must agree, since the object
  // builds its registry key from its own copy.
  for (const auto& entry : manager->functions()) {
    ASSERT_NE(nullptr, entry.second);
    EXPECT_EQ(entry.first, entry.second->GetFunctionID());
  }
}

// Follows Function7 from the file to the getters: Type=2, Group=3 and Flag=1 arrive as numbers,
// the name comes from the string file, and the two AC entries become Low/10 and High/20 in index
// order.
TEST_F(FunctionManagerTest, ObjectsAreConfiguredFromTheirDefinition) {
  auto manager = LoadedManager();
  ZELString name;
  uint32_t type = 0, group = 0, flag = 0;
  ASSERT_EQ(1, manager->GetFunctionName(7, name));
  ASSERT_EQ(1, manager->GetFunctionType(7, type));
  ASSERT_EQ(1, manager->GetFunctionGroup(7, group));
  ASSERT_EQ(1, manager->GetFunctionFlag(7, flag));
  EXPECT_EQ(Widen("Brightness"), name);
  EXPECT_EQ(2u, type);
  EXPECT_EQ(3u, group);
  EXPECT_EQ(1u, flag);

  ZELStringArray labels = {Widen("old")};
  ZELValueArray options = {99};
  ASSERT_EQ(1, manager->GetLabels(7, 0, labels));
  ASSERT_EQ(1, manager->GetOptions(7, 0, options));
  EXPECT_EQ((ZELStringArray{Widen("Low"), Widen("High")}), labels);
  EXPECT_EQ((ZELValueArray{10, 20}), options);
  // No DC entries: present but empty.
  ASSERT_EQ(1, manager->GetLabels(7, 1, labels));
  ASSERT_EQ(1, manager->GetOptions(7, 1, options));
  EXPECT_TRUE(labels.empty());
  EXPECT_TRUE(options.empty());

  // Function 5 has one entry on each side with different content, High/5 for AC and Low/6 for DC,
  // so swapped sides would show.
  ASSERT_EQ(1, manager->GetLabels(5, 1, labels));
  ASSERT_EQ(1, manager->GetOptions(5, 1, options));
  EXPECT_EQ(ZELStringArray{Widen("Low")}, labels);
  EXPECT_EQ(ZELValueArray{6}, options);
}

// The kind decides the parameter count, whatever the definition lists; the
// on/off kind drops the AC choices it was offered.
TEST_F(FunctionManagerTest, KindDecidesCountAndChoices) {
  auto manager = LoadedManager();
  // Function 2 lists one AC entry and a DCCount of 3, yet has one parameter, because its Type=1
  // makes it the on/off kind.
  EXPECT_EQ(1, manager->GetParameterCount(2));
  EXPECT_EQ(2, manager->GetParameterCount(7));  // two AC entries, no DC
  EXPECT_EQ(2, manager->GetParameterCount(5));  // one of each
  ZELStringArray labels = {Widen("keep")};
  ZELValueArray options = {42};
  // Function 2 does exist here; this 0 is the object's own refusal handed through by the manager.
  // A caller cannot tell it from the 0 for an unknown identifier, but GetParameterCount can, as it
  // gives -1 for the latter.
  EXPECT_EQ(0, manager->GetLabels(2, 0, labels));
  EXPECT_EQ(0, manager->GetOptions(2, 0, options));
  EXPECT_EQ(ZELStringArray{Widen("keep")}, labels);
  EXPECT_EQ(ZELValueArray{42}, options);
  uint32_t group = 0;
  // The refused choices do not spoil the rest of the setup: the object is kept, with its group in
  // place.
  ASSERT_EQ(1, manager->GetFunctionGroup(2, group));
  EXPECT_EQ(8u, group);
}

// Disabled, absent, of an unknown type, or without a type: no entry, and
// every operation answers as for a missing identifier without writing.
TEST_F(FunctionManagerTest, IdentifiersWithoutAnObjectAnswerAsMissing) {
  PutData(std::string(kData) +
          "[Function11]\r\nEnable=1\r\nType=3\r\n[Function12]\r\nEnable=1\r\n");
  auto manager = LoadedManager();
  ZELValueArray ids;
  ASSERT_EQ(1, manager->GetFunctionIDs(ids));
  // The listing looks at Enable and not at Type, so 11 and 12 appear in it although no object
  // could be made for them. A listed identifier may therefore have no entry in the map.
  EXPECT_EQ((ZELValueArray{7, 2, 5, 11, 12}), ids);
  EXPECT_EQ(3, manager->GetFunctionCount());
  EXPECT_EQ((std::vector<uint32_t>{2, 5, 7}), MapOrder(*manager));

  const int writes = registry().write_count();
  // One identifier for each way of having no object: 9 is disabled, 4 has no section, 11 has an
  // unknown type and 12 has no type.
  for (uint32_t id : {9u, 4u, 11u, 12u}) {
    SCOPED_TRACE(id);
    ZELString name = Widen("keep");
    uint32_t value = 77;
    ZELValueArray values = {1, 2};
    ZELStringArray labels = {Widen("keep")};
    EXPECT_EQ(0, manager->GetFunctionName(id, name));
    EXPECT_EQ(0, manager->GetFunctionType(id, value));
    EXPECT_EQ(0, manager->GetFunctionGroup(id, value));
    EXPECT_EQ(0, manager->GetFunctionFlag(id, value));
    // The count has no output argument, so a missing identifier is reported as -1 instead of 0.
    EXPECT_EQ(-1, manager->GetParameterCount(id));
    EXPECT_EQ(0, manager->GetParameters(id, 2, values));
    EXPECT_EQ(0, manager->SetParameters(id, 2, values));
    EXPECT_EQ(0, manager->GetDefaultParameters(id, 2, values));
    EXPECT_EQ(0, manager->GetLabels(id, 0, labels));
    EXPECT_EQ(0, manager->GetOptions(id, 0, values));
    EXPECT_EQ(Widen("keep"), name);
    EXPECT_EQ(77u, value);
    EXPECT_EQ((ZELValueArray{1, 2}), values);
    EXPECT_EQ(ZELStringArray{Widen("keep")}, labels);
  }
  // Covers SetParameters and also the getters, whose fallback would otherwise seed the per-user
  // store.
  EXPECT_EQ(writes, registry().write_count());
}

// The section number -4 is held as an unsigned 32-bit key, 0xFFFFFFFC or 4294967292, and so sorts
// after 7. The name lookup must still use the signed form to find "Minus".
TEST_F(FunctionManagerTest, NegativeIdentifierSortsAfterAllOthers) {
  PutData(std::string(kData) + "[Function-4]\r\nEnable=1\r\nType=1\r\n");
  auto manager = LoadedManager();
  EXPECT_EQ((std::vector<uint32_t>{2, 5, 7, 0xFFFFFFFCu}), MapOrder(*manager));
  ZELString name;
  ASSERT_EQ(1, manager->GetFunctionName(0xFFFFFFFCu, name));
  EXPECT_EQ(Widen("Minus"), name);
}

// The listing reports both sections, but the map has one slot per identifier. The count of 1
// identifies Type=1 from the first section; the second, with Type=2, would have given 2.
TEST_F(FunctionManagerTest, RepeatedIdentifierYieldsOneEntry) {
  PutData("[Function3]\r\nEnable=1\r\nType=1\r\n[Function3]\r\nEnable=1\r\nType=2\r\n");
  auto manager = LoadedManager();
  ZELValueArray ids;
  ASSERT_EQ(1, manager->GetFunctionIDs(ids));
  EXPECT_EQ((ZELValueArray{3, 3}), ids);
  EXPECT_EQ(1, manager->GetFunctionCount());
  // Only the first of two equal sections is read.
  EXPECT_EQ(1, manager->GetParameterCount(3));
}

TEST_F(FunctionManagerTest, FailedListingLeavesTheMapAsItWas) {
  platform_.files().Remove(testing::kDataFile);
  // Built directly because LoadedManager expects Load to succeed, and here the definition file is
  // missing.
  CZELFunctionManager manager(platform_, store_);
  EXPECT_EQ(0, manager.Load());
  EXPECT_EQ(0, manager.GetFunctionCount());
  ZELValueArray ids = {1};
  EXPECT_EQ(0, manager.GetFunctionIDs(ids));
  // A failed listing still empties the caller's array, unlike the getters for a missing
  // identifier, which leave their output untouched.
  EXPECT_TRUE(ids.empty());

  PutData(kData);
  ASSERT_EQ(1, manager.Load());
  EXPECT_EQ(3, manager.GetFunctionCount());
  platform_.files().Remove(testing::kDataFile);
  // Load must not clear the map before it knows that the listing worked; otherwise this failure
  // would lose the three objects from the earlier call.
  EXPECT_EQ(0, manager.Load());
  EXPECT_EQ(3, manager.GetFunctionCount());
  ZELString name;
  EXPECT_EQ(1, manager.GetFunctionName(7, name));
  EXPECT_EQ(Widen("Brightness"), name);
}

// The listing is read from the file at every call; the objects never change.
TEST_F(FunctionManagerTest, ListingFollowsTheFileButObjectsStay) {
  auto manager = LoadedManager();
  // Load is not called again after this change. Function 8 is therefore listed but has no object
  // and answers -1, while 7 still counts 2 parameters although its section now says Type=1.
  PutData("[Function8]\r\nEnable=1\r\nType=1\r\n[Function7]\r\nEnable=1\r\nType=1\r\n");
  ZELValueArray ids;
  ASSERT_EQ(1, manager->GetFunctionIDs(ids));
  EXPECT_EQ((ZELValueArray{8, 7}), ids);
  EXPECT_EQ(3, manager->GetFunctionCount());
  EXPECT_EQ(-1, manager->GetParameterCount(8));
  EXPECT_EQ(2, manager->GetParameterCount(7));
}

TEST_F(FunctionManagerTest, ParameterOperationsReachTheObject) {
  auto manager = LoadedManager();
  // Function 7 has common parameters (flag bit 0).
  ASSERT_EQ(1, manager->SetParameters(7, 2, {20, 10}));
  EXPECT_EQ((std::vector<uint32_t>{20, 10}), Params(Root::kCurrentUser, "func7"));
  // The reverse order of the per-user pair, so the result shows which store was read.
  PutParams(Root::kLocalMachine, "func7", {10, 20});
  ZELValueArray values;
  // Scheme 3 works here because the common key ignores the scheme and a stored value needs no
  // defaults. Function 5 below has neither, so its read fails.
  ASSERT_EQ(1, manager->GetParameters(7, 3, values));
  EXPECT_EQ((ZELValueArray{10, 20}), values);
  // Scheme 3 has no GUID: no defaults, and the object's 0 comes back.
  EXPECT_EQ(0, manager->GetDefaultParameters(5, 3, values));
  EXPECT_EQ(0, manager->GetParameters(5, 3, values));
}

// Calls the factory without a manager. A null result is its answer for a type it does not know,
// and the manager tests above show that such identifiers get no map entry.
TEST_F(FunctionManagerTest, FactoryMakesOnlyTheTwoKinds) {
  PutData(std::string(kData) + "[Function11]\r\nEnable=1\r\nType=3\r\n");
  CZELFunctionFactory factory(platform_, store_);
  EXPECT_EQ(nullptr, factory.CreateFunction(11));
  EXPECT_EQ(nullptr, factory.CreateFunction(4));  // no section: type 0
  // Enable is the listing's business, not the factory's.
  auto disabled = factory.CreateFunction(9);
  ASSERT_NE(nullptr, disabled);
  EXPECT_EQ(9u, disabled->GetFunctionID());
  EXPECT_EQ(kSelectOnOffType, disabled->GetFunctionType());
  // The string file has no FunctionName9, so the name falls back to a placeholder and creation
  // still succeeds.
  EXPECT_EQ(Widen("---"), disabled->GetFunctionName());
}

}  // namespace
}  // namespace dezodi
