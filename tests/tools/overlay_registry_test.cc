// The overlay keeps every rule of a registry for its caller, and nothing it
// is asked to write reaches the registry below.
#include "core/overlay/overlay_registry.h"

#include <gtest/gtest.h>

#include "platform/registry_contract.h"
#include "platform/text.h"
#include "support/fake_registry.h"

namespace dezodi::testing {
namespace {

using platform::KeyAccess;
using platform::RegistryRoot;
using platform::ValueType;
using platform::WinError;

// The registry below lives as long as the overlay.
struct FakeBelow {
  // Held in a base class, not as a member of the class below, because members are constructed only
  // after all bases.
  FakeRegistry below;
};
// The order of the bases matters: they are constructed from left to right, so the fake exists when
// the overlay receives its reference, and it is destroyed after the overlay.
class OverlayOnFake : private FakeBelow, public cli::OverlayRegistry {
 public:
  OverlayOnFake() : cli::OverlayRegistry(below) {}
  FakeRegistry& fake() { return below; }
};

// Each call of make gives a new overlay on an empty fake, so the contract tests share no state and
// hold the overlay to the same rules as the other registries.
RegistryContractTarget OverlayTarget() {
  RegistryContractTarget target;
  target.name = "OverlayOnFake";
  target.make = [] { return std::unique_ptr<platform::Registry>(new OverlayOnFake); };
  return target;
}

INSTANTIATE_TEST_SUITE_P(Overlay, RegistryContract, ::testing::Values(OverlayTarget()),
                         RegistryContractTargetName);

constexpr RegistryRoot kUser = RegistryRoot::kCurrentUser;

TEST(OverlayRegistry, ReadsThroughAndKeepsEveryWriteAbove) {
  OverlayOnFake overlay;
  FakeRegistry& below = overlay.fake();
  below.PutDword(kUser, "Soft\\A", "v", 1);
  below.PutDword(kUser, "Soft\\A", "gone", 2);
  below.PutKey(kUser, "Soft\\B");
  below.DenyWrites(RegistryRoot::kCurrentUser, true);  // any write below would fail
  const int writes_before = below.write_count();

  std::unique_ptr<platform::RegistryKey> a, b, c, soft;
  // The key was stored as "Soft\A" and is opened in lower case; likewise the value "v" is written
  // as "V" below. Names must match in any case across the two layers.
  ASSERT_EQ(WinError::kSuccess,
            overlay.OpenKey(kUser, Widen("soft\\a"), KeyAccess::kAllAccess, &a));
  // The number 2 as a little-endian DWORD, so its first byte is the one checked later.
  uint8_t two[4] = {2, 0, 0, 0};
  ASSERT_EQ(WinError::kSuccess, overlay.SetValue(*a, Widen("V"), ValueType::kDword, two, 4));
  ASSERT_EQ(WinError::kSuccess, overlay.DeleteValue(*a, Widen("gone")));
  ASSERT_EQ(WinError::kSuccess,
            overlay.CreateKey(kUser, Widen("Soft\\C\\D"), KeyAccess::kWrite, &c));
  ASSERT_EQ(WinError::kSuccess, overlay.OpenKey(kUser, Widen("Soft"), KeyAccess::kRead, &soft));
  ASSERT_EQ(WinError::kSuccess, overlay.DeleteKey(*soft, Widen("B")));

  // Seen through the overlay...
  uint8_t data[4] = {};
  uint32_t size = 4;
  ValueType type;
  EXPECT_EQ(WinError::kSuccess, overlay.QueryValue(*a, Widen("v"), &type, data, &size));
  EXPECT_EQ(2, data[0]);
  // The size is both input and output of a query, so it is set again before the buffer is reused.
  size = 4;
  EXPECT_EQ(WinError::kFileNotFound, overlay.QueryValue(*a, Widen("gone"), &type, data, &size));
  EXPECT_EQ(WinError::kFileNotFound,
            overlay.OpenKey(kUser, Widen("Soft\\B"), KeyAccess::kRead, &b));
  // The list has to merge both layers: A comes from below, C was created above, and B exists below
  // but is hidden by its deletion. The loop ends at the first index that gives no key.
  std::vector<std::string> children;
  for (uint32_t i = 0;; ++i) {
    ZELCHAR name[256];
    uint32_t chars = 256;
    if (overlay.EnumKey(*soft, i, name, &chars) != WinError::kSuccess) break;
    children.push_back(ToUtf8(FromBuffer(name, chars)));
  }
  EXPECT_EQ((std::vector<std::string>{"A", "C"}), children);

  // ...and nothing below.
  EXPECT_EQ(writes_before, below.write_count());
  uint32_t v = 0;
  EXPECT_TRUE(below.GetDword(kUser, "Soft\\A", "v", &v));
  EXPECT_EQ(1u, v);
  EXPECT_TRUE(below.GetDword(kUser, "Soft\\A", "gone", &v));
  EXPECT_TRUE(below.HasKey(kUser, "Soft\\B"));
  EXPECT_FALSE(below.HasKey(kUser, "Soft\\C"));
  // The overlay itself remembers that it was written to, although the registry below shows no
  // trace.
  EXPECT_TRUE(overlay.changed());
}

}  // namespace
}  // namespace dezodi::testing
