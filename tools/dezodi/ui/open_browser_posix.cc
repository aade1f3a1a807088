// xdg-open, given a file that sends the browser on: the address holds the
// token, and a process's arguments are readable by every user.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "ui/ui_command.h"

extern char** environ;

namespace dezodi::cli::ui {

Browser::~Browser() {
  if (left_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(left_, ignored);
}

bool Browser::Open(const std::string& address, std::string* error) {
  std::string dir = (std::filesystem::temp_directory_path() / "dezodi-ui-XXXXXX").string();
  // mkdtemp makes the directory for this user alone (0700).
  if (!mkdtemp(dir.data())) {
    *error = std::string("no directory for the browser's start page: ") + std::strerror(errno);
    return false;
  }
  left_ = dir;
  const std::string page = dir + "/open.html";
  int fd = open(page.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    *error = "cannot write " + page + ": " + std::strerror(errno);
    return false;
  }
  const std::string html =
      "<!DOCTYPE html><meta charset=\"utf-8\"><meta http-equiv=\"refresh\" "
      "content=\"0;url=" +
      address + "\"><a href=\"" + address + "\">dezodi settings</a>\n";
  bool written = write(fd, html.data(), html.size()) == static_cast<ssize_t>(html.size());
  written = close(fd) == 0 && written;
  if (!written) {
    *error = "cannot write " + page;
    return false;
  }
  const std::string target = "file://" + page;
  char* argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(target.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The browser's chatter would mix with the tool's output.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int spawned = posix_spawnp(&pid, "xdg-open", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    *error = std::string("cannot run xdg-open: ") + std::strerror(spawned);
    return false;
  }
  // Reaped aside: xdg-open may wait for the browser it starts.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return true;
}

}  // namespace dezodi::cli::ui
