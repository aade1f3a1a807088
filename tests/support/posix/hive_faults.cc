/*
 * Makes writes of a chosen value fail inside the SQLite hive file, through triggers that abort an
 * insert or update of its folded name. Injection and removal derive the same trigger names from
 * the value name, so nothing has to be remembered between them. The triggers are stored in the
 * file and so outlast the connection that created them.
 */
#include "support/posix/hive_faults.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <memory>

#include "platform/common/key_names.h"
#include "platform/posix/hive_db.h"
#include "platform/posix/registry_posix.h"

namespace dezodi::testing {

using platform::FoldName;
using platform::HiveDb;
using platform::HiveFileName;
using platform::RegistryRoot;
using platform::WinError;

namespace {

std::string HexBytes(const std::string& bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  // Unsigned, so that c >> 4 stays within 0 to 15 for bytes above 127.
  for (unsigned char c : bytes) {
    hex += kHex[c >> 4];
    hex += kHex[c & 15];
  }
  return hex;
}

// Trigger names from a hash of the fold: value names may be 16383
// characters long.
std::string TriggerPrefix(const std::string& fold_bytes) {
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : fold_bytes) hash = (hash ^ c) * 1099511628211ull;
  char text[40];
  // The prefix takes 13 characters and the hash 16, which with the terminator makes 30 of the 40.
  std::snprintf(text, sizeof text, "dezodi_fault_%016llx", static_cast<unsigned long long>(hash));
  return text;
}

WinError OpenHive(const std::string& registry_dir, RegistryRoot root, std::unique_ptr<HiveDb>* db) {
  // The result is ignored because the directory may already exist.
  mkdir(registry_dir.c_str(), 0755);
  return HiveDb::Open(registry_dir + "/" + HiveFileName(root), true, true, db);
}

}  // namespace

WinError InjectValueWriteFault(const std::string& registry_dir, RegistryRoot root,
                               const ZELString& value_name) {
  std::unique_ptr<HiveDb> db;
  WinError e = OpenHive(registry_dir, root, &db);
  if (!Succeeded(e)) return e;
  std::string fold = HiveDb::FoldBytes(FoldName(value_name));
  std::string prefix = TriggerPrefix(fold);
  // The test compares the full fold as a blob literal, which needs no quoting whatever bytes the
  // name holds; "A" would be x'41'.
  std::string when = " ON vals WHEN NEW.fold = x'" + HexBytes(fold) +
                     "' BEGIN SELECT RAISE(ABORT, 'injected write fault'); END;";
  // An upsert that finds the value takes the update path: fault both.
  return db->Execute("CREATE TRIGGER IF NOT EXISTS " + prefix + "_insert BEFORE INSERT" + when +
                     "CREATE TRIGGER IF NOT EXISTS " + prefix + "_update BEFORE UPDATE" + when);
}

WinError RemoveValueWriteFault(const std::string& registry_dir, RegistryRoot root,
                               const ZELString& value_name) {
  std::unique_ptr<HiveDb> db;
  WinError e = OpenHive(registry_dir, root, &db);
  if (!Succeeded(e)) return e;
  std::string prefix = TriggerPrefix(HiveDb::FoldBytes(FoldName(value_name)));
  // IF EXISTS lets removal succeed when no fault was injected.
  return db->Execute("DROP TRIGGER IF EXISTS " + prefix + "_insert; DROP TRIGGER IF EXISTS " +
                     prefix + "_update;");
}

}  // namespace dezodi::testing
