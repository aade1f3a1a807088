// DEZODI.dll as a host program sees it: loaded with LoadLibraryW, every
// export found with GetProcAddress, then called. This program does not link
// the library; it knows only the file and the public header's types.
//
// CTest runs it twice: as it is, with Wine's own PowrProf.dll, and with the
// override that selects the PowrProf.dll stand-in (tests named
// *WithPowrProfDouble*). Each test checks that it got the one it needs.
//
// It also checks the order in which MinGW's CRT runs a DLL's static
// constructors and destructors around its DllMain, which the library's
// load and unload order rests on, with a probe DLL built the same way.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dezodi/dezodi.h"
#include "e2e/export_names.h"
#include "platform/win32/windows_api.h"
#include "registry/registry_paths.h"
#include "support/win32/powrprof_double.h"

namespace {

namespace fs = std::filesystem;

template <typename Fn>
Fn Export(HMODULE dll, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
}

std::string Hex(const void* bytes, size_t size) {
  std::string text;
  char pair[3];
  for (size_t i = 0; i < size; ++i) {
    std::snprintf(pair, sizeof pair, "%02x", static_cast<const unsigned char*>(bytes)[i]);
    text += pair;
  }
  return text;
}

// Whether "PowrProf.dll", loaded as the library loads it, is our stand-in.
bool PowrProfIsDouble() {
  HMODULE powrprof = LoadLibraryW(L"PowrProf.dll");
  if (!powrprof) return false;
  bool is_double = GetProcAddress(powrprof, DEZODI_POWRPROF_DOUBLE_LAST_CALL) != nullptr;
  FreeLibrary(powrprof);
  return is_double;
}

// The version record as Explorer and installers read it: the numbers and
// the texts of the project version, in DEZODI.dll and in dezodi.exe.
TEST(DllHostTest, VersionRecordsCarryTheProjectVersion) {
  wchar_t program[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, program, MAX_PATH);
  std::vector<fs::path> files = {fs::path(program).parent_path() / "DEZODI.dll"};
#ifdef DEZODI_CLI_FILE
  files.push_back(fs::path(DEZODI_CLI_FILE));
#endif
  const std::wstring text = std::to_wstring(DEZODI_VERSION_MAJOR) + L"." +
                            std::to_wstring(DEZODI_VERSION_MINOR) + L"." +
                            std::to_wstring(DEZODI_VERSION_PATCH) + L".0";
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
    ASSERT_NE(0u, size) << "no version record";
    std::vector<BYTE> record(size);
    ASSERT_TRUE(GetFileVersionInfoW(file.c_str(), 0, size, record.data()));
    void* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(record.data(), L"\\", &value, &length));
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    EXPECT_EQ(static_cast<DWORD>(MAKELONG(DEZODI_VERSION_MINOR, DEZODI_VERSION_MAJOR)),
              fixed->dwFileVersionMS);
    EXPECT_EQ(static_cast<DWORD>(MAKELONG(0, DEZODI_VERSION_PATCH)), fixed->dwFileVersionLS);
    EXPECT_EQ(fixed->dwFileVersionMS, fixed->dwProductVersionMS);
    EXPECT_EQ(fixed->dwFileVersionLS, fixed->dwProductVersionLS);
    for (const wchar_t* name : {L"FileVersion", L"ProductVersion"}) {
      const std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
      ASSERT_TRUE(VerQueryValueW(record.data(), query.c_str(), &value, &length)) << name;
      EXPECT_EQ(text, std::wstring(static_cast<const wchar_t*>(value))) << name;
    }
  }
}

TEST(DllHostTest, LoadsByNameFindsEveryExportAndUnloads) {
  HMODULE dll = LoadLibraryW(L"DEZODI.dll");
  ASSERT_NE(nullptr, dll) << "LoadLibraryW error " << GetLastError();
  for (const char* name : dezodi::testing::kExportNames)
    EXPECT_NE(nullptr, GetProcAddress(dll, name)) << name;
  // cdecl names are exported as they are, without decoration.
  EXPECT_EQ(nullptr, GetProcAddress(dll, "_InitDEZODI"));
  EXPECT_EQ(nullptr, GetProcAddress(dll, "ZEL_err_GetLastError@0"));

  auto init = Export<decltype(&InitDEZODI)>(dll, "InitDEZODI");
  auto last_error = Export<decltype(&ZEL_err_GetLastError)>(dll, "ZEL_err_GetLastError");
  auto delete_registry = Export<decltype(&ZEL_cmd_DeleteRegistry)>(dll, "ZEL_cmd_DeleteRegistry");
  ASSERT_TRUE(init && last_error && delete_registry);
  EXPECT_EQ(0, last_error());
  init();
  EXPECT_EQ(0, last_error());
  EXPECT_EQ(1, delete_registry());
  EXPECT_EQ(0, last_error());

  EXPECT_TRUE(FreeLibrary(dll));
  EXPECT_EQ(nullptr, GetModuleHandleW(L"DEZODI.dll")) << "the library stayed loaded";
}

// A copy of DEZODI.dll in a directory of its own, with one function in its
// data file and a scheme whose GUID the machine-wide store holds.
class LibraryWithDataTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kFunction = 1;

  void SetUp() override {
    const std::string pid = std::to_string(GetCurrentProcessId());
    scheme_ = 7000 + static_cast<int32_t>(GetCurrentProcessId() % 1000);
    char guid[40];
    std::snprintf(guid, sizeof guid, "d3a0c1e2-5e7a-4b1c-8f00-%012lx",
                  static_cast<unsigned long>(GetCurrentProcessId()));
    guid_ = std::wstring(guid, guid + std::strlen(guid));

    dir_ = fs::temp_directory_path() / ("dezodi-host-" + pid);
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "data");
    fs::copy_file(ProgramDirectory() / "DEZODI.dll", dir_ / "DEZODI.dll");
    std::ofstream(dir_ / "data" / "data.ini", std::ios::binary)
        << "[Function1]\r\nEnable=1\r\nType=1\r\nACCount=2\r\n"
           "ACLabel0=Off\r\nACOption0=0\r\nACLabel1=On\r\nACOption1=1\r\n"
           "[Default1]\r\nOSScheme0="
        << scheme_ << "\r\nOSParam00=1\r\nOSParam01=0\r\n";

    const std::string base = dezodi::paths::kSchemeBase;
    scheme_key_ = std::wstring(base.begin(), base.end()) + L"\\" + std::to_wstring(scheme_);
    ASSERT_EQ(ERROR_SUCCESS, SetString(HKEY_LOCAL_MACHINE, scheme_key_, L"SchemeGUID", guid_));
  }

  void TearDown() override {
    if (dll_) FreeLibrary(dll_);
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, scheme_key_.c_str());
    if (!name_key_.empty()) RegDeleteTreeW(HKEY_LOCAL_MACHINE, name_key_.c_str());
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // The operating system's name of the scheme, where the stand-in reads it.
  void SetFriendlyName(const std::wstring& name) {
    name_key_ = std::wstring(DEZODI_POWRPROF_DOUBLE_NAMES_KEY) + L"\\" + guid_;
    ASSERT_EQ(ERROR_SUCCESS, SetString(HKEY_LOCAL_MACHINE, name_key_, L"FriendlyName", name));
  }

  void LoadLibraryCopy() {
    dll_ = LoadLibraryW((dir_ / "DEZODI.dll").wstring().c_str());
    ASSERT_NE(nullptr, dll_) << "LoadLibraryW error " << GetLastError();
    Export<decltype(&InitDEZODI)>(dll_, "InitDEZODI")();
  }

  int32_t GetDefaults(ZELValueArray& values) {
    return Export<decltype(&ZEL_func_GetDefaultParameters)>(dll_, "ZEL_func_GetDefaultParameters")(
        kFunction, scheme_, values);
  }

  int32_t ParameterCount() {
    return Export<decltype(&ZEL_func_GetParameterCount)>(dll_,
                                                         "ZEL_func_GetParameterCount")(kFunction);
  }

  static fs::path ProgramDirectory() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return fs::path(path).parent_path();
  }

  static LONG SetString(HKEY root, const std::wstring& key, const wchar_t* name,
                        const std::wstring& text) {
    HKEY opened = nullptr;
    LONG rc =
        RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &opened, nullptr);
    if (rc != ERROR_SUCCESS) return rc;
    rc = RegSetValueExW(opened, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(opened);
    return rc;
  }

  int32_t scheme_ = 0;
  std::wstring guid_;
  fs::path dir_;
  std::wstring scheme_key_;
  std::wstring name_key_;
  HMODULE dll_ = nullptr;
};

// The production path with Wine's own PowrProf.dll, whose
// PowerReadFriendlyName answers "not implemented": the default reading fails
// as for a scheme without a friendly name, before any key is read, so even
// the matching OS scheme entry gives nothing.
TEST_F(LibraryWithDataTest, DefaultsFailWithWinesOwnPowerLibrary) {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  if (!GetProcAddress(ntdll, "wine_get_version"))
    GTEST_SKIP() << "Windows' own PowrProf.dll answers real names";
  ASSERT_FALSE(PowrProfIsDouble()) << "needs Wine's own PowrProf.dll: run without powrprof=n";
  SetFriendlyName(L"Balanced");  // where the stand-in would find it; Wine's DLL does not look
  LoadLibraryCopy();
  ASSERT_EQ(1, ParameterCount()) << "the function was not read from the data file beside the DLL";

  ZELValueArray values{7, 7, 7};
  EXPECT_EQ(0, GetDefaults(values));
  EXPECT_TRUE(values.empty());
}

// The same request with the stand-in answering the scheme's name: the OS
// scheme entry applies, and the call reached PowerReadFriendlyName with no
// root key, the scheme's GUID, no subgroup or setting and 512 bytes.
TEST_F(LibraryWithDataTest, DefaultsWithPowrProfDouble) {
  ASSERT_TRUE(PowrProfIsDouble()) << "needs the PowrProf.dll stand-in: run with powrprof=n";
  // Held for the test, so the library's own FreeLibrary leaves it loaded
  // and its record of the call can be read afterwards.
  HMODULE powrprof = LoadLibraryW(L"PowrProf.dll");
  ASSERT_NE(nullptr, powrprof);
  SetFriendlyName(L"@%SystemRoot%\\system32\\powrprof.dll,-1,Balanced");
  LoadLibraryCopy();

  ZELValueArray values;
  EXPECT_EQ(1, GetDefaults(values));
  EXPECT_EQ((ZELValueArray{1, 999}), values);  // ACOption1; DCOption0 is absent

  PowrProfDoubleCall call{};
  Export<PowrProfDoubleLastCallProc>(powrprof, DEZODI_POWRPROF_DOUBLE_LAST_CALL)(&call);
  FreeLibrary(powrprof);
  EXPECT_EQ(1u, call.calls);
  EXPECT_EQ(0u, call.root_key_given);
  EXPECT_EQ(0u, call.subgroup_given);
  EXPECT_EQ(0u, call.setting_given);
  EXPECT_EQ(1u, call.buffer_given);
  EXPECT_EQ(512u, call.buffer_size_in);
  GUID expected{};
  expected.Data1 = 0xd3a0c1e2;
  expected.Data2 = 0x5e7a;
  expected.Data3 = 0x4b1c;
  const unsigned long pid = GetCurrentProcessId();
  const BYTE data4[8] = {0x8f,
                         0x00,
                         0,
                         0,
                         static_cast<BYTE>(pid >> 24),
                         static_cast<BYTE>(pid >> 16),
                         static_cast<BYTE>(pid >> 8),
                         static_cast<BYTE>(pid)};
  std::memcpy(expected.Data4, data4, 8);
  EXPECT_EQ(Hex(&expected, sizeof expected), Hex(call.scheme_guid, sizeof call.scheme_guid));
}

// Runs this program again as `--crt-order-child=<mode>` and returns the
// probe's events, one per line of the child's output.
std::vector<std::string> ChildEvents(const std::string& mode) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return {"pipe failed"};
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);

  wchar_t program[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, program, MAX_PATH);
  std::wstring command = L"\"" + std::wstring(program) + L"\" --crt-order-child=" +
                         std::wstring(mode.begin(), mode.end());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = write_end;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION process{};
  BOOL started = CreateProcessW(program, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                nullptr, &startup, &process);
  CloseHandle(write_end);
  if (!started) {
    CloseHandle(read_end);
    return {"CreateProcessW failed"};
  }
  std::string output;
  char chunk[256];
  DWORD read = 0;
  while (ReadFile(read_end, chunk, sizeof chunk, &read, nullptr) && read > 0)
    output.append(chunk, read);
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  CloseHandle(read_end);

  std::vector<std::string> events;
  size_t start = 0;
  for (size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string line = output.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) events.push_back(line);
  }
  return events;
}

// Static objects exist before DllMain's attach and are destroyed only after
// its detach, on FreeLibrary and when the process ends with the DLL loaded.
TEST(CrtOrderTest, StaticObjectsOutliveDllMain) {
  EXPECT_EQ((std::vector<std::string>{"construct", "attach", "detach", "destroy", "freed"}),
            ChildEvents("free"));
  EXPECT_EQ(
      (std::vector<std::string>{"construct", "attach", "exiting", "detach-at-exit", "destroy"}),
      ChildEvents("exit"));
}

// The child's side: load the probe, then unload it or end with it loaded.
int CrtOrderChild(const std::string& mode) {
  auto say = [](const char* text) {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, static_cast<DWORD>(std::strlen(text)),
              &written, nullptr);
  };
  HMODULE probe = LoadLibraryW(L"dezodi_crt_order_probe.dll");
  if (!probe) {
    say("probe not loaded\n");
    return 1;
  }
  if (mode == "free") {
    FreeLibrary(probe);
    say("freed\n");
  } else {
    say("exiting\n");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string child_flag = "--crt-order-child=";
  if (argc == 2 && std::string(argv[1]).rfind(child_flag, 0) == 0)
    return CrtOrderChild(std::string(argv[1]).substr(child_flag.size()));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
