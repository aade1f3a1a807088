// Runs a program as a child process: fork and exec with its own
// environment, standard output and error into files.
#ifndef DEZODI_TESTS_TOOLS_CLI_PROCESS_POSIX_H_
#define DEZODI_TESTS_TOOLS_CLI_PROCESS_POSIX_H_

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace dezodi::testing {

inline std::map<std::string, std::string> ProcessEnvironment() {
  std::map<std::string, std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry(*e);
    size_t eq = entry.find('=');
    env[entry.substr(0, eq)] = eq == std::string::npos ? "" : entry.substr(eq + 1);
  }
  return env;
}

// Bounds on one child: a SIGALRM after `seconds` (alarms survive exec) and
// a largest file size (SIGXFSZ ignored, so writes fail with EFBIG).
struct ProcessLimits {
  unsigned seconds = 0;
  rlim_t file_size = RLIM_INFINITY;
};

// The child's id, or -1 when it could not be made.
inline pid_t StartProcess(const std::vector<std::string>& argv,
                          const std::map<std::string, std::string>& env,
                          const std::string& out_path, const std::string& err_path,
                          const ProcessLimits& limits = {}) {
  std::vector<std::string> env_strings;
  for (const auto& [k, v] : env) env_strings.push_back(k + "=" + v);
  std::vector<char*> child_argv;
  for (const auto& a : argv) child_argv.push_back(const_cast<char*>(a.c_str()));
  child_argv.push_back(nullptr);
  std::vector<char*> child_env;
  for (const auto& e : env_strings) child_env.push_back(const_cast<char*>(e.c_str()));
  child_env.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (limits.file_size != RLIM_INFINITY) {
      signal(SIGXFSZ, SIG_IGN);
      rlimit size{limits.file_size, limits.file_size};
      setrlimit(RLIMIT_FSIZE, &size);
    }
    if (limits.seconds) alarm(limits.seconds);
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

// The exit status (128 + signal for a killed child, -1 when it could not
// run); the child's peak resident memory in *max_rss_kb when given.
inline int WaitProcess(pid_t pid, long* max_rss_kb = nullptr) {
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return -1;
  if (max_rss_kb) *max_rss_kb = usage.ru_maxrss;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

inline int SpawnProcess(const std::vector<std::string>& argv,
                        const std::map<std::string, std::string>& env, const std::string& out_path,
                        const std::string& err_path) {
  return WaitProcess(StartProcess(argv, env, out_path, err_path));
}

inline long ProcessId() { return static_cast<long>(getpid()); }

// Each test has hive files of its own: nothing to reset.
inline void ResetRegistry() {}

}  // namespace dezodi::testing

#endif  // DEZODI_TESTS_TOOLS_CLI_PROCESS_POSIX_H_
