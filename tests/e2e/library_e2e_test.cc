// The built library as a host sees it: copied into a directory of its own
// with its data files beside it, loaded by file, and called through the
// exports it names. The registry is the platform's real one.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "dezodi/dezodi.h"
#include "e2e/export_names.h"
#include "platform/platform.h"
#include "platform/text.h"
#include "regfile/reg_file.h"
#include "registry/registry_paths.h"
#include "support/dynamic_library.h"

#if !defined(_WIN32)
#include "support/posix/hive_faults.h"
#endif

namespace dezodi {
namespace {

namespace fs = std::filesystem;
using platform::KeyAccess;
using platform::RegistryRoot;

#if defined(_WIN32)
constexpr char kLibraryName[] = "DEZODI.dll";
#else
constexpr char kLibraryName[] = "libdezodi.so";
#endif

using paths::kMakerKey;
using paths::kPolicyBase;
using paths::kSchemeBase;

// The numbers are chosen so that a result shows where it came from. For function 3, OSScheme0=2
// gives scheme 2 the positions 1 and 0, which pick ACOption1 and DCOption0, so 20 and 10. Other
// schemes get the general positions 0 and 1, so 10 and 20. Function 7 stands before function 3 to
// tell file order from numeric order.
constexpr char kData[] =
    "[Function7]\r\nEnable=1\r\nType=1\r\nFlag=1\r\nACOption0=0\r\nACOption1=1\r\n"
    "[Function3]\r\nEnable=1\r\nType=2\r\nGroup=4\r\n"
    "ACCount=2\r\nACLabel0=LOW\r\nACOption0=10\r\nACLabel1=HIGH\r\nACOption1=20\r\n"
    "DCCount=2\r\nDCLabel0=LOW\r\nDCOption0=10\r\nDCLabel1=HIGH\r\nDCOption1=20\r\n"
    "[Default3]\r\nOSScheme0=2\r\nOSParam00=1\r\nOSParam01=0\r\nParam0=0\r\nParam1=1\r\n"
    "[Default7]\r\nParam0=1\r\n"
    "[Command3]\r\nCount=1\r\nId0=100\r\nParam00=0\r\nParam01=1\r\nEvent0=5\r\nState0=6\r\n"
    "[Command7]\r\nCount=1\r\nId0=200\r\n";

constexpr char kStrings[] =
    "[Function]\r\nFunctionName3=Brightness\r\nFunctionName7=Lid\r\n"
    "[Label]\r\nLOW=Low\r\nHIGH=High\r\n";

// Starts by deleting the maker's key in both hives, so values from an earlier run cannot decide a
// test. Schemes 5 and 6 share one GUID, and the active GUID is that of scheme 2. Schemes 6 and 7
// spell their key out in full and do not follow a change of kSchemeBase. The last name is split
// after \x89 because the c that follows is a hex digit and would be read as part of the escape.
const std::string kRegistrySeed =
    std::string("Windows Registry Editor Version 5.00\r\n\r\n") + "[-HKEY_LOCAL_MACHINE\\" +
    kMakerKey + "]\r\n\r\n" + "[-HKEY_CURRENT_USER\\" + kMakerKey + "]\r\n\r\n" +
    "[HKEY_LOCAL_MACHINE\\" + kSchemeBase +
    "\\2]\r\n"
    "\"SchemeGUID\"=\"381b4222-f694-41f0-9685-ff5bb260df2e\"\r\n\r\n" +
    "[HKEY_LOCAL_MACHINE\\" + kSchemeBase +
    "\\5]\r\n"
    "\"SchemeGUID\"=\"a1841308-3541-4fab-bc81-f71556f20b4a\"\r\n\r\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Varek Corporation\\VarekPowerCfg\\PowerSchemes\\6]\r\n"
    "\"SchemeGUID\"=\"a1841308-3541-4fab-bc81-f71556f20b4a\"\r\n\r\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Varek Corporation\\VarekPowerCfg\\PowerSchemes\\7]\r\n"
    "\"SchemeGUID\"=\"8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c\"\r\n\r\n"
    "[HKEY_LOCAL_MACHINE\\SYSTEM\\ControlSet001\\Control\\Power\\User\\PowerSchemes]\r\n"
    "\"ActivePowerScheme\"=\"381b4222-f694-41f0-9685-ff5bb260df2e\"\r\n\r\n"
    "[HKEY_LOCAL_MACHINE\\SYSTEM\\ControlSet001\\Control\\Power\\User\\PowerSchemes\\"
    "381b4222-f694-41f0-9685-ff5bb260df2e]\r\n"
    "\"FriendlyName\"=\"Balanced\"\r\n\r\n"
    "[HKEY_LOCAL_MACHINE\\SYSTEM\\ControlSet001\\Control\\Power\\User\\PowerSchemes\\"
    "a1841308-3541-4fab-bc81-f71556f20b4a]\r\n"
    "\"FriendlyName\"=\"Power saver\"\r\n\r\n"
    "[HKEY_LOCAL_MACHINE\\SYSTEM\\ControlSet001\\Control\\Power\\User\\PowerSchemes\\"
    "8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c]\r\n"
    // A precomposed E with acute.
    "\"FriendlyName\"=\"\xC3\x89"
    "conomie\"\r\n\r\n";

// The slots are filled by casting bare symbol addresses, so neither compiler nor linker compares
// these signatures with the library's. A changed export has to be changed here by hand, or the
// call goes through a pointer of the wrong type.
struct Exports {
  void (*InitDEZODI)();
  int32_t (*GetLastError)();
  int32_t (*GetCommandCount)(int32_t);
  int32_t (*GetCommand)(int32_t, tag_ZELCOMMAND*);
  int32_t (*GetActiveScheme)();
  int32_t (*UpdateHKLM)(int32_t);
  int32_t (*DeleteRegistry)();
  int32_t (*GetFunctionCount)();
  int32_t (*GetFunctionIDs)(ZELValueArray&);
  int32_t (*GetFunctionName)(uint32_t, ZELCHAR*, uint32_t);
  int32_t (*GetParameters)(uint32_t, int32_t, ZELValueArray&);
  int32_t (*SetParameters)(uint32_t, int32_t, const ZELValueArray&);
  int32_t (*GetDefaultParameters)(uint32_t, int32_t, ZELValueArray&);
  int32_t (*GetLabels)(uint32_t, int32_t, ZELStringArray&);
  int32_t (*CreateCommands)(int32_t);
  int32_t (*CreateCommandsCU)(int32_t);
};

// Binary mode keeps the \r\n pairs and the UTF-16 bytes as given on platforms that translate line
// ends. The stream closes on return, so the library's next read finds the whole new content.
void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// One library directory and one registry for the whole program: the library
// loads its function definitions once per process.
class LibraryEnvironment : public ::testing::Environment {
 public:
  // The order matters: the environment is set before the platform and the library come up, the
  // data files are in place before the first call, and the registry is seeded before the library
  // is loaded. A failed ASSERT leaves library_ empty, which LibraryTest::SetUp checks for.
  void SetUp() override {
    // An unseeded rand gives the same number in each run, so it is the clock part that keeps the
    // directories of two runs apart.
    dir_ = fs::temp_directory_path() /
           ("dezodi-e2e-" + std::to_string(static_cast<unsigned>(std::rand())) + "-" +
            std::to_string(static_cast<long long>(
                std::chrono::steady_clock::now().time_since_epoch().count() % 1000000007)));
    fs::create_directories(dir_);
#if !defined(_WIN32)
    // The registry lives inside the temporary directory and goes away with it.
    // RefusedWritesFailTheExport builds the same path to place its faults, so the two must stay
    // equal.
    setenv("DEZODI_REGISTRY_DIR", (dir_ / "registry").string().c_str(), 1);
    unsetenv("DEZODI_MACHINE_HIVE_READONLY");
    setenv("LC_ALL", "C", 1);
#endif
    fs::copy_file(DEZODI_LIBRARY_FILE, dir_ / kLibraryName, fs::copy_options::overwrite_existing);
    WriteFile(dir_ / "data" / "data.ini", kData);
    WriteFile(dir_ / "en-US" / "ZELStrings.ini", kStrings);

    platform_ = platform::NewPlatform();
    regfile::RegImportReport report =
        regfile::ImportRegData(platform_->registry(), kRegistrySeed, false);
    ASSERT_TRUE(report.ok) << (report.error ? regfile::FormatRegIssue(*report.error) : "");

    std::string error;
    library_ = testing::DynamicLibrary::Load((dir_ / kLibraryName).string(), &error);
    ASSERT_TRUE(library_) << error;
  }

  // The library is unloaded before its directory is removed, since Windows does not delete the
  // file of a loaded DLL. The error_code overload keeps a failed removal from throwing.
  void TearDown() override {
    library_.reset();
    platform_.reset();
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // Static because the fixture and the tests reach these without holding the environment object.
  static fs::path dir_;
  static std::unique_ptr<platform::Platform> platform_;
  static std::unique_ptr<testing::DynamicLibrary> library_;
};

fs::path LibraryEnvironment::dir_;
std::unique_ptr<platform::Platform> LibraryEnvironment::platform_;
std::unique_ptr<testing::DynamicLibrary> LibraryEnvironment::library_;

// Registered during static initialization, before the tests run. Googletest takes ownership of the
// object and deletes it, so nothing here may.
[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new LibraryEnvironment);

// T is deduced from the slot, so the cast takes the signature declared in Exports. The function
// returns void because ASSERT_NE needs that.
template <typename T>
void Resolve(T* slot, const char* name) {
  *slot = reinterpret_cast<T>(LibraryEnvironment::library_->Symbol(name));
  ASSERT_NE(nullptr, *slot) << name;
}

class LibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LibraryEnvironment::library_);
    Resolve(&x_.InitDEZODI, "InitDEZODI");
    Resolve(&x_.GetLastError, "ZEL_err_GetLastError");
    Resolve(&x_.GetCommandCount, "ZEL_cmd_GetCommandCount");
    Resolve(&x_.GetCommand, "ZEL_cmd_GetCommand");
    Resolve(&x_.GetActiveScheme, "ZEL_cmd_GetActiveScheme");
    Resolve(&x_.UpdateHKLM, "ZEL_cmd_UpdateHKLM");
    Resolve(&x_.DeleteRegistry, "ZEL_cmd_DeleteRegistry");
    Resolve(&x_.GetFunctionCount, "ZEL_func_GetFunctionCount");
    Resolve(&x_.GetFunctionIDs, "ZEL_func_GetFunctionIDs");
    Resolve(&x_.GetFunctionName, "ZEL_func_GetFunctionName");
    Resolve(&x_.GetParameters, "ZEL_func_GetParameters");
    Resolve(&x_.SetParameters, "ZEL_func_SetParameters");
    Resolve(&x_.GetDefaultParameters, "ZEL_func_GetDefaultParameters");
    Resolve(&x_.GetLabels, "ZEL_func_GetLabels");
    Resolve(&x_.CreateCommands, "ZEL_func_CreateCommands");
    Resolve(&x_.CreateCommandsCU, "ZEL_func_CreateCommandsCU");
    x_.InitDEZODI();
  }

  // This is the test's own platform object, not the one inside the library, so what is read
  // through it has really reached the registry.
  platform::Registry& registry() { return LibraryEnvironment::platform_->registry(); }

  // The bytes of a value, or nothing when it cannot be read.
  std::string ReadValue(RegistryRoot root, const std::string& path, const char* name) {
    std::unique_ptr<platform::RegistryKey> key;
    // Failures come back as marker texts of 8 and 10 characters. Callers that expect 72 or 4 bytes
    // therefore reject them by size alone.
    if (registry().OpenKey(root, FromUtf8(path), KeyAccess::kRead, &key) !=
        platform::WinError::kSuccess)
      return "<no key>";
    // The first query passes no buffer and just learns the size; the second fills a string of that
    // size. The result is raw bytes, not text.
    uint32_t size = 0;
    if (registry().QueryValue(*key, FromUtf8(name), nullptr, nullptr, &size) !=
        platform::WinError::kSuccess)
      return "<no value>";
    std::string bytes(size, '\0');
    registry().QueryValue(*key, FromUtf8(name), nullptr, reinterpret_cast<uint8_t*>(bytes.data()),
                          &size);
    return bytes;
  }

  Exports x_{};
};

TEST_F(LibraryTest, EveryExportIsFound) {
  for (const char* name : testing::kExportNames)
    EXPECT_NE(nullptr, LibraryEnvironment::library_->Symbol(name)) << name;
  EXPECT_EQ(0, x_.GetLastError());
  EXPECT_EQ(1, x_.DeleteRegistry());
}

TEST_F(LibraryTest, FunctionsComeFromTheFilesBesideTheLibrary) {
  EXPECT_EQ(2, x_.GetFunctionCount());
  ZELValueArray ids;
  ASSERT_EQ(1, x_.GetFunctionIDs(ids));
  // The order of the sections in data.ini, not numeric order.
  EXPECT_EQ((ZELValueArray{7, 3}), ids);
  ZELCHAR name[32];
  ASSERT_EQ(1, x_.GetFunctionName(3, name, 32));
  EXPECT_EQ(Widen("Brightness"), ZELString(name));
  ZELStringArray labels;
  // LOW and HIGH in data.ini are keys into the [Label] section of the strings file, which turns
  // them into Low and High.
  ASSERT_EQ(1, x_.GetLabels(3, 0, labels));
  EXPECT_EQ((ZELStringArray{Widen("Low"), Widen("High")}), labels);
}

TEST_F(LibraryTest, ActiveSchemeIsTheOperatingSystemsScheme) { EXPECT_EQ(2, x_.GetActiveScheme()); }

// Nothing stored: the list is generated and stored per user; after the
// update the machine-wide list is found and nothing is generated.
TEST_F(LibraryTest, RoadOfOneRequest) {
  const std::string user_scheme = std::string(kPolicyBase) + "\\2";
  ASSERT_EQ(2, x_.GetCommandCount(2));
  tag_ZELCOMMAND records[2];
  ASSERT_EQ(1, x_.GetCommand(2, records));
  EXPECT_EQ(100u, records[0].Id);  // function 3 before function 7
  // Scheme 2 matches OSScheme0, so position 1 gives ACOption1=20 and position 0 gives
  // DCOption0=10.
  EXPECT_EQ(20u, records[0].Param0);
  EXPECT_EQ(10u, records[0].Param1);
  EXPECT_EQ(200u, records[1].Id);
  std::string stored = ReadValue(RegistryRoot::kCurrentUser, user_scheme, "cmd");
  // Two records of 36 bytes each.
  ASSERT_EQ(72u, stored.size());
  // Skips the first 4 bytes, the Size field, which GetCommand leaves to the caller and which is
  // not set in records. The other 32 bytes, from Id on, must match what was stored.
  EXPECT_EQ(0, std::memcmp(stored.data() + 4, &records[0].Id, 32));

  ASSERT_EQ(1, x_.UpdateHKLM(2));
  EXPECT_EQ(stored,
            ReadValue(RegistryRoot::kLocalMachine, std::string(kSchemeBase) + "\\2", "cmd"));

  // The stored list wins: a new definition and no per-user list change
  // nothing, and nothing is written.
  WriteFile(LibraryEnvironment::dir_ / "data" / "data.ini",
            std::string(kData) + "[Command9]\r\nCount=3\r\n");
  {
    // Removes the user's list so that just the machine-wide one can answer. The block closes the
    // key before the library is called again.
    std::unique_ptr<platform::RegistryKey> key;
    ASSERT_EQ(platform::WinError::kSuccess,
              registry().OpenKey(RegistryRoot::kCurrentUser, FromUtf8(user_scheme),
                                 KeyAccess::kAllAccess, &key));
    ASSERT_EQ(platform::WinError::kSuccess, registry().DeleteValue(*key, Widen("cmd")));
  }
  EXPECT_EQ(2, x_.GetCommandCount(2));
  // Still absent: a generated list would have been stored here.
  EXPECT_EQ("<no value>", ReadValue(RegistryRoot::kCurrentUser, user_scheme, "cmd"));
  // The directory is shared by the whole program, so a later test would otherwise read the changed
  // definitions.
  WriteFile(LibraryEnvironment::dir_ / "data" / "data.ini", kData);
}

// The user's values drive the user's list; a generation from the
// machine-wide store falls back to the defaults and stores them for the
// user, so the update copies a list together with the values it was made of.
TEST_F(LibraryTest, AnUpdateCopiesAListWithTheValuesItWasMadeFrom) {
  const std::string user_scheme = std::string(kPolicyBase) + "\\6";
  const std::string machine_scheme = std::string(kSchemeBase) + "\\6";
  // Copies the record out of the byte string, which need not be aligned for it. A marker text or
  // short value leaves the record zero and gives {0, 0}, which matches neither 20/10 nor 10/20.
  auto first_record = [&](RegistryRoot root, const std::string& path) {
    tag_ZELCOMMAND record{};
    std::string stored = ReadValue(root, path, "cmd");
    if (stored.size() >= sizeof record) std::memcpy(&record, stored.data(), sizeof record);
    return ZELValueArray{record.Param0, record.Param1};
  };
  // A value that is not exactly 4 bytes long gives 0, which is not among function 3's options and
  // so cannot pass for a match.
  auto dword = [&](RegistryRoot root, const std::string& path, const char* name) {
    uint32_t value = 0;
    std::string bytes = ReadValue(root, path, name);
    if (bytes.size() == 4) std::memcpy(&value, bytes.data(), 4);
    return value;
  };

  // 20/10 is the reverse of the general defaults 10/20, so the first record tells whether a list
  // was made from the user's values or from the defaults.
  ASSERT_EQ(1, x_.SetParameters(3, 6, ZELValueArray{20, 10}));
  ASSERT_EQ(1, x_.CreateCommandsCU(6));
  EXPECT_EQ((ZELValueArray{20, 10}), first_record(RegistryRoot::kCurrentUser, user_scheme));

  // Scheme 6 has no machine-wide values yet, so the defaults are used and replace both the user's
  // list and the 20/10 set above.
  ASSERT_EQ(1, x_.CreateCommands(6));
  const ZELValueArray defaults{10, 20};
  EXPECT_EQ(defaults, first_record(RegistryRoot::kCurrentUser, user_scheme));
  ASSERT_EQ(1, x_.UpdateHKLM(6));
  EXPECT_EQ(defaults, first_record(RegistryRoot::kLocalMachine, machine_scheme));
  EXPECT_EQ(
      defaults,
      (ZELValueArray{dword(RegistryRoot::kLocalMachine, machine_scheme + "\\func3", "param0"),
                     dword(RegistryRoot::kLocalMachine, machine_scheme + "\\func3", "param1")}));
  ZELValueArray values;
  ASSERT_EQ(1, x_.GetParameters(3, 6, values));
  // Had the generation stored just its list, the user's 20/10 would still be here and would no
  // longer fit the list.
  EXPECT_EQ(defaults, values);
}

// A strings file whose scheme name is written with a combining accent matches
// the precomposed friendly name, as the platform compares names.
TEST_F(LibraryTest, NamedSchemesMatchCanonicallyEquivalentNames) {
  std::string data = kData;
  const std::string section = "[Default3]\r\n";
  // Goes in directly behind the section header. Eco is a key into the [Scheme] section of the
  // strings file, where the name to compare is found; its positions 1 and 0 give 20 and 10.
  data.insert(data.find(section) + section.size(), "Scheme0=Eco\r\nParam00=1\r\nParam01=0\r\n");
  // UTF-16 with a byte order mark, which both builds' profile readers take.
  std::string strings = "\xFF\xFE";
  const std::string with_scheme =
      std::string(kStrings) + "[Scheme]\r\nEco=E\xCC\x81" + "conomie\r\n";
  // Writes each UTF-16 unit low byte first, to agree with the FF FE mark. The combining accent
  // U+0301, for example, becomes 01 03.
  for (ZELCHAR c : FromUtf8(with_scheme)) {
    strings.push_back(static_cast<char>(c & 0xFF));
    strings.push_back(static_cast<char>((c >> 8) & 0xFF));
  }
  WriteFile(LibraryEnvironment::dir_ / "data" / "data.ini", data);
  WriteFile(LibraryEnvironment::dir_ / "en-US" / "ZELStrings.ini", strings);
  ZELValueArray values;
  EXPECT_EQ(1, x_.GetDefaultParameters(3, 7, values));
  EXPECT_EQ((ZELValueArray{20, 10}), values);  // the named scheme's, not the general 10/20
  // Puts both files back for the tests that follow.
  WriteFile(LibraryEnvironment::dir_ / "data" / "data.ini", kData);
  WriteFile(LibraryEnvironment::dir_ / "en-US" / "ZELStrings.ini", kStrings);
}

#if !defined(_WIN32)
// A write the hive refuses is a failure of the export, not a success: the
// generated list that cannot be stored, and an update that stops half-way
// (keeping what it copied before).
TEST_F(LibraryTest, RefusedWritesFailTheExport) {
  const std::string dir = (LibraryEnvironment::dir_ / "registry").string();
  // Gives scheme 5 stored values and a list, so that the update further down has both to copy.
  ASSERT_EQ(1, x_.SetParameters(3, 5, ZELValueArray{20, 10}));
  ASSERT_EQ(1, x_.CreateCommandsCU(5));

  ASSERT_EQ(platform::WinError::kSuccess,
            testing::InjectValueWriteFault(dir, RegistryRoot::kCurrentUser, Widen("cmd")));
  // The user already has a list from CreateCommandsCU, yet the count fails: with no machine-wide
  // list the request generates again and has to store the result.
  EXPECT_EQ(-1, x_.GetCommandCount(5));
  tag_ZELCOMMAND records[4];
  EXPECT_EQ(0, x_.GetCommand(5, records));
  ASSERT_EQ(platform::WinError::kSuccess,
            testing::RemoveValueWriteFault(dir, RegistryRoot::kCurrentUser, Widen("cmd")));

  ASSERT_EQ(platform::WinError::kSuccess,
            testing::InjectValueWriteFault(dir, RegistryRoot::kLocalMachine, Widen("param1")));
  // The checks below show the order of the copy: the list first, then param0, then the refused
  // param1. What was written before the failure stays.
  EXPECT_EQ(0, x_.UpdateHKLM(5));
  const std::string machine_scheme = std::string(kSchemeBase) + "\\5";
  EXPECT_EQ(72u, ReadValue(RegistryRoot::kLocalMachine, machine_scheme, "cmd").size());
  EXPECT_EQ(4u,
            ReadValue(RegistryRoot::kLocalMachine, machine_scheme + "\\func3", "param0").size());
  EXPECT_EQ("<no value>",
            ReadValue(RegistryRoot::kLocalMachine, machine_scheme + "\\func3", "param1"));
  ASSERT_EQ(platform::WinError::kSuccess,
            testing::RemoveValueWriteFault(dir, RegistryRoot::kLocalMachine, Widen("param1")));
  // With the fault gone, the same call completes over the half-copied scheme.
  EXPECT_EQ(1, x_.UpdateHKLM(5));
}
#endif

}  // namespace
}  // namespace dezodi
