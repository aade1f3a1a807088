// Runs a program as a child process: CreateProcessW with its own
// environment block, standard output and error into files. And the system
// registry's power and utility keys, removed before each test (the tests
// share the prefix's registry and take turns).
#ifndef DEZODI_TESTS_TOOLS_CLI_PROCESS_WIN32_H_
#define DEZODI_TESTS_TOOLS_CLI_PROCESS_WIN32_H_

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "registry/registry_paths.h"

namespace dezodi::testing {

// Callers work in UTF-8 and the system calls in UTF-16, so text is converted at this boundary.
// SpawnProcess quotes and joins the arguments, lays out the environment block, opens the output
// files, then waits for the child and returns its exit code. ProcessEnvironment gives a map of the
// shape SpawnProcess takes, so a caller can copy it, change entries and pass it on. ResetRegistry
// is separate from that path and changes the real registry of the calling process.
inline std::wstring WideFromUtf8(const std::string& text) {
  int chars =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(chars), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), chars);
  return wide;
}

inline std::string Utf8FromWide(const std::wstring& text) {
  // The first call measures and the second fills. The length is passed explicitly, so no
  // terminator is counted, and empty text gives 0 and an empty string.
  int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                  0, nullptr, nullptr);
  std::string narrow(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), bytes,
                      nullptr, nullptr);
  return narrow;
}

inline std::map<std::string, std::string> ProcessEnvironment() {
  std::map<std::string, std::string> env;
  wchar_t* block = GetEnvironmentStringsW();
  // The block is a run of null-terminated strings closed by an empty one; the + 1 steps over each
  // terminator.
  for (const wchar_t* e = block; e && *e; e += wcslen(e) + 1) {
    std::string entry = Utf8FromWide(e);
    size_t eq = entry.find('=', 1);  // "=C:=C:\..." entries start with '='
    // "=C:=C:\dir" splits at index 3 into "=C:" and "C:\dir", which SpawnProcess joins back
    // unchanged.
    env[entry.substr(0, eq)] = eq == std::string::npos ? "" : entry.substr(eq + 1);
  }
  if (block) FreeEnvironmentStringsW(block);
  return env;
}

// An argument as CommandLineToArgvW reads it back.
inline std::wstring Quoted(const std::wstring& arg) {
  // An empty argument needs the quotes, or it would vanish from the command line.
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are literal unless a quote follows: a\b stays as it is, while a\"b has one
    // before the quote and gets three.
    out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    out.push_back(c);
  }
  // The closing quote follows here, so trailing backslashes are doubled to keep it from being
  // escaped.
  out.append(2 * backslashes, L'\\');
  return out + L"\"";
}

inline int SpawnProcess(const std::vector<std::string>& argv,
                        const std::map<std::string, std::string>& env, const std::string& out_path,
                        const std::string& err_path) {
  std::wstring command_line;
  for (const auto& a : argv)
    command_line += (command_line.empty() ? L"" : L" ") + Quoted(WideFromUtf8(a));
  std::wstring block;
  for (const auto& [k, v] : env) block += WideFromUtf8(k + "=" + v) + L'\0';
  block += L'\0';
  // The child can use these handles because they are inheritable and CreateProcessW is told to
  // inherit.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE out = CreateFileW(WideFromUtf8(out_path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  HANDLE err = CreateFileW(WideFromUtf8(err_path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  // A child that reads its input gets end of file at once instead of waiting on a console.
  HANDLE in = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                          OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  BOOL started =
      CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE,
                     CREATE_UNICODE_ENVIRONMENT, block.data(), nullptr, &startup, &process);
  DWORD code = static_cast<DWORD>(-1);
  if (started) {
    // Without the wait, the exit code could be read while the child still runs.
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  for (HANDLE h : {out, err, in}) {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  return started ? static_cast<int>(code) : -1;
}

inline long ProcessId() { return static_cast<long>(GetCurrentProcessId()); }

// The keys the tool and the library read and write, removed.
inline void ResetRegistry() {
  struct Key {
    HKEY root;
    std::wstring path;
  };
  const std::string maker = paths::kMakerKey;
  const std::wstring maker_key(maker.begin(), maker.end());  // ASCII
  const Key keys[] = {
      {HKEY_LOCAL_MACHINE, maker_key},
      {HKEY_CURRENT_USER, maker_key},
      {HKEY_LOCAL_MACHINE, L"SYSTEM\\ControlSet001\\Control\\Power\\User\\PowerSchemes"},
      {HKEY_CURRENT_USER, L"Control Panel\\PowerCfg"},
  };
  // Both results are ignored, so a key that does not exist is no error.
  for (const Key& k : keys)
    RegDeleteTreeW(k.root, k.path.c_str()), RegDeleteKeyW(k.root, k.path.c_str());
}

}  // namespace dezodi::testing

#endif  // DEZODI_TESTS_TOOLS_CLI_PROCESS_WIN32_H_
