// The Win32 module lookup: GetModuleHandleW, GetModuleFileNameW and
// PathRemoveFileSpecW as the data file location uses them.
#include "platform/win32/module_win32.h"

#include <gtest/gtest.h>

#include <cwctype>

#include "platform/win32/windows_api.h"

namespace dezodi::platform {
namespace {

// A null module handle stands for the running program. The returned count leaves out the
// terminator, so it is the length of the text.
ZELString ProgramPath() {
  wchar_t path[MAX_PATH] = {};
  DWORD chars = GetModuleFileNameW(nullptr, path, MAX_PATH);
  return ZELString(path, chars);
}

// The path may spell the file name in another case than the one asked for, so it is compared in
// lower case.
ZELString Lower(ZELString text) {
  for (auto& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

TEST(Win32ModuleTest, FindsALoadedModuleByFileName) {
  Win32Module module;
  ZELString path = module.GetModulePath(L"KERNEL32.DLL");
  // The program's path is the answer for an unknown name, so it must be ruled out first.
  EXPECT_NE(ProgramPath(), path);
  // The backslash and the 12 characters of kernel32.dll make 13; a shorter path would make the
  // subtraction below wrap around.
  ASSERT_GT(path.size(), 13u);
  EXPECT_EQ(L"\\kernel32.dll", Lower(path.substr(path.size() - 13)));
  EXPECT_EQ(L':', path[1]) << "not a full path";
}

TEST(Win32ModuleTest, NoLoadedModuleOfThatNameGivesTheProgram) {
  Win32Module module;
  EXPECT_EQ(ProgramPath(), module.GetModulePath(L"DEZODI-not-loaded.dll"));
  EXPECT_EQ(ProgramPath(), module.GetModulePath(L""));
}

TEST(Win32ModuleTest, RemoveFileSpecDropsTheLastComponent) {
  struct Case {
    const wchar_t* path;
    const wchar_t* directory;
  };
  const Case cases[] = {
      {L"C:\\Tools\\DEZODI.dll", L"C:\\Tools"},
      {L"C:\\Tools\\bin\\DEZODI.dll", L"C:\\Tools\\bin"},
      {L"C:\\DEZODI.dll", L"C:\\"},  // a root keeps its separator
      {L"DEZODI.dll", L""},
  };
  Win32Module module;
  for (const Case& c : cases) {
    EXPECT_EQ(ZELString(c.directory), module.RemoveFileSpec(c.path)) << "path " << c.path;
  }
}

}  // namespace
}  // namespace dezodi::platform
