/*
 * Replays a fixed sequence of registry reads and writes directly on two hives and counts the
 * statements it issues. The constructor opens the hives and prepares every path, name and the list
 * bytes, so that Run spends its time on hive calls alone. Run reads the machine hive first and
 * touches the user hive only if every read ended as expected. The user part then goes through one
 * of two helpers, which hand back the key that receives the list. Run uses both hives unchecked,
 * so ok() must be true before it is called.
 */
#include "bench/registry_limit.h"

#include "platform/common/key_names.h"
#include "platform/posix/hive_db.h"
#include "platform/text.h"
#include "registry/registry_paths.h"

namespace dezodi::bench {
namespace {

using platform::HiveDb;
using platform::ValueRead;
using platform::WinError;

using paths::kSchemeBase;
// The operating system's scheme keys, where the friendly names are.
constexpr const char* kNamesKey = paths::kActiveSchemeKey;

std::vector<ZELString> Split(const std::string& path) {
  std::vector<ZELString> parts;
  platform::SplitKeyPath(Widen(path), &parts);
  return parts;
}

// Null on any failure; the constructor does not report it, so callers learn of it through ok().
std::unique_ptr<HiveDb> OpenHive(const std::string& path) {
  std::unique_ptr<HiveDb> db;
  if (HiveDb::Open(path, /*writable=*/true, /*initialize=*/false, &db) != WinError::kSuccess)
    return nullptr;
  return db;
}

}  // namespace

RegistryLimit::RegistryLimit(const std::string& registry_dir, const FixtureSpec& spec, bool steady)
    : machine_(OpenHive(registry_dir + "/machine.hive")),
      user_(OpenHive(registry_dir + "/user.hive")),
      steady_(steady) {
  // Pairs a name with its folded form: lookups take only the fold, while inserts and writes need
  // both.
  auto named = [](const ZELString& name) { return Name{name, platform::FoldName(name)}; };
  const std::string scheme = std::to_string(kGenerateScheme);
  for (const ZELString& part : Split(std::string(kSchemeBase) + "\\" + scheme))
    scheme_path_.push_back(named(part));
  for (const ZELString& part : Split(std::string(kNamesKey) + "\\" + SchemeGuid(kGenerateScheme)))
    names_path_.push_back(named(part));
  for (const ZELString& part : Split(std::string(kPolicyBase) + "\\" + scheme))
    policy_path_.push_back(named(part));
  cmd_ = named(Widen(paths::kCommandListValue));
  guid_value_ = named(Widen(paths::kSchemeGuidValue));
  friendly_value_ = named(Widen("FriendlyName"));
  // Only param0 and param1 exist, and the helpers index params_ by parameter number, so no
  // function may have more than two parameters.
  for (int k = 0; k < 2; ++k) params_.push_back(named(Widen("param" + std::to_string(k))));
  for (uint32_t id = 1; id <= static_cast<uint32_t>(spec.functions); ++id)
    functions_.push_back(
        Function{named(Widen("func" + std::to_string(id))), IsCommon(id), ParameterCountOf(id)});
  // The cast comes first so that the whole product is computed as size_t.
  list_.assign(static_cast<size_t>(spec.functions) * spec.records * sizeof(tag_ZELCOMMAND), 7);
}

RegistryLimit::~RegistryLimit() = default;

bool RegistryLimit::ResolveMachine(const std::vector<Name>& path, int64_t* key) {
  *key = HiveDb::kRootKey;
  // Each key found becomes the parent for the next part, starting from the root.
  for (const Name& part : path) {
    ++statements_;
    if (machine_->FindChild(*key, part.fold, key) != WinError::kSuccess) return false;
  }
  return true;
}

bool RegistryLimit::Run() {
  statements_ = 0;
  // Machine hive: one snapshot.
  if (machine_->BeginRead() != WinError::kSuccess) return false;
  int64_t scheme = 0, names = 0, child = 0;
  uint8_t buffer[512];
  ValueRead read;
  read.dest = buffer;
  read.capacity = sizeof buffer;
  bool ok = ResolveMachine(scheme_path_, &scheme);
  statements_ += 2;
  // The list must be missing here: finding it in the machine hive fails the run just as a missing
  // GUID does.
  ok = ok && machine_->ReadValue(scheme, cmd_.fold, &read) == WinError::kFileNotFound &&
       machine_->ReadValue(scheme, guid_value_.fold, &read) == WinError::kSuccess;
  ok = ok && ResolveMachine(names_path_, &names);
  ++statements_;
  ok = ok && machine_->ReadValue(names, friendly_value_.fold, &read) == WinError::kSuccess;
  const int64_t schemes_base = scheme;  // common keys lie one level up; a miss either way
  for (const Function& f : functions_) {
    if (!ok) break;
    ++statements_;
    ok = machine_->FindChild(schemes_base, f.key.fold, &child) == WinError::kFileNotFound;
  }
  // Commits after a failed read too, so that the read transaction does not stay open into the next
  // Run.
  if (machine_->Commit() != WinError::kSuccess) ok = false;
  if (!ok) return false;

  // User hive: one write transaction, one commit.
  if (user_->BeginWrite() != WinError::kSuccess) return false;
  const uint8_t value[4] = {40, 0, 0, 0};
  int64_t list_key = 0;
  ok = steady_ ? RewriteStored(value, &list_key) : WriteGeneration(value, &list_key);
  bool found = false;
  statements_ += 2;
  ok = ok &&
       user_->WriteValue(list_key, cmd_.name, cmd_.fold, 3, list_.data(),
                         static_cast<uint32_t>(list_.size()), &found,
                         /*key_exists=*/true) == WinError::kSuccess &&
       found;
  // Rolling back drops the keys and values already written, so a failed run leaves no partial
  // generation.
  if (!ok) {
    user_->Rollback();
    return false;
  }
  return user_->Commit() == WinError::kSuccess;
}

bool RegistryLimit::WriteGeneration(const uint8_t* value, int64_t* list_key) {
  bool ok = true;
  int64_t key = HiveDb::kRootKey, base = HiveDb::kRootKey, child = 0;
  // base trails key by one step. For a path A\B\1 the loop ends with key at 1 and base at B, where
  // the common functions go. A part that is missing costs two statements, a lookup and an insert.
  for (const Name& part : policy_path_) {
    if (!ok) break;
    base = key;  // the parent of the scheme key: PowerPolicies
    ++statements_;
    WinError e = user_->FindChild(key, part.fold, &child);
    if (e == WinError::kFileNotFound) {
      ++statements_;
      e = user_->InsertKey(key, part.name, part.fold, &child);
    }
    ok = e == WinError::kSuccess;
    key = child;
  }
  bool found = false;
  for (const Function& f : functions_) {
    if (!ok) break;
    int64_t function_key = 0;
    ++statements_;
    // Inserted without a lookup, so the function keys are expected to be absent. A function with
    // two parameters costs three statements here.
    ok = user_->InsertKey(f.common ? base : key, f.key.name, f.key.fold, &function_key) ==
         WinError::kSuccess;
    for (int k = 0; ok && k < f.parameters; ++k) {
      ++statements_;
      ok = user_->WriteValue(function_key, params_[k].name, params_[k].fold, 4, value, 4, &found,
                             /*key_exists=*/true) == WinError::kSuccess &&
           found;
    }
  }
  *list_key = key;
  return ok;
}

// Creates no keys: a missing policy or function key fails the run, so a generation must already be
// stored in the user hive.
bool RegistryLimit::RewriteStored(const uint8_t* value, int64_t* list_key) {
  bool ok = true;
  int64_t key = HiveDb::kRootKey, base = HiveDb::kRootKey;
  for (const Name& part : policy_path_) {
    if (!ok) break;
    base = key;
    ++statements_;
    ok = user_->FindChild(key, part.fold, &key) == WinError::kSuccess;
  }
  bool found = false;
  for (const Function& f : functions_) {
    if (!ok) break;
    int64_t function_key = 0;
    ++statements_;
    ok = user_->FindChild(f.common ? base : key, f.key.fold, &function_key) == WinError::kSuccess;
    for (int k = 0; ok && k < f.parameters; ++k) {
      ++statements_;
      ok = user_->WriteValue(function_key, params_[k].name, params_[k].fold, 4, value, 4, &found,
                             /*key_exists=*/true) == WinError::kSuccess &&
           found;
    }
  }
  *list_key = key;
  return ok;
}

}  // namespace dezodi::bench
