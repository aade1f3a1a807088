// The shared library makes exactly the 23 exports visible, nothing else.
#include <cstdio>
#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(SharedLibrary, DynamicSymbolsAreExactlyTheExports) {
  const std::set<std::string> expected = {
      "InitDEZODI", "ZEL_err_GetLastError", "ZEL_cmd_GetCommandCount", "ZEL_cmd_GetCommand",
      "ZEL_cmd_GetActiveScheme", "ZEL_cmd_UpdateHKLM", "ZEL_cmd_RepairRegistry",
      "ZEL_cmd_DeleteRegistry", "ZEL_func_GetFunctionCount", "ZEL_func_GetFunctionIDs",
      "ZEL_func_GetFunctionName", "ZEL_func_GetFunctionType", "ZEL_func_GetFunctionGroup",
      "ZEL_func_GetFunctionFlag", "ZEL_func_GetParameterCount", "ZEL_func_GetParameters",
      "ZEL_func_SetParameters", "ZEL_func_GetDefaultParameters", "ZEL_func_GetLabels",
      "ZEL_func_GetOptions", "ZEL_func_Param2Index", "ZEL_func_CreateCommands",
      "ZEL_func_CreateCommandsCU"};
  const std::string command =
      std::string("nm -D --defined-only --format=posix '") + DEZODI_LIBRARY_FILE + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  ASSERT_TRUE(pipe);
  std::set<std::string> found;
  char line[4096];
  while (fgets(line, sizeof line, pipe.get())) {
    std::string text(line);
    std::string name = text.substr(0, text.find(' '));
    // Version nodes of the version script are not functions.
    if (name.empty() || text.find(" A ") != std::string::npos) continue;
    found.insert(name);
  }
  EXPECT_EQ(expected, found);
}

}  // namespace
