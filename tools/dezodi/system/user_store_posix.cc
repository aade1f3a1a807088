#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "core/core_session.h"
#include "core/library.h"
#include "core/library_strings.h"
#include "overlay/overlay_registry.h"
#include "overlay/split_registry.h"
#include "system/user_store.h"

namespace dezodi::cli {
namespace {

using platform::RegistryRoot;

// Sets or clears an environment variable for a while, then restores it.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A private copy of the user's hive files, made by root without following
// links and only from regular files the user or root owns. The library
// opens no file below another user's home as root (it refuses them), and
// opening their hive in place would leave root's log and shared-memory
// files there; the copy is read and then removed.
class HiveCopy {
 public:
  HiveCopy() {
    char pattern[] = "/tmp/dezodi-apply-XXXXXX";
    if (mkdtemp(pattern)) dir_ = pattern;
  }
  ~HiveCopy() {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  HiveCopy(const HiveCopy&) = delete;
  HiveCopy& operator=(const HiveCopy&) = delete;

  const std::string& dir() const { return dir_; }

  // Copies FROM into the copy's directory as NAME; a missing file is no
  // error when OPTIONAL.
  bool Take(const std::string& from, const std::string& name, uid_t owner, bool optional) {
    if (dir_.empty()) return false;
    int in = open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (in < 0) return optional && errno == ENOENT;
    struct stat st;
    bool ok = fstat(in, &st) == 0 && S_ISREG(st.st_mode) && (st.st_uid == owner || st.st_uid == 0);
    int out =
        ok ? open((dir_ + "/" + name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600) : -1;
    ok = out >= 0;
    char buffer[65536];
    while (ok) {
      ssize_t n = read(in, buffer, sizeof buffer);
      if (n == 0) break;
      ok = n > 0 && write(out, buffer, static_cast<size_t>(n)) == n;
    }
    if (out >= 0 && close(out) != 0) ok = false;
    close(in);
    return ok;
  }

 private:
  std::string dir_;
};

}  // namespace

std::string ApplyingUser(const std::string& for_user) {
  if (!for_user.empty()) return for_user;
  const char* sudo_user = std::getenv("SUDO_USER");
  if (geteuid() == 0 && sudo_user && *sudo_user && std::string(sudo_user) != "root")
    return sudo_user;
  return "";
}

bool ApplySchemeForUser(Context& ctx, int32_t scheme, const std::string& user) {
  Output& out = ctx.out();
  out.doc()["user"] = user;
  struct passwd* entry = getpwnam(user.c_str());
  if (!entry || !entry->pw_dir || !*entry->pw_dir) throw UsageError("no user \"" + user + "\"");
  // The user's hive where the library puts it for them (XDG_DATA_HOME, when
  // they set one, is theirs to know: it is not in the password database).
  const std::string home = entry->pw_dir;
  const std::string hive = home + "/.local/share/dezodi/user.hive";
  out.doc()["user_store"] = hive;
  std::error_code ec;
  if (!std::filesystem::exists(hive, ec)) {
    out.Fail("nothing stored for " + user + ": no per-user store at " + hive +
             " (they store values with `dezodi set ...` first)");
    return false;
  }
  if (!ctx.CheckWritable(RegistryRoot::kLocalMachine)) return false;

  // Their store is read from a private copy, through an overlay, so nothing
  // of root's lands in their files.
  HiveCopy copy;
  std::unique_ptr<platform::Platform> theirs;
  {
    bool copied = copy.Take(hive, "user.hive", entry->pw_uid, false) &&
                  copy.Take(hive + "-wal", "user.hive-wal", entry->pw_uid, true);
    ScopedEnv registry_dir("DEZODI_REGISTRY_DIR", copy.dir().c_str());
    theirs = platform::NewPlatform();
    std::unique_ptr<platform::RegistryKey> root;
    platform::WinError e = copied
                               ? theirs->registry().OpenKey(RegistryRoot::kCurrentUser, ZELString(),
                                                            platform::KeyAccess::kRead, &root)
                               : platform::WinError::kAccessDenied;
    if (e != platform::WinError::kSuccess) {
      out.Fail("the per-user store of " + user + " cannot be read: " + hive +
               " (it must be a regular file owned by " + user + "); nothing was stored");
      return false;
    }
  }
  OverlayRegistry their_view(theirs->registry());
  SplitRegistry registry(ctx.platform().registry(), their_view);
  const std::string arg = std::to_string(scheme);
  int32_t created = 0;
  int32_t copied = 0;
  platform::ScopeResult end;
  // As an export: a scope another process got in the way of runs once more.
  for (int run = 0; run < 2; ++run) {
    CoreSession session(ctx.platform(), ctx.library_services(), registry);
    registry.BeginAtomicScope();
    created = session.commands().CreateCommandsCU(scheme, session.functions().functions());
    copied = created ? session.commands().UpdateHKLM(scheme) : 0;
    end = registry.EndAtomicScope();
    if (end.end != platform::ScopeEnd::kRetry) break;
  }
  out.Called("CreateCommandsCU(" + arg + ") for " + user, created);
  if (created) out.Called("UpdateHKLM(" + arg + ") for " + user, copied);
  if (!created) {
    out.Fail("the list of " + user + "'s values could not be generated for scheme " + arg);
    return false;
  }
  const std::string machine = ctx.StoreName(RegistryRoot::kLocalMachine);
  if (!copied) {
    out.WriteFailed("UpdateHKLM(" + arg + ") for " + user, copied,
                    "the copy of " + user + "'s data of scheme " + arg +
                        " to the machine-wide store (" + machine + ") failed");
    return false;
  }
  if (end.end != platform::ScopeEnd::kCommitted) {
    std::string why = end.end == platform::ScopeEnd::kRetry
                          ? "another process kept changing the registry"
                          : (end.hive.empty() ? machine : end.hive) + ": " +
                                platform::DescribeWinError(end.error);
    out.WriteFailed("UpdateHKLM(" + arg + ") for " + user, 0,
                    "the machine-wide store could not commit the copy (" + why + ")");
    return false;
  }
  out.text() << "scheme " << scheme << ": " << user
             << "'s values and the list generated from them are now machine-wide\n";
  return true;
}

}  // namespace dezodi::cli
