// Friendly names of power schemes, read from the machine hive.
#include "platform/posix/power_posix.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/coding.h"
#include "platform/hive_dir_posix.h"
#include "platform/posix/profile_posix.h"
#include "platform/posix/registry_posix.h"
#include "platform/text.h"
#include "support/fake_platform.h"

namespace dezodi::testing {
namespace {

using platform::Guid;
using platform::KeyAccess;
using platform::PosixPower;
using platform::PosixRegistry;
using platform::RegistryKey;
using platform::RegistryRoot;
using platform::ValueType;
using platform::WinError;

// The registry form of kBalanced, in lower case; both must name the same scheme, or Store would
// write where the adapter does not look.
constexpr char kBalancedKey[] =
    "SYSTEM\\ControlSet001\\Control\\Power\\User\\PowerSchemes\\"
    "381b4222-f694-41f0-9685-ff5bb260df2e";
constexpr Guid kBalanced = {
    0x381B4222, 0xF694, 0x41F0, {0x96, 0x85, 0xFF, 0x5B, 0xB2, 0x60, 0xDF, 0x2E}};

// The bytes of a registry string, two per UTF-16 unit, with two zero bytes more for the
// terminator. Without it the tests get a value that was stored unterminated.
std::vector<uint8_t> Utf16(const ZELString& text, bool terminator) {
  std::vector<uint8_t> bytes;
  AppendUtf16Le(text, &bytes);
  if (terminator) bytes.insert(bytes.end(), {0, 0});
  return bytes;
}

class PosixPowerTest : public ::testing::Test {
 protected:
  // CreateKey also opens a key that exists, so a test can call this repeatedly and each call
  // replaces the name stored before.
  void Store(ValueType type, const std::vector<uint8_t>& bytes) {
    std::unique_ptr<RegistryKey> key;
    ASSERT_EQ(WinError::kSuccess,
              registry_.CreateKey(RegistryRoot::kLocalMachine, FromUtf8(kBalancedKey),
                                  KeyAccess::kAllAccess, &key));
    ASSERT_EQ(WinError::kSuccess,
              registry_.SetValue(*key, Widen("FriendlyName"), type, bytes.data(),
                                 static_cast<uint32_t>(bytes.size())));
  }
  // The name read with a 512-byte buffer, as the library asks for it.
  WinError Read(ZELString* name, uint32_t* bytes) {
    // Loaded anew for each read, so that a change of language or of the stored value between two
    // reads has to show in the answer.
    auto library = power_.LoadPowerLibrary();
    EXPECT_TRUE(library);
    if (!library) return WinError::kGenFailure;
    // The fill pattern lets a test see whether a failed read wrote to the buffer.
    buffer_.assign(512, 0xCC);
    *bytes = 512;
    // On entry bytes holds the buffer's size; on return it holds the bytes of the name with its
    // terminator, also when they did not fit.
    WinError e = library->ReadFriendlyName(kBalanced, buffer_.data(), bytes);
    if (Succeeded(e)) {
      *name = GetUtf16(buffer_.data(), *bytes, ByteOrder::kLittleEndian);
    }
    // A successful name still ends in its terminator, since the byte count includes it; callers
    // drop the last unit before they compare. On failure the name is left as it was.
    return e;
  }

  // The directory comes first so that its environment is set before registry_ is built, and power_
  // comes after the three objects it is given.
  TempHiveDir dir_;
  PosixRegistry registry_;
  FakeLanguage language_;
  platform::PosixProfileReader profile_;
  PosixPower power_{registry_, language_, profile_};
  std::vector<uint8_t> buffer_;
};

TEST_F(PosixPowerTest, DirectAndIndirectNames) {
  struct Case {
    const char* label;
    std::string stored;
    ValueType type;
    bool terminator;
    std::string name;
  };
  const std::string long_name(255, 'n');  // 512 bytes with the terminator
  const Case cases[] = {
      {"direct", "Balanced", ValueType::kString, true, "Balanced"},
      {"non-ASCII", "Ausbalanciert – Grüße", ValueType::kString, true, "Ausbalanciert – Grüße"},
      {"indirect", "@%SystemRoot%\\system32\\powrprof.dll,-12,Power saver", ValueType::kString,
       true, "Power saver"},
      {"indirect, comma in the file", "@C:\\a,b\\x.dll,-5,Name, with comma", ValueType::kString,
       true, "Name, with comma"},
      {"'@' but not the indirect form", "@home", ValueType::kString, true, "@home"},
      {"indirect without a text, no table", "@powrprof.dll,-12", ValueType::kString, true,
       "@powrprof.dll,-12"},
      {"digits not ending the file", "@a,-1x,-5,Name", ValueType::kString, true, "Name"},
      {"without terminator", "Balanced", ValueType::kString, false, "Balanced"},
      {"expandable string", "High performance", ValueType::kExpandString, true, "High performance"},
      {"255 characters fill the buffer", long_name, ValueType::kString, true, long_name},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Store(c.type, Utf16(FromUtf8(c.stored), c.terminator));
    ZELString name;
    uint32_t bytes = 0;
    ASSERT_EQ(WinError::kSuccess, Read(&name, &bytes));
    ZELString expected = FromUtf8(c.name);
    EXPECT_EQ(expected, name.substr(0, name.size() - 1));
    EXPECT_EQ(0, name.back());  // terminated
    EXPECT_EQ((expected.size() + 1) * 2, bytes);
  }
}

// Indirect names in the user's language, from our string table of the named
// module; the text after the number where the table has nothing.
TEST_F(PosixPowerTest, IndirectNamesComeFromTheModulesTableInTheUsersLanguage) {
  const std::string table = dir_.File("powrprof-de.ini");
  std::ofstream(table) << "[Strings]\n0=Null\n2=Ausbalanciert\n6=Energiesparmodus\n9=\n"
                       << "255=" << std::string(255, 'n') << "\n256=" << std::string(256, 'n')
                       << "\n";
  language_.files[{"de-DE", "powrprof.dll.ini"}] = table;
  language_.language = "de-DE";
  struct Case {
    const char* stored;
    std::string name;  // empty: too long for the buffer
  };
  const Case cases[] = {
      {"@%SystemRoot%\\system32\\powrprof.dll,-2,Balanced", "Ausbalanciert"},
      {"@PowrProf.dll,-6,Power saver", "Energiesparmodus"},
      {"@C:/Windows/System32/POWRPROF.DLL,-0006,Power saver", "Energiesparmodus"},
      {"@a,b\\powrprof.dll,-2,Balanced", "Ausbalanciert"},
      {"@powrprof.dll,-4,High performance", "High performance"},  // not in the table
      {"@powrprof.dll,-9,Quiet", "Quiet"},                        // empty in the table
      // Without a text: the table's string, else the value as written.
      {"@powrprof.dll,-2", "Ausbalanciert"},
      {"@%SystemRoot%\\system32\\powrprof.dll,-6", "Energiesparmodus"},
      {"@powrprof.dll,-4", "@powrprof.dll,-4"},
      // String numbers are 16-bit: the low 16 bits name the string.
      {"@powrprof.dll,-65538,Balanced", "Ausbalanciert"},
      {"@powrprof.dll,-65536,Balanced", "Null"},
      // Beyond 31 bits the number saturates at 2^31, whose low bits are 0.
      {"@powrprof.dll,-4294967298,Balanced", "Null"},
      {"@powrprof.dll,-2147483650,Balanced", "Null"},
      {"@powrprof.dll,-2147483647,Balanced", "Balanced"},  // 0xFFFF: not in the table
      // Number 0 is no string at all.
      {"@powrprof.dll,-0,Balanced", "Balanced"},
      {"@other.dll,-2,Balanced", "Balanced"},  // no table for the module
      {"@,-2,Balanced", "Balanced"},
      {"@powrprof.dll,-255,x", std::string(255, 'n')},
      {"@powrprof.dll,-256,x", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    Store(ValueType::kString, Utf16(FromUtf8(c.stored), true));
    ZELString name;
    uint32_t bytes = 0;
    if (c.name.empty()) {
      EXPECT_EQ(WinError::kMoreData, Read(&name, &bytes));
      continue;
    }
    ASSERT_EQ(WinError::kSuccess, Read(&name, &bytes));
    EXPECT_EQ(FromUtf8(c.name), name.substr(0, name.size() - 1));
  }

  // Another language without a table of its own: the text after the number.
  language_.language = "ja-JP";
  Store(ValueType::kString, Utf16(FromUtf8("@powrprof.dll,-2,Balanced"), true));
  ZELString name;
  uint32_t bytes = 0;
  ASSERT_EQ(WinError::kSuccess, Read(&name, &bytes));
  EXPECT_EQ(Widen("Balanced"), name.substr(0, name.size() - 1));
}

TEST_F(PosixPowerTest, NameThatDoesNotFitAsksForMore) {
  // 256 characters and the terminator are 257 units, or 514 bytes: one unit more than the buffer
  // holds.
  Store(ValueType::kString, Utf16(ZELString(256, 'n'), true));
  ZELString name;
  uint32_t bytes = 0;
  EXPECT_EQ(WinError::kMoreData, Read(&name, &bytes));
  EXPECT_EQ(514u, bytes);
  // The buffer is untouched, so no cut-off name is left in it.
  EXPECT_EQ(std::vector<uint8_t>(512, 0xCC), buffer_);
}

TEST_F(PosixPowerTest, MissingKeyValueOrStringIsNotFound) {
  ZELString name;
  uint32_t bytes = 0;
  // The steps build on each other: first no key, then the key without the value, then a value of
  // the wrong type. All three give the same error.
  EXPECT_EQ(WinError::kFileNotFound, Read(&name, &bytes));  // no key

  std::unique_ptr<RegistryKey> key;
  ASSERT_EQ(WinError::kSuccess,
            registry_.CreateKey(RegistryRoot::kLocalMachine, FromUtf8(kBalancedKey),
                                KeyAccess::kAllAccess, &key));
  EXPECT_EQ(WinError::kFileNotFound, Read(&name, &bytes));  // no value

  uint8_t dword[4] = {1, 0, 0, 0};
  ASSERT_EQ(WinError::kSuccess,
            registry_.SetValue(*key, Widen("FriendlyName"), ValueType::kDword, dword, 4));
  EXPECT_EQ(WinError::kFileNotFound, Read(&name, &bytes));  // not a string

  // Another scheme's name is not this one's.
  Store(ValueType::kString, Utf16(Widen("Balanced"), true));
  auto library = power_.LoadPowerLibrary();
  Guid other = kBalanced;
  // Flips the lowest bit of the last byte, 0x2E to 0x2F, so the two schemes differ only in the
  // last digit of their key names.
  other.data4[7] ^= 1;
  uint8_t buffer[512];
  bytes = sizeof buffer;
  EXPECT_EQ(WinError::kFileNotFound, library->ReadFriendlyName(other, buffer, &bytes));
}

}  // namespace
}  // namespace dezodi::testing
