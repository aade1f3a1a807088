// The two function kinds: their description, labels and options, and the
// parameter operations over the registry store and the default file.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

#include "function/select_on_off_function.h"
#include "function/switch_power_status_function.h"
#include "platform/text.h"
#include "registry/zel_registry.h"
#include "support/power_data_fixture.h"

namespace dezodi {
namespace {

using testing::kBalancedGuid;
using testing::kSaverGuid;

// Function 5 (two parameters): scheme 1 defaults to 10/30, scheme 2 to
// 20/40, other schemes have no defaults. Function 6 (one parameter): the
// general default position 1, option value 1.
constexpr char kData[] =
    "[Function5]\r\nACOption0=10\r\nACOption1=20\r\nDCOption0=30\r\nDCOption1=40\r\n"
    "[Default5]\r\nOSScheme0=1\r\nOSParam00=0\r\nOSParam01=0\r\n"
    "OSScheme1=2\r\nOSParam10=1\r\nOSParam11=1\r\n"
    "[Function6]\r\nACOption0=0\r\nACOption1=1\r\n"
    "[Default6]\r\nParam0=1\r\n";

// Shared setup for tests that drive one function object at a time against a fake registry and an
// in-memory default file. In kData, the first digit after OSParam is the scheme entry and the
// second is the parameter. OSScheme1=2 with OSParam10=1 and OSParam11=1 therefore gives scheme 2
// the option at position 1 on each side: 20 for AC and 40 for DC.
class FunctionObjectTest : public testing::PowerDataFixture {
 protected:
  // Only schemes 1 and 2 get a GUID. Tests use scheme 3 as the one whose defaults cannot be
  // resolved, so adding it here would break them.
  void SetUp() override {
    PutData(kData);
    AddScheme(1, kBalancedGuid, "Balanced");
    AddScheme(2, kSaverGuid, "Power saver");
  }

  // Each call builds a new object over the same store and platform. What survives between two
  // Switch() calls in a test is therefore registry and file content, not object state.
  std::unique_ptr<CZELSwitchPowerStatusFunction> Switch(uint32_t flag = 0) {
    auto function = std::make_unique<CZELSwitchPowerStatusFunction>(store_, platform_);
    function->SetFunctionID(5);
    function->SetFunctionFlag(flag);
    return function;
  }

  std::unique_ptr<CZELSelectOnOffFunction> Select() {
    auto function = std::make_unique<CZELSelectOnOffFunction>(store_, platform_);
    function->SetFunctionID(6);
    return function;
  }

  // Built from the base fixture's platform_, which is constructed earlier and destroyed later than
  // this member, so the registry outlives the store that uses it.
  CZELRegistry store_{platform_.registry()};
};

// The setters return 1, and the getters must give back the same bits. The identifier and flag use
// values with the top bit set, so a detour through a signed or narrower type would show.
TEST_F(FunctionObjectTest, KindsSetTheirTypeAndParameterCount) {
  auto select = Select();
  auto toggle = Switch();
  EXPECT_EQ(kSelectOnOffType, select->GetFunctionType());
  EXPECT_EQ(1, select->GetParameterCount());
  EXPECT_EQ(kSwitchPowerStatusType, toggle->GetFunctionType());
  EXPECT_EQ(2, toggle->GetParameterCount());

  EXPECT_EQ(1, toggle->SetFunctionName(Widen("Lid")));
  EXPECT_EQ(1, toggle->SetFunctionGroup(4));
  EXPECT_EQ(1, toggle->SetFunctionFlag(0x80000001u));
  EXPECT_EQ(1, toggle->SetFunctionID(0xFFFFFFFCu));
  EXPECT_EQ(Widen("Lid"), toggle->GetFunctionName());
  EXPECT_EQ(4u, toggle->GetFunctionGroup());
  EXPECT_EQ(0x80000001u, toggle->GetFunctionFlag());
  EXPECT_EQ(0xFFFFFFFCu, toggle->GetFunctionID());
  // Type 9 matches neither kind. The field takes it as given, while the parameter count stays at
  // 2.
  toggle->SetFunctionType(9);
  EXPECT_EQ(9u, toggle->GetFunctionType());
  EXPECT_EQ(2, toggle->GetParameterCount());  // the kind decides, not the type field
}

// This kind has no labels or options to hold: setters and getters alike return 0, and the getters
// must leave the caller's arrays alone. The prefilled entries make a stray clear() visible.
TEST_F(FunctionObjectTest, SelectOnOffTurnsDownLabelsAndOptions) {
  auto select = Select();
  EXPECT_EQ(0, select->SetLabels(0, {Widen("On")}));
  EXPECT_EQ(0, select->SetOptions(0, {1}));
  ZELStringArray labels = {Widen("keep")};
  ZELValueArray options = {42, 43};
  EXPECT_EQ(0, select->GetLabels(0, labels));
  EXPECT_EQ(0, select->GetOptions(0, options));
  EXPECT_EQ(ZELStringArray{Widen("keep")}, labels);
  EXPECT_EQ((ZELValueArray{42, 43}), options);
}

TEST_F(FunctionObjectTest, SwitchReplacesTheCallersArrays) {
  auto toggle = Switch();
  ASSERT_EQ(1, toggle->SetLabels(0, {Widen("Low"), Widen("High")}));
  ASSERT_EQ(1, toggle->SetOptions(0, {10, 20}));

  // Three old entries against two stored ones: appending would give five, and overwriting in place
  // would leave the third behind. Only a full replacement passes.
  ZELStringArray labels = {Widen("x"), Widen("y"), Widen("z")};
  ZELValueArray options = {1, 2, 3};
  EXPECT_EQ(1, toggle->GetLabels(0, labels));
  EXPECT_EQ(1, toggle->GetOptions(0, options));
  EXPECT_EQ((ZELStringArray{Widen("Low"), Widen("High")}), labels);
  EXPECT_EQ((ZELValueArray{10, 20}), options);

  // Nothing set for DC: an empty answer, not the earlier content.
  EXPECT_EQ(1, toggle->GetLabels(1, labels));
  EXPECT_EQ(1, toggle->GetOptions(1, options));
  EXPECT_TRUE(labels.empty());
  EXPECT_TRUE(options.empty());

  // Setting again replaces, it does not append.
  ASSERT_EQ(1, toggle->SetOptions(0, {7}));
  EXPECT_EQ(1, toggle->GetOptions(0, options));
  EXPECT_EQ(ZELValueArray{7}, options);
}

// Index 0 is AC and 1 is DC; anything else is refused. 2 and -1 sit just outside the range, while
// INT_MIN and INT_MAX catch index arithmetic that overflows or a check on one side only.
TEST_F(FunctionObjectTest, SwitchAnswersZeroForOtherIndexesAndTouchesNothing) {
  for (int32_t index : {2, -1, INT_MIN, INT_MAX}) {
    SCOPED_TRACE(index);
    auto toggle = Switch();
    toggle->SetLabels(0, {Widen("ac")});
    toggle->SetLabels(1, {Widen("dc")});
    toggle->SetOptions(0, {1});
    toggle->SetOptions(1, {2});

    EXPECT_EQ(0, toggle->SetLabels(index, {Widen("new")}));
    EXPECT_EQ(0, toggle->SetOptions(index, {9}));
    ZELStringArray labels = {Widen("keep")};
    ZELValueArray options = {42};
    EXPECT_EQ(0, toggle->GetLabels(index, labels));
    EXPECT_EQ(0, toggle->GetOptions(index, options));
    EXPECT_EQ(ZELStringArray{Widen("keep")}, labels);
    EXPECT_EQ(ZELValueArray{42}, options);

    // The refused setters must not have landed in a neighbouring slot either, so both valid slots
    // are read back and must still hold their own values.
    toggle->GetLabels(0, labels);
    EXPECT_EQ(ZELStringArray{Widen("ac")}, labels);
    toggle->GetLabels(1, labels);
    EXPECT_EQ(ZELStringArray{Widen("dc")}, labels);
    toggle->GetOptions(0, options);
    EXPECT_EQ(ZELValueArray{1}, options);
    toggle->GetOptions(1, options);
    EXPECT_EQ(ZELValueArray{2}, options);
  }
}

// Three different pairs are stored, so the result tells which key was read: {1, 1} would mean the
// wrong scheme and {3, 3} the wrong root.
TEST_F(FunctionObjectTest, GetParametersReadsTheMachineWideSchemeValues) {
  PutParams(Root::kLocalMachine, "2\\func5", {7, 9});
  PutParams(Root::kLocalMachine, "1\\func5", {1, 1});
  PutParams(Root::kCurrentUser, "2\\func5", {3, 3});
  // Taken after the setup writes, so the later comparison covers the read alone. A successful
  // machine-wide read must not seed the per-user store.
  const int writes = registry().write_count();

  ZELValueArray values;
  ASSERT_EQ(1, Switch()->GetParameters(2, values));
  EXPECT_EQ((ZELValueArray{7, 9}), values);
  EXPECT_EQ(writes, registry().write_count());
  EXPECT_EQ(0, platform_.fake_power().loads);  // no defaults were needed

  ASSERT_EQ(1, Switch()->GetParametersCU(2, values));
  EXPECT_EQ((ZELValueArray{3, 3}), values);
}

// The kind's count sets how many values are read. Two are stored for the one-parameter function,
// so the 5 is ignored and {0} comes back.
TEST_F(FunctionObjectTest, OnlyAsManyValuesAsTheKindHasAreRead) {
  PutParams(Root::kLocalMachine, "2\\func6", {0, 5});
  ZELValueArray values;
  ASSERT_EQ(1, Select()->GetParameters(2, values));
  EXPECT_EQ(ZELValueArray{0}, values);

  // One value stored for a two-parameter function is not enough.
  PutParams(Root::kLocalMachine, "2\\func5", {7});
  // The lone 7 is not padded or returned in part; the whole set is dropped and scheme 2's
  // defaults, 20 and 40, take its place.
  ASSERT_EQ(1, Switch()->GetParameters(2, values));
  EXPECT_EQ((ZELValueArray{20, 40}), values);
}

// With nothing machine-wide every call falls back to the defaults and seeds
// the per-user store with them; GetParametersCU then finds them without
// falling back.
TEST_F(FunctionObjectTest, FallbackSeedsTheUserStoreWithDefaults) {
  auto toggle = Switch();
  ZELValueArray values;
  ASSERT_EQ(1, toggle->GetParameters(2, values));
  EXPECT_EQ((ZELValueArray{20, 40}), values);
  EXPECT_EQ((std::vector<uint32_t>{20, 40}), Params(Root::kCurrentUser, "2\\func5"));
  EXPECT_FALSE(registry().HasKey(Root::kLocalMachine, MachineKey("2\\func5")));

  const int loads = platform_.fake_power().loads;
  platform_.fake_power().available = false;  // defaults could no longer be had
  // Emptied so that the values left from the first read cannot pass for the result of the second.
  values.clear();
  ASSERT_EQ(1, toggle->GetParametersCU(2, values));
  EXPECT_EQ((ZELValueArray{20, 40}), values);
  // An unchanged load count, with the power source switched off, shows that the values came from
  // the per-user key and not from a second fallback.
  EXPECT_EQ(loads, platform_.fake_power().loads);
}

// Each fallback writes the defaults again, over what the user stored, so a
// list generated from the defaults is later copied machine-wide with them.
TEST_F(FunctionObjectTest, EveryFallbackReplacesTheUsersValuesWithTheDefaults) {
  // SetParameters writes per user, but GetParameters looks machine-wide and does not consult the
  // user's {1, 1} before falling back. The defaults are returned and also overwrite that pair.
  auto toggle = Switch();
  ASSERT_EQ(1, toggle->SetParameters(2, ZELValueArray{1, 1}));
  ZELValueArray values;
  ASSERT_EQ(1, toggle->GetParameters(2, values));
  EXPECT_EQ((ZELValueArray{20, 40}), values);
  EXPECT_EQ((std::vector<uint32_t>{20, 40}), Params(Root::kCurrentUser, "2\\func5"));

  // And again at the next read, though they are there already.
  const int writes = registry().write_count();
  ASSERT_EQ(1, toggle->GetParameters(2, values));
  // The counter rises by 2 for the two-value set although the stored data is already the same, so
  // the fallback does not compare before it writes.
  EXPECT_EQ(writes + 2, registry().write_count());
}

// GetParametersCU has the same fallback when the per-user key is missing: scheme 1 resolves to 10
// and 30, which are returned and stored under that scheme's key.
TEST_F(FunctionObjectTest, CuFallbackAlsoSavesPerUser) {
  ZELValueArray values;
  ASSERT_EQ(1, Switch()->GetParametersCU(1, values));
  EXPECT_EQ((ZELValueArray{10, 30}), values);
  EXPECT_EQ((std::vector<uint32_t>{10, 30}), Params(Root::kCurrentUser, "1\\func5"));
}

// With the common flag the key is "func5" without a scheme prefix, so the scheme argument makes no
// difference to stored values. It still selects the defaults, which is why the last two calls
// differ.
TEST_F(FunctionObjectTest, CommonParametersAreSharedWhileDefaultsFollowTheScheme) {
  auto toggle = Switch(kCommonParametersFlag);
  PutParams(Root::kLocalMachine, "func5", {11, 12});
  PutParams(Root::kLocalMachine, "1\\func5", {99, 99});  // not the common key

  ZELValueArray one, two;
  ASSERT_EQ(1, toggle->GetParameters(1, one));
  ASSERT_EQ(1, toggle->GetParameters(2, two));
  EXPECT_EQ((ZELValueArray{11, 12}), one);
  EXPECT_EQ(one, two);

  ASSERT_EQ(1, toggle->GetDefaultParameters(1, one));
  ASSERT_EQ(1, toggle->GetDefaultParameters(2, two));
  EXPECT_EQ((ZELValueArray{10, 30}), one);
  EXPECT_EQ((ZELValueArray{20, 40}), two);
}

// The shared key holds the defaults of the scheme read last.
TEST_F(FunctionObjectTest, CommonFallbackSavesToTheCommonKey) {
  auto toggle = Switch(kCommonParametersFlag);
  ZELValueArray values;
  ASSERT_EQ(1, toggle->GetParameters(1, values));
  EXPECT_EQ((std::vector<uint32_t>{10, 30}), Params(Root::kCurrentUser, "func5"));
  ASSERT_EQ(1, toggle->GetParameters(2, values));
  EXPECT_EQ((ZELValueArray{20, 40}), values);
  EXPECT_EQ((std::vector<uint32_t>{20, 40}), Params(Root::kCurrentUser, "func5"));
  // Not even the parent key of a scheme may appear, which rules out a save under both forms.
  EXPECT_FALSE(registry().HasKey(Root::kCurrentUser, UserKey("1")));
  EXPECT_FALSE(registry().HasKey(Root::kCurrentUser, UserKey("2")));
}

// Only bit 0 of the flag chooses the form.
TEST_F(FunctionObjectTest, FlagBitZeroChoosesTheKey) {
  struct Case {
    uint32_t flag;
    bool common;
  };
  // Flags 3 and 2 differ only in bit 0 and give opposite results, so a test for a non-zero flag or
  // for equality with 1 would fail here. The last case does the same for the top bit.
  const Case cases[] = {{0, false}, {1, true}, {3, true}, {2, false}, {0x80000000u, false}};
  uint32_t id = 50;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flag);
    CZELSwitchPowerStatusFunction toggle(store_, platform_);
    // The identifier is raised before use, so the cases run as functions 51 to 55. Each has its
    // own keys, and values written by an earlier case cannot satisfy a later one.
    toggle.SetFunctionID(++id);
    toggle.SetFunctionFlag(c.flag);
    const std::string common_key = "func" + std::to_string(id);
    const std::string scheme_key = "2\\" + common_key;
    ASSERT_EQ(1, toggle.SetParameters(2, {5, 6}));
    EXPECT_EQ((std::vector<uint32_t>{5, 6}),
              Params(Root::kCurrentUser, c.common ? common_key : scheme_key));
    EXPECT_FALSE(
        registry().HasKey(Root::kCurrentUser, UserKey(c.common ? scheme_key : common_key)));
  }
}

// When nothing is stored and no defaults can be found, 0 is returned from all three getters, and
// the fallback must stop before its save. Otherwise an empty key for scheme 3 would be left
// behind.
TEST_F(FunctionObjectTest, NoDefaultsMeansFailureAndNothingSaved) {
  ZELValueArray values;
  EXPECT_EQ(0, Switch()->GetParameters(3, values));  // scheme 3 has no GUID
  EXPECT_EQ(0, Switch()->GetParametersCU(3, values));
  EXPECT_EQ(0, Switch()->GetDefaultParameters(3, values));
  EXPECT_FALSE(registry().HasKey(Root::kCurrentUser, UserKey("3")));
}

// The caller asked for values and they were found, so the result stays 1 even if the per-user copy
// cannot be written. The missing key confirms that the write really was refused.
TEST_F(FunctionObjectTest, FailedSaveDuringFallbackIsNotReported) {
  registry().DenyWrites(Root::kCurrentUser, true);
  ZELValueArray values;
  ASSERT_EQ(1, Switch()->GetParameters(2, values));
  EXPECT_EQ((ZELValueArray{20, 40}), values);
  EXPECT_FALSE(registry().HasKey(Root::kCurrentUser, UserKey("2\\func5")));
}

// SetParameters does not check the length against the kind's count. An empty list still creates
// the key, without values, and three entries are stored for a two-parameter function.
TEST_F(FunctionObjectTest, SetParametersWritesEveryEntryPerUser) {
  auto toggle = Switch();
  ASSERT_EQ(1, toggle->SetParameters(2, {}));
  EXPECT_TRUE(registry().HasKey(Root::kCurrentUser, UserKey("2\\func5")));
  EXPECT_TRUE(Params(Root::kCurrentUser, "2\\func5").empty());

  ASSERT_EQ(1, toggle->SetParameters(2, {1, 2, 3}));
  EXPECT_EQ((std::vector<uint32_t>{1, 2, 3}), Params(Root::kCurrentUser, "2\\func5"));
  EXPECT_FALSE(registry().HasKey(Root::kLocalMachine, MachineKey("2\\func5")));

  // Unlike the fallback's save, a direct SetParameters reports a refused write with 0.
  registry().DenyWrites(Root::kCurrentUser, true);
  EXPECT_EQ(0, toggle->SetParameters(2, {4, 5}));
}

TEST_F(FunctionObjectTest, DefaultsUseTheKindsCountAndAreReadAfresh) {
  ZELValueArray values;
  // Function 6 has no scheme entries, so the general Param0=1 applies to scheme 2 as well:
  // position 1 in its AC options holds the value 1.
  ASSERT_EQ(1, Select()->GetDefaultParameters(2, values));
  EXPECT_EQ(ZELValueArray{1}, values);

  auto toggle = Switch();
  ASSERT_EQ(1, toggle->GetDefaultParameters(2, values));
  EXPECT_EQ((ZELValueArray{20, 40}), values);
  // The same object must see the changed file, so defaults are not cached. Scheme 2 now has
  // position 0 for AC and 1 for DC, which gives 10 and 40 instead of 20 and 40.
  PutData(
      "[Function5]\r\nACOption0=10\r\nACOption1=20\r\nDCOption0=30\r\nDCOption1=40\r\n"
      "[Default5]\r\nOSScheme0=2\r\nOSParam00=0\r\nOSParam01=1\r\n");
  ASSERT_EQ(1, toggle->GetDefaultParameters(2, values));
  EXPECT_EQ((ZELValueArray{10, 40}), values);
}

}  // namespace
}  // namespace dezodi
