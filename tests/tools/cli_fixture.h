// Runs the built dezodi as a user does: a child process with its own
// environment, its standard output, standard error and exit status. Each
// test gets a fresh registry directory seeded from the sample registry.
#ifndef DEZODI_TESTS_TOOLS_CLI_FIXTURE_H_
#define DEZODI_TESTS_TOOLS_CLI_FIXTURE_H_

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

extern char** environ;

namespace dezodi::testing {

struct CliResult {
  int code = -1;
  std::string out;
  std::string err;
  long max_rss_kb = 0;  // the child's peak resident memory
};

// How to run the tool once: bounded by a SIGALRM after `seconds` (alarms
// survive exec) and a largest file size (SIGXFSZ ignored, so writes fail
// with EFBIG); standard output to another file (e.g. /dev/full); through a
// program such as setpriv, whose arguments come before the tool's.
struct CliRunOptions {
  unsigned seconds = 0;
  rlim_t file_size = RLIM_INFINITY;
  std::string stdout_path;
  std::vector<std::string> wrapper;
};

inline std::ostream& operator<<(std::ostream& os, const CliResult& r) {
  return os << "exit " << r.code << "\n--- stdout\n" << r.out << "--- stderr\n" << r.err;
}

inline std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteWholeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ =
        std::filesystem::temp_directory_path() / ("dezodi-cli-" + std::to_string(getpid()) + "-" +
                                                  info->test_suite_name() + "-" + info->name());
    std::filesystem::remove_all(dir_);
    Reseed();
  }

  // A registry holding the sample registry only.
  void Reseed() {
    std::filesystem::remove_all(registry());
    std::filesystem::create_directories(registry());
    CliResult seeded = Run({"reg", "import", SamplePath("registry/os-power.reg")});
    ASSERT_EQ(seeded.code, 0) << seeded;
  }

  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  std::filesystem::path dir() const { return dir_; }
  std::string registry() const { return (dir_ / "registry").string(); }
  static std::string SamplePath(const std::string& relative) {
    return std::string(DEZODI_SAMPLES_DIR) + "/" + relative;
  }
  static std::string RegConformance(const std::string& relative) {
    return std::string(DEZODI_CONFORMANCE_DIR) + "/reg/" + relative;
  }

  // dezodi --registry <this test's registry> args...; `env` adds to or
  // overrides the child's environment (the locale is C unless set here).
  CliResult Run(const std::vector<std::string>& args,
                const std::map<std::string, std::string>& env = {}, bool with_registry = true) {
    std::vector<std::string> argv = {DEZODI_CLI};
    if (with_registry) {
      argv.push_back("--registry");
      argv.push_back(registry());
    }
    argv.insert(argv.end(), args.begin(), args.end());
    return Wait(Launch(argv, env, "run"), "run");
  }

  // As Run, without waiting: the child's id, for Wait with the same `tag`
  // (which names its output files; children running at once need their own).
  pid_t Start(const std::vector<std::string>& args, const std::string& tag,
              const std::map<std::string, std::string>& env = {}) {
    std::vector<std::string> argv = {DEZODI_CLI, "--registry", registry()};
    argv.insert(argv.end(), args.begin(), args.end());
    return Launch(argv, env, tag);
  }

  CliResult Wait(pid_t pid, const std::string& tag) {
    CliResult result;
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return result;
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.max_rss_kb = usage.ru_maxrss;
    result.out = ReadWholeFile(dir_ / (tag + ".out"));
    result.err = ReadWholeFile(dir_ / (tag + ".err"));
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

 private:
  pid_t Launch(const std::vector<std::string>& argv,
               const std::map<std::string, std::string>& extra_env, const std::string& tag,
               const CliRunOptions& options = {}) {
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
      std::string entry(*e);
      size_t eq = entry.find('=');
      std::string name = entry.substr(0, eq);
      if (name.rfind("LC_", 0) == 0 || name == "LANG" || name.rfind("DEZODI_", 0) == 0) continue;
      env[name] = eq == std::string::npos ? "" : entry.substr(eq + 1);
    }
    env["LC_ALL"] = "C";
    env["HOME"] = dir_.string();
    env.erase("XDG_DATA_HOME");
    for (const auto& [k, v] : extra_env) env[k] = v;
    std::vector<std::string> env_strings;
    for (const auto& [k, v] : env) env_strings.push_back(k + "=" + v);

    std::vector<char*> child_argv;
    for (const auto& a : argv) child_argv.push_back(const_cast<char*>(a.c_str()));
    child_argv.push_back(nullptr);
    std::vector<char*> child_env;
    for (const auto& e : env_strings) child_env.push_back(const_cast<char*>(e.c_str()));
    child_env.push_back(nullptr);

    const std::string out_path =
        options.stdout_path.empty() ? (dir_ / (tag + ".out")).string() : options.stdout_path;
    const std::string err_path = (dir_ / (tag + ".err")).string();
    pid_t pid = fork();
    if (pid == 0) {
      int in = open("/dev/null", O_RDONLY);
      int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (options.file_size != RLIM_INFINITY) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit size{options.file_size, options.file_size};
        setrlimit(RLIMIT_FSIZE, &size);
      }
      if (options.seconds) alarm(options.seconds);
      int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (in < 0 || out < 0 || err < 0) _exit(126);
      dup2(in, 0);
      dup2(out, 1);
      dup2(err, 2);
      execve(child_argv[0], child_argv.data(), child_env.data());
      _exit(127);
    }
    return pid;
  }

  std::filesystem::path dir_;
};

}  // namespace dezodi::testing

#endif  // DEZODI_TESTS_TOOLS_CLI_FIXTURE_H_
