#include <algorithm>
#include <vector>

#include "core/core.h"
#include "core/internal/library.h"
#include "core/internal/session.h"

namespace dezodi::cli {
std::string ShownFilePath(const ZELString& path) {
  std::string text = ToUtf8(path);
#ifndef _WIN32
  std::replace(text.begin(), text.end(), '\\', '/');
#endif
  return text;
}

std::string DataFilesNote(Context& ctx) {
  CoreSession& session = Reading(ctx);
  platform::Platform& platform = session.platform();
  struct File {
    uint32_t entry;
    const char* builtin;
  };
  const File files[] = {{kFunctionFileEntry, kFunctionFileBuiltin},
                        {kCommandFileEntry, kCommandFileBuiltin},
                        {kDefaultFileEntry, kDefaultFileBuiltin}};
  ZELString dir;
  std::vector<std::string> missing;
  for (const File& f : files) {
    ZELString path = ResolveDataFilePath(platform, f.entry, Widen(f.builtin), &dir);
    if (platform.text_files().ReadLines(path, [](const std::string&) {})) continue;
    const std::string shown = ShownFilePath(path);
    if (std::find(missing.begin(), missing.end(), shown) == missing.end()) missing.push_back(shown);
  }
  std::string where = dir.empty()
                          ? std::string("the working directory (no library directory known)")
                          : "the data directory " + ToUtf8(dir);
  if (missing.empty()) return where + " holds every data file";
  std::string text = where + ": cannot read ";
  for (size_t i = 0; i < missing.size(); ++i) text += (i ? ", " : "") + missing[i];
  return text;
}

}  // namespace dezodi::cli
