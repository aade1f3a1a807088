#include "platform/posix/module_posix.h"

#include <dlfcn.h>
#include <limits.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/text.h"

namespace dezodi::platform {
namespace {

// Module paths are read into 260 characters, terminator included.
constexpr size_t kMaxPathChars = 259;

std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A shared library is loaded by the name its programs recorded
// (libdezodi.so.1) or by its versioned file (libdezodi.so.1.0.0): both are
// the module "libdezodi.so", as the Windows loader knows DEZODI.dll by that
// name whatever its version.
bool NamesModule(const std::string& base, const std::string& name) {
  if (base.compare(0, name.size(), name) != 0) return false;
  if (base.size() == name.size()) return true;
  const std::string so = ".so";
  if (name.size() < so.size() || name.compare(name.size() - so.size(), so.size(), so) != 0)
    return false;
  size_t i = name.size();
  while (i < base.size()) {
    if (base[i++] != '.') return false;
    const size_t digits = i;
    while (i < base.size() && IsDigit(base[i])) ++i;
    if (i == digits) return false;
  }
  return true;
}

struct Search {
  std::string name;
  std::string found;
};

int VisitObject(struct dl_phdr_info* info, size_t, void* data) {
  auto* search = static_cast<Search*>(data);
  if (info->dlpi_name && info->dlpi_name[0] &&
      NamesModule(BaseName(info->dlpi_name), search->name)) {
    search->found = info->dlpi_name;
    return 1;
  }
  return 0;
}

std::string ProgramPath() {
  char buffer[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return std::string();
  return std::string(buffer, static_cast<size_t>(n));
}

// The loader names an object by the path it opened it with. An absolute
// one is kept as it is, as the Windows loader reports the path a module
// was loaded from: resolving it again would cost a system call per
// component at every data file read. Only a relative name (dlopen of
// "./x.so") needs the working directory.
std::string Absolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved)) return resolved;
  return path;
}

bool SameDirectory(const std::string& a, const std::string& b) {
  if (a == b) return true;
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && S_ISDIR(sa.st_mode) &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace

InstalledLayout InstalledLayout::Configured() {
#if defined(DEZODI_INSTALLED_LIBRARY_DIR) && defined(DEZODI_INSTALLED_DATA_DIR)
  return {DEZODI_INSTALLED_LIBRARY_DIR, DEZODI_INSTALLED_DATA_DIR};
#else
  return {};
#endif
}

std::string DataSideOf(const std::string& module_dir, const InstalledLayout& layout) {
  if (layout.library_dir.empty() || layout.data_dir.empty()) return module_dir;
  return SameDirectory(module_dir, layout.library_dir) ? layout.data_dir : module_dir;
}

ZELString PosixModule::GetModulePath(const ZELString& file_name) {
  Search search{ToUtf8(file_name), std::string()};
  if (!search.name.empty()) dl_iterate_phdr(VisitObject, &search);
  std::string path = search.found.empty() ? ProgramPath() : Absolute(search.found);
  if (!search.found.empty() && !layout_.library_dir.empty()) {
    const std::string dir = DirectoryOf(path);
    const std::string data = DataSideOf(dir, layout_);
    if (data != dir) path = data + "/" + BaseName(path);
  }
  ZELString wide = FromUtf8(path);
  if (wide.size() > kMaxPathChars) wide.resize(kMaxPathChars);
  return wide;
}

ZELString PosixModule::RemoveFileSpec(const ZELString& path) {
  size_t slash = path.find_last_of(Widen("/\\"));
  if (slash == ZELString::npos) return ZELString();
  // The root keeps its separator.
  return path.substr(0, slash == 0 ? 1 : slash);
}

std::string OwnModuleDirectory() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&OwnModuleDirectory), &info) || !info.dli_fname)
    return std::string();
  return DataSideOf(DirectoryOf(Absolute(info.dli_fname)), InstalledLayout::Configured());
}

}  // namespace dezodi::platform
