/*
 * Keeps a registry in memory as two trees of nodes, one per root, whose maps are keyed by folded
 * names while the nodes keep the spelling first given. An open key is a handle that points at a
 * node and carries its access; calls on values and enumerations check handle, access and deletion
 * before they touch data. Deleted nodes move to their parent's graveyard instead of being freed,
 * so open handles can still report the deletion. Faults set by a test are consulted on the way,
 * and the Put helpers lift the write denial while they prepare keys.
 */
#include "support/fake_registry.h"

#include <algorithm>
#include <cstring>

#include "platform/coding.h"
#include "platform/common/key_names.h"
#include "platform/text.h"

namespace dezodi::testing {

using platform::KeyAccess;
using platform::RegistryRoot;
using platform::ValueType;
using platform::WinError;

namespace {

// Child and value lookups must all use this same fold, or a stored name could not be found again.
ZELString UpperName(const ZELString& s) { return platform::FoldName(s); }

}  // namespace

// Declared in the public part of the class so that FakeKey, outside it, can point to one.
struct FakeRegistry::Node {
  // The name is the spelling of the first write; the map key holds the folded form.
  struct Value {
    ZELString name;
    ValueType type;
    std::vector<uint8_t> data;
  };
  ZELString name;
  // Not owning, since the parent owns its children. Null marks a root, which is how FullPath stops
  // and DeleteKey refuses.
  Node* parent = nullptr;
  // Index into roots_ and deny_writes_, copied to each new child so that a node alone tells which
  // root's faults apply.
  int root = 0;
  // Set once and not cleared: creating the key again makes a new node, and handles on the old one
  // keep answering kKeyDeleted.
  bool deleted = false;
  // Keyed by upper-cased name, so iteration is the registry's order.
  std::map<ZELString, std::unique_ptr<Node>> children;
  std::map<ZELString, Value> values;
  std::vector<std::unique_ptr<Node>> graveyard;  // deleted children kept for open handles
};

namespace {

// Does not own its node. Nodes live as long as the registry, deleted ones included, so a handle
// must not be used after the registry is gone.
struct FakeKey : platform::RegistryKey {
  FakeRegistry::Node* node;
  KeyAccess access;
};

// Keys handed in are ours; anything else is an invalid handle, not a crash.
FakeKey* Own(platform::RegistryKey& key) { return dynamic_cast<FakeKey*>(&key); }

// Anything but write-only may read and anything but read-only may write, so kAllAccess passes both
// tests.
bool CanRead(KeyAccess a) { return a != KeyAccess::kWrite; }
bool CanWrite(KeyAccess a) { return a != KeyAccess::kRead; }

bool SplitPath(const ZELString& path, std::vector<ZELString>* parts, WinError* error) {
  *error = platform::SplitKeyPath(path, parts);
  return *error == WinError::kSuccess;
}

}  // namespace

FakeRegistry::FakeRegistry() {
  // Index 0 is the local machine and 1 the other root; RootNode, FindNode and the fault setters
  // rely on the same mapping.
  for (int i = 0; i < 2; ++i) {
    roots_[i] = std::make_unique<Node>();
    roots_[i]->root = i;
  }
}

FakeRegistry::~FakeRegistry() = default;

FakeRegistry::Node* FakeRegistry::RootNode(RegistryRoot root) {
  return roots_[root == RegistryRoot::kLocalMachine ? 0 : 1].get();
}

static std::string UpperUtf8(const std::string& s) {
  std::string out = s;
  for (auto& c : out) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return out;
}

// Builds the path from the leaf upwards: for B under A it holds "B", then "A\B". The root's name
// is left out, so a root gives an empty path.
static std::string FullPath(const FakeRegistry::Node* n) {
  std::string path;
  while (n && n->parent) {
    path = ToUtf8(n->name) + (path.empty() ? "" : "\\" + path);
    n = n->parent;
  }
  return path;
}

WinError FakeRegistry::OpenSubKey(platform::RegistryKey& parent, const ZELString& path,
                                  KeyAccess access, std::unique_ptr<platform::RegistryKey>* key) {
  FakeKey* own = Own(parent);
  if (!own) return WinError::kInvalidHandle;
  Node* node = own->node;
  if (node->deleted) return WinError::kKeyDeleted;
  std::vector<ZELString> parts;
  WinError error = WinError::kSuccess;
  if (!SplitPath(path, &parts, &error)) return error;
  // Without parts the loop does not run and the result is another handle on the parent's own node.
  for (const auto& p : parts) {
    auto it = node->children.find(UpperName(p));
    if (it == node->children.end()) return WinError::kFileNotFound;
    node = it->second.get();
  }
  // Only the final key is tested, so keys below a denied one can still be opened. A missing key
  // has already answered kFileNotFound by now.
  if (deny_open_.count({node->root, UpperUtf8(FullPath(node))})) return WinError::kAccessDenied;
  // As a read-only hive does: the key can be opened, but not for writing.
  if (deny_writes_[node->root] && CanWrite(access)) return WinError::kAccessDenied;
  auto k = std::make_unique<FakeKey>();
  k->node = node;
  k->access = access;
  *key = std::move(k);
  return WinError::kSuccess;
}

WinError FakeRegistry::OpenKey(RegistryRoot root, const ZELString& path, KeyAccess access,
                               std::unique_ptr<platform::RegistryKey>* key) {
  // A temporary handle on the root lets OpenSubKey do the work. The new key points at a node and
  // not at this handle, so it may go out of scope here.
  FakeKey root_key;
  root_key.node = RootNode(root);
  root_key.access = KeyAccess::kAllAccess;
  return OpenSubKey(root_key, path, access, key);
}

WinError FakeRegistry::CreateKey(RegistryRoot root, const ZELString& path, KeyAccess access,
                                 std::unique_ptr<platform::RegistryKey>* key) {
  std::vector<ZELString> parts;
  WinError error = WinError::kSuccess;
  if (!SplitPath(path, &parts, &error)) return error;
  Node* node = RootNode(root);
  // Missing levels are created on the way down. For "A\B\C" with only A present, B and C are made
  // and write_count_ rises by 2.
  for (const auto& p : parts) {
    auto it = node->children.find(UpperName(p));
    if (it == node->children.end()) {
      // Checked only when a key is missing, so existing keys can still be opened for reading
      // through CreateKey under a denied root.
      if (deny_writes_[node->root]) return WinError::kAccessDenied;
      auto child = std::make_unique<Node>();
      child->name = p;
      child->parent = node;
      child->root = node->root;
      // Taken before the move, which leaves child empty.
      Node* raw = child.get();
      node->children[UpperName(p)] = std::move(child);
      ++write_count_;
      node = raw;
    } else {
      node = it->second.get();
    }
  }
  if (deny_writes_[node->root] && CanWrite(access)) return WinError::kAccessDenied;
  if (deny_open_.count({node->root, UpperUtf8(FullPath(node))})) return WinError::kAccessDenied;
  auto k = std::make_unique<FakeKey>();
  k->node = node;
  k->access = access;
  *key = std::move(k);
  return WinError::kSuccess;
}

// Follows the usual size protocol: null data with a size asks for the size, and both null only
// tests for the value and its type.
WinError FakeRegistry::QueryValue(platform::RegistryKey& key, const ZELString& name,
                                  ValueType* type, uint8_t* data, uint32_t* size) {
  FakeKey* own = Own(key);
  if (!own) return WinError::kInvalidHandle;
  auto& k = *own;
  if (!CanRead(k.access)) return WinError::kAccessDenied;
  if (k.node->deleted) return WinError::kKeyDeleted;
  if (data && !size) return WinError::kInvalidParameter;
  auto it = k.node->values.find(UpperName(name));
  if (it == k.node->values.end()) return WinError::kFileNotFound;
  const auto& v = it->second;
  // Set before the size check, so the type is known even when the answer is kMoreData.
  if (type) *type = v.type;
  if (!size) return WinError::kSuccess;
  uint32_t needed = static_cast<uint32_t>(v.data.size());
  if (data && *size < needed) {
    *size = needed;
    return WinError::kMoreData;
  }
  // Skipped for an empty value, whose data() may be null; memcpy must not get a null pointer even
  // for zero bytes.
  if (data && needed) std::memcpy(data, v.data.data(), needed);
  *size = needed;
  return WinError::kSuccess;
}

WinError FakeRegistry::SetValue(platform::RegistryKey& key, const ZELString& name, ValueType type,
                                const uint8_t* data, uint32_t size) {
  FakeKey* own = Own(key);
  if (!own) return WinError::kInvalidHandle;
  auto& k = *own;
  if (!CanWrite(k.access)) return WinError::kAccessDenied;
  if (k.node->deleted) return WinError::kKeyDeleted;
  if (name.size() > platform::kMaxValueNameChars) return WinError::kInvalidParameter;
  // Null data is accepted with size 0, which stores an empty value.
  if (!data && size) return WinError::kNoAccess;
  if (deny_writes_[k.node->root]) return WinError::kAccessDenied;
  // Comes after the other checks, so a call refused for another reason does not use up an injected
  // fault.
  if (fail_set_count_ > 0 &&
      (fail_set_name_.empty() || UpperName(FromUtf8(fail_set_name_)) == UpperName(name))) {
    --fail_set_count_;
    return WinError::kWriteFault;
  }
  auto& v = k.node->values[UpperName(name)];
  // Overwriting keeps the earlier spelling: "Abc" written again as "ABC" is still listed as "Abc".
  if (v.name.empty()) v.name = name;
  v.type = type;
  v.data.assign(data, data + size);
  ++write_count_;
  return WinError::kSuccess;
}

WinError FakeRegistry::DeleteValue(platform::RegistryKey& key, const ZELString& name) {
  FakeKey* own = Own(key);
  if (!own) return WinError::kInvalidHandle;
  auto& k = *own;
  if (!CanWrite(k.access)) return WinError::kAccessDenied;
  if (k.node->deleted) return WinError::kKeyDeleted;
  if (deny_writes_[k.node->root]) return WinError::kAccessDenied;
  if (k.node->values.erase(UpperName(name)) == 0) return WinError::kFileNotFound;
  ++write_count_;
  return WinError::kSuccess;
}

// The index counts children in the order of their folded names. Deleting a key shifts the later
// ones down, so a loop that deletes as it goes must not simply raise the index.
WinError FakeRegistry::EnumKey(platform::RegistryKey& key, uint32_t index, ZELCHAR* name,
                               uint32_t* name_chars) {
  FakeKey* own = Own(key);
  if (!own) return WinError::kInvalidHandle;
  auto& k = *own;
  if (!CanRead(k.access)) return WinError::kAccessDenied;
  if (k.node->deleted) return WinError::kKeyDeleted;
  if (!name || !name_chars) return WinError::kInvalidParameter;
  if (index >= k.node->children.size()) return WinError::kNoMoreItems;
  auto it = k.node->children.begin();
  std::advance(it, index);
  const ZELString& n = it->second->name;
  // The capacity must include the terminator: "abc" needs at least 4. On kMoreData *name_chars is
  // left as it was, and on success it becomes the length without the terminator, here 3.
  if (*name_chars <= n.size()) return WinError::kMoreData;
  n.copy(name, n.size());
  name[n.size()] = 0;
  *name_chars = static_cast<uint32_t>(n.size());
  return WinError::kSuccess;
}

// The containers grow as needed, so there is no kMoreData here. All three output pointers are
// written on success and must not be null.
WinError FakeRegistry::EnumValue(platform::RegistryKey& key, uint32_t index, ZELString* name,
                                 ValueType* type, std::vector<uint8_t>* data) {
  FakeKey* own = Own(key);
  if (!own) return WinError::kInvalidHandle;
  auto& k = *own;
  if (!CanRead(k.access)) return WinError::kAccessDenied;
  if (k.node->deleted) return WinError::kKeyDeleted;
  if (index >= k.node->values.size()) return WinError::kNoMoreItems;
  auto it = k.node->values.begin();
  std::advance(it, index);
  *name = it->second.name;
  *type = it->second.type;
  *data = it->second.data;
  return WinError::kSuccess;
}

WinError FakeRegistry::DeleteKey(platform::RegistryKey& parent, const ZELString& subkey) {
  FakeKey* own = Own(parent);
  if (!own) return WinError::kInvalidHandle;
  auto& k = *own;
  if (k.node->deleted) return WinError::kKeyDeleted;
  std::vector<ZELString> parts;
  WinError error = WinError::kSuccess;
  if (!SplitPath(subkey, &parts, &error)) return error;
  Node* node = k.node;
  for (const auto& p : parts) {
    auto it = node->children.find(UpperName(p));
    if (it == node->children.end()) return WinError::kFileNotFound;
    node = it->second.get();
  }
  // Reached with a root when the handle is a root and subkey names nothing below it. Past this
  // line node->parent can be used.
  if (!node->parent) return WinError::kAccessDenied;
  // A key with children is refused; DeleteTree is the call that takes them along.
  if (!node->children.empty()) return WinError::kAccessDenied;
  if (deny_writes_[node->root]) return WinError::kAccessDenied;
  Node* p = node->parent;
  auto it = p->children.find(UpperName(node->name));
  node->deleted = true;
  // The node must move out before the erase, which would otherwise destroy it under open handles.
  // Erasing the slot frees the name for a new key.
  p->graveyard.push_back(std::move(it->second));
  p->children.erase(it);
  ++write_count_;
  return WinError::kSuccess;
}

WinError FakeRegistry::DeleteTree(platform::RegistryKey& parent, const ZELString& subkey) {
  FakeKey* own = Own(parent);
  if (!own) return WinError::kInvalidHandle;
  if (own->node->deleted) return WinError::kKeyDeleted;
  std::vector<ZELString> parts;
  WinError error = WinError::kSuccess;
  if (!SplitPath(subkey, &parts, &error)) return error;
  // Unlike DeleteKey this cannot delete the handle's own key. It also ensures that node is below
  // some parent, which the removal further down needs.
  if (parts.empty()) return WinError::kInvalidParameter;
  Node* node = own->node;
  for (const auto& p : parts) {
    auto it = node->children.find(UpperName(p));
    if (it == node->children.end()) return WinError::kFileNotFound;
    node = it->second.get();
  }
  if (deny_writes_[node->root]) return WinError::kAccessDenied;
  // Every key of the tree is deleted for the handles still open on it.
  std::vector<Node*> pending{node};
  // Walks the tree with an explicit stack. Only the marks change: descendants stay inside their
  // parents and go to the graveyard with the top node.
  while (!pending.empty()) {
    Node* n = pending.back();
    pending.pop_back();
    n->deleted = true;
    for (auto& child : n->children) pending.push_back(child.second.get());
  }
  Node* p = node->parent;
  auto it = p->children.find(UpperName(node->name));
  p->graveyard.push_back(std::move(it->second));
  p->children.erase(it);
  // The whole tree counts as one write, however many keys it held.
  ++write_count_;
  return WinError::kSuccess;
}

void FakeRegistry::DenyWrites(RegistryRoot root, bool deny) {
  deny_writes_[root == RegistryRoot::kLocalMachine ? 0 : 1] = deny;
}

// Replaces an earlier fault, even one with failures left; a count of 0 switches it off.
void FakeRegistry::FailSetValue(const std::string& name, int count) {
  fail_set_name_ = name;
  fail_set_count_ = count;
}

void FakeRegistry::DenyOpen(RegistryRoot root, const std::string& path) {
  // Stored as given except for case, so the path needs the form FullPath builds: names joined by
  // single backslashes, with none at either end.
  deny_open_.insert({root == RegistryRoot::kLocalMachine ? 0 : 1, UpperUtf8(path)});
}

void FakeRegistry::PutKey(RegistryRoot root, const std::string& path) {
  std::unique_ptr<platform::RegistryKey> key;
  // The denial is remembered and restored, so a test can add keys under a root that stays
  // read-only for the code under test.
  bool deny = deny_writes_[root == RegistryRoot::kLocalMachine ? 0 : 1];
  DenyWrites(root, false);
  CreateKey(root, FromUtf8(path), KeyAccess::kAllAccess, &key);
  DenyWrites(root, deny);
}

void FakeRegistry::PutValue(RegistryRoot root, const std::string& path, const std::string& name,
                            ValueType type, const std::vector<uint8_t>& data) {
  PutKey(root, path);
  // PutKey has just made the key, so a valid path is found. The result is used without a null
  // check, so the path must be one SplitKeyPath accepts.
  Node* node = const_cast<Node*>(FindNode(root, path));
  // Written directly, past the injected faults and without raising write_count_. Keys that PutKey
  // creates do raise it, so take a baseline count after the setup.
  auto& v = node->values[UpperName(FromUtf8(name))];
  if (v.name.empty()) v.name = FromUtf8(name);
  v.type = type;
  v.data = data;
}

void FakeRegistry::PutDword(RegistryRoot root, const std::string& path, const std::string& name,
                            uint32_t value) {
  std::vector<uint8_t> data(4);
  PutFixed32(value, data.data());
  PutValue(root, path, name, ValueType::kDword, data);
}

void FakeRegistry::PutString(RegistryRoot root, const std::string& path, const std::string& name,
                             const std::string& utf8) {
  ZELString text = FromUtf8(utf8);
  std::vector<uint8_t> data;
  // The terminator is part of the data: "ab" is stored as 6 bytes.
  AppendUtf16Le(text + ZELCHAR(0), &data);
  PutValue(root, path, name, ValueType::kString, data);
}

// Ignores access and injected faults, so the inspection helpers show what is stored even where
// opening is denied.
const FakeRegistry::Node* FakeRegistry::FindNode(RegistryRoot root, const std::string& path) const {
  const Node* node = roots_[root == RegistryRoot::kLocalMachine ? 0 : 1].get();
  std::vector<ZELString> parts;
  WinError error;
  if (!SplitPath(FromUtf8(path), &parts, &error)) return nullptr;
  for (const auto& p : parts) {
    auto it = node->children.find(UpperName(p));
    if (it == node->children.end()) return nullptr;
    node = it->second.get();
  }
  return node;
}

bool FakeRegistry::HasKey(RegistryRoot root, const std::string& path) const {
  return FindNode(root, path) != nullptr;
}

bool FakeRegistry::GetValue(RegistryRoot root, const std::string& path, const std::string& name,
                            ValueType* type, std::vector<uint8_t>* data) const {
  const Node* node = FindNode(root, path);
  if (!node) return false;
  auto it = node->values.find(UpperName(FromUtf8(name)));
  if (it == node->values.end()) return false;
  if (type) *type = it->second.type;
  if (data) *data = it->second.data;
  return true;
}

bool FakeRegistry::GetDword(RegistryRoot root, const std::string& path, const std::string& name,
                            uint32_t* value) const {
  ValueType type;
  std::vector<uint8_t> data;
  // Both the type and the exact length must fit, so four bytes stored under another type are not
  // read as a number.
  if (!GetValue(root, path, name, &type, &data) || type != ValueType::kDword || data.size() != 4)
    return false;
  *value = GetFixed32(data.data());
  return true;
}

void FakeRegistry::BeginAtomicScope() {
  // Only the step from depth 0 counts: two nested Begins are one scope.
  if (scope_depth_++ == 0) ++scopes_begun_;
}

platform::ScopeResult FakeRegistry::EndAtomicScope() {
  platform::ScopeResult result;
  // The order of the tests matters. An unmatched End leaves the depth at 0, an inner End only
  // lowers it, and only the outermost one goes on to take a queued answer.
  if (scope_depth_ == 0 || --scope_depth_ > 0 || scope_ends_.empty()) return result;
  result.end = scope_ends_.front();
  scope_ends_.pop_front();
  if (result.end == platform::ScopeEnd::kFailed) result.error = WinError::kWriteFault;
  return result;
}

void FakeRegistry::EndScopesWith(std::vector<platform::ScopeEnd> ends) {
  // Drops answers left from an earlier call.
  scope_ends_.assign(ends.begin(), ends.end());
}

}  // namespace dezodi::testing
