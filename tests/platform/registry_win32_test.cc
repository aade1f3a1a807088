// The registry contract against the real registry (under Wine in CI), below
// a scratch key of the current user that each test creates and deletes;
// then what only the Win32 adapter has to take care of.
#include "platform/win32/registry_win32.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/registry_contract.h"
#include "platform/win32/windows_api.h"

namespace dezodi::testing {
namespace {

using platform::KeyAccess;
using platform::RegistryKey;
using platform::RegistryRoot;
using platform::ValueType;
using platform::Win32Registry;
using platform::WinError;

// Wine's registry enumerates subkeys in lower-case order, Windows in
// upper-case order.
bool RunningUnderWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// One scratch key per process: suites of other programs may run at once.
std::string ScratchKey() {
  return "Software\\DEZODI Tests\\Contract" + std::to_string(GetCurrentProcessId());
}

RegistryContractTarget Win32Target() {
  RegistryContractTarget target;
  target.name = "Win32";
  target.make = [] { return std::make_unique<Win32Registry>(); };
  target.root = RegistryRoot::kCurrentUser;
  target.scratch = ScratchKey();
  target.upper_case_order = !RunningUnderWine();
  return target;
}

INSTANTIATE_TEST_SUITE_P(Win32, RegistryContract, ::testing::Values(Win32Target()),
                         RegistryContractTargetName);

class Win32RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = ScratchKey() + "Adapter";
    ASSERT_EQ(WinError::kSuccess, registry_.CreateKey(RegistryRoot::kCurrentUser, Wide(path_),
                                                      KeyAccess::kAllAccess, &key_));
  }
  void TearDown() override {
    key_.reset();
    RegDeleteTreeW(HKEY_CURRENT_USER, Wide(path_).c_str());
  }

  static ZELString Wide(const std::string& ascii) { return ZELString(ascii.begin(), ascii.end()); }

  std::vector<uint8_t> Read(const std::string& name, ValueType* type) {
    std::vector<uint8_t> data(64, 0xEE);
    uint32_t size = static_cast<uint32_t>(data.size());
    EXPECT_EQ(WinError::kSuccess,
              registry_.QueryValue(*key_, Wide(name), type, data.data(), &size));
    data.resize(size);
    return data;
  }

  Win32Registry registry_;
  std::string path_;
  std::unique_ptr<RegistryKey> key_;
};

// RegSetValueExW adds a terminator to a string whose last character is not
// zero when the character after the data is; the adapter stores exactly the
// bytes it is given, whatever follows them in the caller's memory.
TEST_F(Win32RegistryTest, StringsAreStoredWithExactlyTheGivenBytes) {
  struct Case {
    const char* name;
    ValueType type;
    uint32_t size;
  };
  const Case cases[] = {
      {"sz_even", ValueType::kString, 4},    {"sz_odd", ValueType::kString, 5},
      {"sz_one", ValueType::kString, 1},     {"expand", ValueType::kExpandString, 4},
      {"multi", ValueType::kMultiString, 4},
  };
  // "ab", then zeros: the memory after the data is a terminator.
  const uint8_t memory[16] = {'a', 0, 'b', 0};
  for (const Case& c : cases) {
    ASSERT_EQ(WinError::kSuccess, registry_.SetValue(*key_, Wide(c.name), c.type, memory, c.size))
        << c.name;
    ValueType type = ValueType::kNone;
    std::vector<uint8_t> stored = Read(c.name, &type);
    EXPECT_EQ(c.type, type) << c.name;
    EXPECT_EQ(std::vector<uint8_t>(memory, memory + c.size), stored) << c.name;
  }
}

TEST_F(Win32RegistryTest, AccessIsEnforcedPerHandle) {
  std::unique_ptr<RegistryKey> reader;
  ASSERT_EQ(WinError::kSuccess,
            registry_.OpenKey(RegistryRoot::kCurrentUser, Wide(path_), KeyAccess::kRead, &reader));
  const uint8_t one[4] = {1, 0, 0, 0};
  EXPECT_EQ(WinError::kAccessDenied,
            registry_.SetValue(*reader, Wide("v"), ValueType::kDword, one, 4));

  std::unique_ptr<RegistryKey> writer;
  ASSERT_EQ(WinError::kSuccess,
            registry_.OpenKey(RegistryRoot::kCurrentUser, Wide(path_), KeyAccess::kWrite, &writer));
  EXPECT_EQ(WinError::kSuccess, registry_.SetValue(*writer, Wide("v"), ValueType::kDword, one, 4));
  uint8_t data[4];
  uint32_t size = 4;
  EXPECT_EQ(WinError::kAccessDenied,
            registry_.QueryValue(*writer, Wide("v"), nullptr, data, &size));

  std::unique_ptr<RegistryKey> both;
  ASSERT_EQ(WinError::kSuccess, registry_.OpenKey(RegistryRoot::kCurrentUser, Wide(path_),
                                                  KeyAccess::kReadWrite, &both));
  EXPECT_EQ(WinError::kSuccess, registry_.QueryValue(*both, Wide("v"), nullptr, data, &size));
  EXPECT_EQ(WinError::kSuccess, registry_.DeleteValue(*both, Wide("v")));
}

// A key of another backend is not ours: refused, not misread.
TEST_F(Win32RegistryTest, AForeignKeyIsAnInvalidHandle) {
  RegistryKey foreign;
  uint32_t size = 0;
  EXPECT_EQ(WinError::kInvalidHandle,
            registry_.QueryValue(foreign, Wide("v"), nullptr, nullptr, &size));
  EXPECT_EQ(WinError::kInvalidHandle, registry_.DeleteKey(foreign, Wide("x")));
}

// The registry's writes cannot be undone, but a failed scope writes nothing
// more: every operation after the fault answers it, and the End tells.
TEST_F(Win32RegistryTest, AFailedScopeRefusesTheRestOfTheCallAndEndsFailed) {
  registry_.BeginAtomicScope();
  registry_.FailAtomicScope(WinError::kWriteFault);
  std::unique_ptr<RegistryKey> key;
  EXPECT_EQ(WinError::kWriteFault, registry_.CreateKey(RegistryRoot::kCurrentUser, Wide(path_),
                                                       KeyAccess::kAllAccess, &key));
  platform::ScopeResult end = registry_.EndAtomicScope();
  EXPECT_EQ(platform::ScopeEnd::kFailed, end.end);
  EXPECT_EQ(WinError::kWriteFault, end.error);

  registry_.BeginAtomicScope();
  EXPECT_EQ(WinError::kSuccess, registry_.CreateKey(RegistryRoot::kCurrentUser, Wide(path_),
                                                    KeyAccess::kAllAccess, &key));
  EXPECT_EQ(platform::ScopeEnd::kCommitted, registry_.EndAtomicScope().end);
}

}  // namespace
}  // namespace dezodi::testing
