#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>

#include "core/core.h"
#include "core/internal/library.h"
#include "core/internal/library_strings.h"
#include "core/internal/session.h"
#include "core/overlay/overlay_registry.h"
#include "core/overlay/split_registry.h"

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

// A user's entry in the password database; a UsageError when there is none.
struct passwd* UserEntry(const std::string& user) {
  struct passwd* entry = getpwnam(user.c_str());
  if (!entry || !entry->pw_dir || !*entry->pw_dir) throw UsageError("no user \"" + user + "\"");
  return entry;
}

// Where the library keeps `home`'s per-user store for them (XDG_DATA_HOME,
// when they set one, is theirs to know: it is not in the password database).
std::string StoreDirectory(const std::string& home) { return home + "/.local/share/dezodi"; }

// What a user's view owns: the copy of their store and the registry over it.
struct UserViewParts {
  UserViewParts(std::unique_ptr<HiveCopy> c, std::unique_ptr<platform::Platform> t)
      : copy(std::move(c)), theirs(std::move(t)), overlay(theirs->registry()) {}
  std::unique_ptr<HiveCopy> copy;
  std::unique_ptr<platform::Platform> theirs;
  OverlayRegistry overlay;
};

// The machine-wide store of this run and a user's store of a private copy.
class UserView : private UserViewParts, public SplitRegistry {
 public:
  UserView(std::unique_ptr<HiveCopy> copy, std::unique_ptr<platform::Platform> theirs,
           platform::Registry& machine)
      : UserViewParts(std::move(copy), std::move(theirs)), SplitRegistry(machine, overlay) {}
};

}  // namespace

std::string ApplyingUser(const std::string& for_user) {
  // Root asking for root: root's own store, as without sudo.
  if (!for_user.empty()) return for_user == "root" && geteuid() == 0 ? "" : for_user;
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
  if (!ctx.CheckWritable(Store::kMachine)) return false;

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
  SplitRegistry registry(ToolPlatform(ctx).registry(), their_view);
  const std::string arg = std::to_string(scheme);
  int32_t created = 0;
  int32_t copied = 0;
  platform::ScopeResult end;
  // As an export: a scope another process got in the way of runs once more.
  for (int run = 0; run < 2; ++run) {
    CoreSession session(ToolPlatform(ctx), ctx.library().services(), registry);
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
  const std::string machine = ctx.StoreName(Store::kMachine);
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

std::unique_ptr<platform::Registry> OpenUserView(Context& ctx, const std::string& user,
                                                 std::string* error) {
  struct passwd* entry = UserEntry(user);
  const std::string hive = StoreDirectory(entry->pw_dir) + "/user.hive";
  auto copy = std::make_unique<HiveCopy>();
  std::error_code ec;
  const bool exists = std::filesystem::exists(hive, ec);
  if (copy->dir().empty() ||
      (exists && !(copy->Take(hive, "user.hive", entry->pw_uid, false) &&
                   copy->Take(hive + "-wal", "user.hive-wal", entry->pw_uid, true)))) {
    *error = "the per-user store of " + user + " cannot be read: " + hive +
             " (it must be a regular file owned by " + user + ")";
    return nullptr;
  }
  std::unique_ptr<platform::Platform> theirs;
  {
    // The hives are found at the first look: it must be made here.
    ScopedEnv registry_dir("DEZODI_REGISTRY_DIR", copy->dir().c_str());
    theirs = platform::NewPlatform();
    std::unique_ptr<platform::RegistryKey> root;
    const platform::WinError e = theirs->registry().OpenKey(RegistryRoot::kCurrentUser, ZELString(),
                                                            platform::KeyAccess::kRead, &root);
    if (exists && e != platform::WinError::kSuccess) {
      *error = "the per-user store of " + user + " cannot be read: " + hive;
      return nullptr;
    }
  }
  return std::make_unique<UserView>(std::move(copy), std::move(theirs),
                                    ToolPlatform(ctx).registry());
}

bool StoreForUser(Context& ctx, const std::string& user, const FunctionInfo& f, int32_t scheme,
                  const std::optional<ZELValueArray>& values) {
  struct passwd* entry = UserEntry(user);
  const uid_t uid = entry->pw_uid;
  const gid_t gid = entry->pw_gid;
  const std::string home = entry->pw_dir;
  const std::string name = entry->pw_name;
  (void)ctx;
  std::cout.flush();
  std::cerr.flush();
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    // As the user alone: their groups, then their ids, never back.
    if (initgroups(name.c_str(), gid) != 0 || setgid(gid) != 0 || setuid(uid) != 0 ||
        getuid() != uid || geteuid() != uid)
      _exit(3);
    const std::string dir = StoreDirectory(home);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    setenv("DEZODI_REGISTRY_DIR", dir.c_str(), 1);
    std::unique_ptr<platform::Platform> theirs = platform::NewPlatform();
    platform::Registry& registry = theirs->registry();
    int32_t stored = 0;
    registry.BeginAtomicScope();
    {
      CZELRegistry store(registry);
      if (values) {
        stored = f.common() ? store.SaveParameter(f.id, *values)
                            : store.SaveParameter(f.id, scheme, *values);
      } else {
        const ZELString key = f.common() ? paths::CommonFunctionKey(paths::kPolicyBase, f.id)
                                         : paths::FunctionKey(paths::kPolicyBase, f.id, scheme);
        std::unique_ptr<platform::RegistryKey> open;
        const platform::WinError e = registry.OpenKey(platform::RegistryRoot::kCurrentUser, key,
                                                      platform::KeyAccess::kReadWrite, &open);
        stored = e == platform::WinError::kFileNotFound;
        if (e == platform::WinError::kSuccess) {
          stored = 1;
          for (int32_t i = 0; i < f.parameter_count; ++i) {
            const platform::WinError d = registry.DeleteValue(*open, paths::ParamValueName(i));
            if (d != platform::WinError::kSuccess && d != platform::WinError::kFileNotFound)
              stored = 0;
          }
        }
      }
    }
    const platform::ScopeResult end = registry.EndAtomicScope();
    _exit(stored && end.end == platform::ScopeEnd::kCommitted ? 0 : 1);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace dezodi::cli
