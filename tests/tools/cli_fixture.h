// Runs dezodi as a user does: a child process with its own environment,
// its standard output, standard error and exit status. Built with
// DEZODI_TOOL_IN_PROCESS, the same runs go through RunTool inside the test
// process, with the child's environment set around each run. Each test
// gets a fresh registry seeded from the sample registry: on POSIX a copy
// of hive files imported once per test program, on Windows the system
// registry's keys removed first and the sample imported.
#ifndef DEZODI_TESTS_TOOLS_CLI_FIXTURE_H_
#define DEZODI_TESTS_TOOLS_CLI_FIXTURE_H_

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#ifdef _WIN32
#include "tools/cli_process_win32.h"
#else
#include "tools/cli_process_posix.h"
#endif
#include "registry/registry_paths.h"
#ifdef DEZODI_TOOL_IN_PROCESS
#include "app/run_tool.h"
#include "frame/library_state_test_helper.h"
#endif

namespace dezodi::testing {

#ifdef _WIN32
constexpr bool kOnWindows = true;
#else
constexpr bool kOnWindows = false;
#endif

struct CliResult {
  int code = -1;
  std::string out;
  std::string err;
  long max_rss_kb = 0;  // the child's peak resident memory
};

#ifndef _WIN32
// How to run the tool once: within the limits (see ProcessLimits); standard
// output to another file (e.g. /dev/full); through a program such as
// setpriv, whose arguments come before the tool's.
struct CliRunOptions {
  unsigned seconds = 0;
  rlim_t file_size = RLIM_INFINITY;
  std::string stdout_path;
  std::vector<std::string> wrapper;
};
#endif

inline std::ostream& operator<<(std::ostream& os, const CliResult& r) {
  return os << "exit " << r.code << "\n--- stdout\n" << r.out << "--- stderr\n" << r.err;
}

inline std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// `text` with the first `from` made `to`; a test fails when `from` is not
// there, so a fixture edit cannot go unnoticed.
inline std::string Replace(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

inline void WriteWholeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::temp_directory_path() /
           ("dezodi-cli-" + std::to_string(ProcessId()) + "-" + info->test_suite_name() + "-" +
            info->name());
    std::filesystem::remove_all(dir_);
    Reseed();
#ifdef DEZODI_TOOL_IN_PROCESS
    // A test that runs the tool straight through RunTool starts, as a new
    // process would, from a library that has stored in no registry yet.
    LibraryStateTestHelper::Reload();
    cli::RunToolTestHelper::LibraryReloaded();
#endif
  }

  // A registry holding the sample registry only.
  void Reseed() {
    std::filesystem::remove_all(registry());
    std::filesystem::create_directories(registry());
    ResetRegistry();
    if (!seeded_) return;
    if (kOnWindows) {
      CliResult seeded = Run({"reg", "import", SamplePath("registry/os-power.reg")});
      ASSERT_EQ(seeded.code, 0) << seeded;
      return;
    }
    for (const auto& file : std::filesystem::directory_iterator(SeededHives())) {
      std::filesystem::copy_file(file.path(),
                                 std::filesystem::path(registry()) / file.path().filename());
    }
  }

  // The sample registry imported once into hives of its own, which every
  // test copies. The importing run's directory is removed after the copy,
  // so no hive stays open there.
  std::filesystem::path SeededHives() {
    static const std::filesystem::path seeded = [this] {
      const std::filesystem::path base = std::filesystem::temp_directory_path() /
                                         ("dezodi-cli-seed-" + std::to_string(ProcessId()));
      std::filesystem::remove_all(base);
      const std::filesystem::path import_dir = base / "import";
      std::filesystem::create_directories(import_dir);
      CliResult imported = Execute({DEZODI_CLI, "--registry", import_dir.string(), "reg", "import",
                                    SamplePath("registry/os-power.reg")},
                                   {});
      EXPECT_EQ(imported.code, 0) << imported;
      const std::filesystem::path copy = base / "hives";
      std::filesystem::create_directories(copy);
      for (const auto& file : std::filesystem::directory_iterator(import_dir)) {
        const std::string name = file.path().filename().string();
        if (name.size() > 4 && name.compare(name.size() - 4, 4, "-shm") == 0) continue;
        std::filesystem::copy_file(file.path(), copy / name);
      }
      std::filesystem::remove_all(import_dir);
      std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(std::filesystem::temp_directory_path() /
                                        ("dezodi-cli-seed-" + std::to_string(ProcessId())),
                                    ec);
      });
      return copy;
    }();
    return seeded;
  }

  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // A fixture of a derived suite may start from a registry with nothing in it.
  void set_seeded(bool seeded) { seeded_ = seeded; }

  std::filesystem::path dir() const { return dir_; }
  std::string registry() const { return (dir_ / "registry").string(); }
  static std::string SamplePath(const std::string& relative) {
    return std::string(DEZODI_SAMPLES_DIR) + "/" + relative;
  }
  static std::string RegConformance(const std::string& relative) {
    return std::string(DEZODI_CONFORMANCE_DIR) + "/reg/" + relative;
  }

  // dezodi --registry <this test's registry> args... (no --registry on
  // Windows, where the system registry is used); `env` adds to or
  // overrides the child's environment (the locale is C unless set here).
  CliResult Run(const std::vector<std::string>& args,
                const std::map<std::string, std::string>& env = {}, bool with_registry = true) {
    std::vector<std::string> argv = {DEZODI_CLI};
    if (with_registry && !kOnWindows) {
      argv.push_back("--registry");
      argv.push_back(registry());
    }
    argv.insert(argv.end(), args.begin(), args.end());
    return Execute(argv, env);
  }

  // Standard output of dezodi args... --help.
  std::string RunHelp(std::vector<std::string> args) {
    args.push_back("--help");
    return Run(args).out;
  }

  // Any program, with the environment Run gives dezodi.
  CliResult Exec(const std::vector<std::string>& argv,
                 const std::map<std::string, std::string>& env = {}) {
    return Execute(argv, env);
  }

#ifndef _WIN32
  // As Run, without waiting: the child's id, for Wait with the same `tag`
  // (which names its output files; children running at once need their own).
  pid_t Start(const std::vector<std::string>& args, const std::string& tag,
              const std::map<std::string, std::string>& env = {}) {
    std::vector<std::string> argv = {DEZODI_CLI, "--registry", registry()};
    argv.insert(argv.end(), args.begin(), args.end());
    return Launch(argv, env, tag);
  }

  CliResult Wait(pid_t pid, const std::string& tag) {
    long max_rss_kb = 0;
    int code = WaitProcess(pid, &max_rss_kb);
    CliResult result = Collect(code, tag);
    result.max_rss_kb = max_rss_kb;
    return result;
  }

  // As Run, as `options` say.
  CliResult RunWith(const std::vector<std::string>& args, const CliRunOptions& options,
                    const std::map<std::string, std::string>& env = {}, bool with_registry = true) {
    std::vector<std::string> argv = options.wrapper;
    argv.push_back(DEZODI_CLI);
    if (with_registry) {
      argv.push_back("--registry");
      argv.push_back(registry());
    }
    argv.insert(argv.end(), args.begin(), args.end());
    return Wait(Launch(argv, env, "run", options), "run");
  }
#endif

  // As Run with --json; the parsed standard output (null when it is none).
  nlohmann::json RunJson(const std::vector<std::string>& args, int expected_code = 0,
                         const std::map<std::string, std::string>& env = {}) {
    std::vector<std::string> with_json = {"--json"};
    with_json.insert(with_json.end(), args.begin(), args.end());
    CliResult r = Run(with_json, env);
    EXPECT_EQ(r.code, expected_code) << r;
    nlohmann::json doc = nlohmann::json::parse(r.out, nullptr, /*allow_exceptions=*/false);
    EXPECT_FALSE(doc.is_discarded()) << r;
    return doc;
  }

  // Both stores as `reg export` gives them (and on POSIX the hive files'
  // bytes): equal snapshots mean nothing was stored.
  std::string Snapshot() {
    std::string all;
    const std::vector<std::string> keys =
        kOnWindows
            ? std::vector<std::string>{std::string("HKEY_LOCAL_MACHINE\\") + paths::kMakerKey,
                                       std::string("HKEY_CURRENT_USER\\") + paths::kMakerKey,
                                       "HKEY_LOCAL_MACHINE\\SYSTEM\\ControlSet001\\Control\\"
                                       "Power\\User\\PowerSchemes",
                                       "HKEY_CURRENT_USER\\Control Panel\\PowerCfg"}
            : std::vector<std::string>{"HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER"};
    for (const auto& key : keys) {
      CliResult r = Run({"reg", "export", key});
      all += key + " exit " + std::to_string(r.code) + "\n" + r.out;
    }
    if (!kOnWindows) {
      for (const char* hive : {"machine.hive", "user.hive"}) {
        std::filesystem::path file = std::filesystem::path(registry()) / hive;
        all += std::string(hive) +
               (std::filesystem::exists(file) ? " " + ReadWholeFile(file) : " none");
      }
    }
    return all;
  }

 private:
  std::map<std::string, std::string> ChildEnvironment(
      const std::map<std::string, std::string>& extra_env) {
    std::map<std::string, std::string> env;
    for (const auto& [name, value] : ProcessEnvironment()) {
      if (name.rfind("LC_", 0) == 0 || name == "LANG" || name.rfind("DEZODI_", 0) == 0 ||
          name.rfind("SUDO_", 0) == 0)
        continue;
      env[name] = value;
    }
    env["LC_ALL"] = "C";
    if (!kOnWindows) env["HOME"] = dir_.string();
    env.erase("XDG_DATA_HOME");
    for (const auto& [k, v] : extra_env) env[k] = v;
    return env;
  }

  std::string OutPath(const std::string& tag) const { return (dir_ / (tag + ".out")).string(); }
  std::string ErrPath(const std::string& tag) const { return (dir_ / (tag + ".err")).string(); }

  CliResult Collect(int code, const std::string& tag) {
    CliResult result;
    result.code = code;
    result.out = ReadWholeFile(OutPath(tag));
    result.err = ReadWholeFile(ErrPath(tag));
    // Text written in text mode on Windows ends lines with CRLF.
    for (std::string* s : {&result.out, &result.err}) {
      for (size_t at; (at = s->find("\r\n")) != std::string::npos;) s->erase(at, 1);
    }
    return result;
  }

#ifdef _WIN32
  CliResult Execute(const std::vector<std::string>& argv,
                    const std::map<std::string, std::string>& env) {
    return Collect(SpawnProcess(argv, ChildEnvironment(env), OutPath("run"), ErrPath("run")),
                   "run");
  }
#else
  CliResult Execute(const std::vector<std::string>& argv,
                    const std::map<std::string, std::string>& env) {
#ifdef DEZODI_TOOL_IN_PROCESS
    // What the loader reads (a preloaded wrapper, another copy of the
    // library) takes a process of its own.
    if (!argv.empty() && argv[0] == DEZODI_CLI && !env.count("LD_PRELOAD") &&
        !env.count("LD_LIBRARY_PATH"))
      return RunInProcess(argv, env);
#endif
    return Wait(Launch(argv, env, "run"), "run");
  }

#ifdef DEZODI_TOOL_IN_PROCESS
  // The tool's run in this process, in the environment the child would
  // have; the test's own environment is back afterwards.
  CliResult RunInProcess(const std::vector<std::string>& argv,
                         const std::map<std::string, std::string>& extra_env) {
    const std::map<std::string, std::string> before = ProcessEnvironment();
    const std::map<std::string, std::string> child = ChildEnvironment(extra_env);
    auto apply = [](const std::map<std::string, std::string>& from,
                    const std::map<std::string, std::string>& to) {
      for (const auto& [name, value] : from)
        if (!to.count(name)) unsetenv(name.c_str());
      for (const auto& [name, value] : to) setenv(name.c_str(), value.c_str(), 1);
    };
    apply(before, child);
    // The library as a new process loads it: nothing kept from a run before.
    LibraryStateTestHelper::Reload();
    cli::RunToolTestHelper::LibraryReloaded();
    cli::ToolRun run = cli::RunTool(std::vector<std::string>(argv.begin() + 1, argv.end()));
    apply(child, before);
    CliResult result;
    result.code = run.exit_code;
    result.out = std::move(run.out);
    result.err = std::move(run.err);
    return result;
  }
#endif

  pid_t Launch(const std::vector<std::string>& argv,
               const std::map<std::string, std::string>& extra_env, const std::string& tag,
               const CliRunOptions& options = {}) {
    return StartProcess(argv, ChildEnvironment(extra_env),
                        options.stdout_path.empty() ? OutPath(tag) : options.stdout_path,
                        ErrPath(tag), ProcessLimits{options.seconds, options.file_size});
  }
#endif

  std::filesystem::path dir_;
  bool seeded_ = true;
};

}  // namespace dezodi::testing

#endif  // DEZODI_TESTS_TOOLS_CLI_FIXTURE_H_
