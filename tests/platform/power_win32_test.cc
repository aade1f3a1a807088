// The Win32 power adapter over the PowrProf.dll stand-in
// (support/win32/powrprof_double.h), which CTest selects for this program
// with the override powrprof=n. Wine's own DLL is covered by the host check.
#include "platform/win32/power_win32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/win32/windows_api.h"
#include "support/win32/powrprof_double.h"

namespace dezodi::platform {
namespace {

class Win32PowerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HMODULE powrprof = LoadLibraryW(L"PowrProf.dll");
    ASSERT_NE(nullptr, powrprof);
    bool is_double = GetProcAddress(powrprof, DEZODI_POWRPROF_DOUBLE_LAST_CALL) != nullptr;
    FreeLibrary(powrprof);
    ASSERT_TRUE(is_double)
        << "needs the PowrProf.dll stand-in: run with WINEDLLOVERRIDES=powrprof=n";

    // The low 16 bits of the process id go into the GUID, so that programs running side by side
    // normally use different keys: id 0x01A4 gives 5c0e01a4.
    guid_.data1 = 0x5c0e0000u | (GetCurrentProcessId() & 0xFFFF);
    guid_.data2 = 0x1234;
    guid_.data3 = 0x4abc;
    const uint8_t data4[8] = {0x80, 0x01, 0xde, 0x20, 0xd1, 0x00, 0x00, 0x42};
    std::memcpy(guid_.data4, data4, 8);
    wchar_t text[40];
    // The fixed part repeats data2, data3 and data4 from above; a change to one must be made in
    // both.
    swprintf(text, 40, L"%08lx-1234-4abc-8001-de20d1000042",
             static_cast<unsigned long>(guid_.data1));
    key_ = std::wstring(DEZODI_POWRPROF_DOUBLE_NAMES_KEY) + L"\\" + text;
  }

  // Runs after every test, also where no name was stored, so the result is not checked.
  void TearDown() override { RegDeleteTreeW(HKEY_LOCAL_MACHINE, key_.c_str()); }

  void SetName(const std::wstring& name) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, key_.c_str(), 0, nullptr, 0,
                                             KEY_WRITE, nullptr, &key, nullptr));
    // The size counts the terminator.
    RegSetValueExW(key, L"FriendlyName", 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                   static_cast<DWORD>((name.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
  }

  Guid guid_;
  std::wstring key_;
  Win32Power power_;
};

TEST_F(Win32PowerTest, ReadsTheSchemeNameWithNoRootSubgroupOrSetting) {
  SetName(L"Balanced");
  HMODULE held = LoadLibraryW(L"PowrProf.dll");  // keeps the call record alive
  auto library = power_.LoadPowerLibrary();
  ASSERT_NE(nullptr, library);

  uint8_t buffer[512];
  std::memset(buffer, 0xAA, sizeof buffer);
  uint32_t bytes = sizeof buffer;
  ASSERT_EQ(WinError::kSuccess, library->ReadFriendlyName(guid_, buffer, &bytes));
  // Eight characters and the terminator, two bytes each.
  EXPECT_EQ(18u, bytes);
  EXPECT_EQ(0, std::memcmp(L"Balanced", buffer, 18));

  PowrProfDoubleCall call{};
  reinterpret_cast<PowrProfDoubleLastCallProc>(
      reinterpret_cast<void*>(GetProcAddress(held, DEZODI_POWRPROF_DOUBLE_LAST_CALL)))(&call);
  FreeLibrary(held);
  // All three are zero when the adapter passed neither a root key nor a subgroup nor a setting,
  // which asks for the name of the scheme itself.
  EXPECT_EQ(0u, call.root_key_given);
  EXPECT_EQ(0u, call.subgroup_given);
  EXPECT_EQ(0u, call.setting_given);
  EXPECT_EQ(512u, call.buffer_size_in);
  // Compares the raw 16 bytes, so Guid must have the same memory layout as the system's structure.
  EXPECT_EQ(0, std::memcmp(&guid_, call.scheme_guid, 16)) << "GUID fields reordered";
}

TEST_F(Win32PowerTest, PassesTheLibrarysErrorsOn) {
  auto library = power_.LoadPowerLibrary();
  ASSERT_NE(nullptr, library);
  uint8_t buffer[512] = {};
  uint32_t bytes = sizeof buffer;
  // No name has been stored for this GUID yet.
  EXPECT_EQ(WinError::kFileNotFound, library->ReadFriendlyName(guid_, buffer, &bytes));

  SetName(L"Power saver");
  bytes = 4;
  EXPECT_EQ(WinError::kMoreData, library->ReadFriendlyName(guid_, buffer, &bytes));
  // Power saver has 11 characters; with the terminator that is 12 * 2 = 24 bytes, reported
  // although only 4 were offered.
  EXPECT_EQ(24u, bytes);
}

TEST_F(Win32PowerTest, TheLibraryIsReleasedWithTheRequest) {
  // The last check means something only if nothing else holds the library; SetUp has already
  // released its own reference.
  ASSERT_EQ(nullptr, GetModuleHandleW(L"PowrProf.dll"));
  {
    auto library = power_.LoadPowerLibrary();
    ASSERT_NE(nullptr, library);
    EXPECT_NE(nullptr, GetModuleHandleW(L"PowrProf.dll"));
  }
  EXPECT_EQ(nullptr, GetModuleHandleW(L"PowrProf.dll"));
}

}  // namespace
}  // namespace dezodi::platform
