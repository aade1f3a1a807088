#include "core/overlay/overlay_registry.h"

#include <algorithm>
#include <cstring>

#include "platform/common/key_names.h"

namespace dezodi::cli {

using platform::KeyAccess;
using platform::RegistryKey;
using platform::RegistryRoot;
using platform::ValueType;
using platform::WinError;

class OverlayRegistry::Key : public RegistryKey {
 public:
  Key(Path p, KeyAccess a) : path(std::move(p)), id(IdOf(path)), access(a) {}
  Path path;
  NodeId id;
  KeyAccess access;
};

namespace {

bool CanRead(KeyAccess access) { return access != KeyAccess::kWrite; }
bool CanWrite(KeyAccess access) { return access != KeyAccess::kRead; }

bool Missing(WinError e) { return e == WinError::kFileNotFound || e == WinError::kPathNotFound; }

// The parent's folded path of a folded path ("" for a key of the root).
ZELString ParentOf(const ZELString& folded) {
  size_t at = folded.rfind(ZELCHAR('\\'));
  return at == ZELString::npos ? ZELString() : folded.substr(0, at);
}

ZELString Joined(const std::vector<ZELString>& parts) {
  ZELString text;
  for (const auto& part : parts) {
    if (!text.empty()) text.push_back('\\');
    text += part;
  }
  return text;
}

}  // namespace

OverlayRegistry::NodeId OverlayRegistry::IdOf(const Path& path) {
  std::vector<ZELString> folded;
  for (const auto& part : path.parts) folded.push_back(platform::FoldName(part));
  return {path.root, Joined(folded)};
}

// Whether the key exists as the overlay shows it, and the key below when it
// exists there too (null otherwise).
WinError OverlayRegistry::Resolve(const Path& path, std::unique_ptr<RegistryKey>* below,
                                  bool* exists) {
  below->reset();
  WinError e = base_.OpenKey(path.root, Joined(path.parts), KeyAccess::kRead, below);
  if (!Succeeded(e)) below->reset();
  auto node = nodes_.find(IdOf(path));
  State state = node == nodes_.end() ? State::kAsBelow : node->second.state;
  if (state == State::kDeleted) {
    below->reset();
    *exists = false;
    return WinError::kSuccess;
  }
  if (state == State::kCreated) {
    *exists = true;
    return WinError::kSuccess;
  }
  if (Succeeded(e)) {
    *exists = true;
    return WinError::kSuccess;
  }
  if (Missing(e)) {
    *exists = false;
    return WinError::kSuccess;
  }
  return e;
}

WinError OverlayRegistry::ResolveExisting(const Path& path, WinError absent,
                                          std::unique_ptr<RegistryKey>* below) {
  bool exists = false;
  WinError e = Resolve(path, below, &exists);
  if (!Succeeded(e)) return e;
  return exists ? WinError::kSuccess : absent;
}

WinError OverlayRegistry::OpenPath(const Path& path, KeyAccess access,
                                   std::unique_ptr<RegistryKey>* key) {
  std::unique_ptr<RegistryKey> below;
  WinError e = ResolveExisting(path, WinError::kFileNotFound, &below);
  if (!Succeeded(e)) return e;
  *key = std::make_unique<Key>(path, access);
  return WinError::kSuccess;
}

OverlayRegistry::Key* OverlayRegistry::Own(RegistryKey& key) { return dynamic_cast<Key*>(&key); }

WinError OverlayRegistry::OpenKey(RegistryRoot root, const ZELString& path, KeyAccess access,
                                  std::unique_ptr<RegistryKey>* key) {
  Path p{root, {}};
  WinError e = platform::SplitKeyPath(path, &p.parts);
  if (!Succeeded(e)) return e;
  return OpenPath(p, access, key);
}

WinError OverlayRegistry::OpenSubKey(RegistryKey& parent, const ZELString& path, KeyAccess access,
                                     std::unique_ptr<RegistryKey>* key) {
  Key* from = Own(parent);
  if (!from) return WinError::kInvalidHandle;
  std::vector<ZELString> parts;
  WinError e = platform::SplitKeyPath(path, &parts);
  if (!Succeeded(e)) return e;
  std::unique_ptr<RegistryKey> below;
  e = ResolveExisting(from->path, WinError::kKeyDeleted, &below);
  if (!Succeeded(e)) return e;
  Path p = from->path;
  p.parts.insert(p.parts.end(), parts.begin(), parts.end());
  return OpenPath(p, access, key);
}

WinError OverlayRegistry::CreateKey(RegistryRoot root, const ZELString& path, KeyAccess access,
                                    std::unique_ptr<RegistryKey>* key) {
  Path full{root, {}};
  WinError e = platform::SplitKeyPath(path, &full.parts);
  if (!Succeeded(e)) return e;
  Path prefix{root, {}};
  for (const auto& part : full.parts) {
    prefix.parts.push_back(part);
    std::unique_ptr<RegistryKey> below;
    bool exists = false;
    e = Resolve(prefix, &below, &exists);
    if (!Succeeded(e)) return e;
    if (exists) continue;
    const NodeId id = IdOf(prefix);
    Node& node = nodes_[id];
    node.state = State::kCreated;
    node.name = part;
    children_.erase({root, ParentOf(id.second)});
    values_.erase(id);
    changed_ = true;
  }
  return OpenPath(full, access, key);
}

WinError OverlayRegistry::QueryValue(RegistryKey& key, const ZELString& name, ValueType* type,
                                     uint8_t* data, uint32_t* size) {
  Key* k = Own(key);
  if (!k) return WinError::kInvalidHandle;
  if (!CanRead(k->access)) return WinError::kAccessDenied;
  if (data && !size) return WinError::kInvalidParameter;
  std::unique_ptr<RegistryKey> below;
  WinError e = ResolveExisting(k->path, WinError::kKeyDeleted, &below);
  if (!Succeeded(e)) return e;
  auto node = nodes_.find(k->id);
  if (node != nodes_.end()) {
    auto value = node->second.values.find(platform::FoldName(name));
    if (value != node->second.values.end()) {
      if (value->second.deleted) return WinError::kFileNotFound;
      const auto& bytes = value->second.data;
      const uint32_t needed = static_cast<uint32_t>(bytes.size());
      if (type) *type = value->second.type;
      if (!size) return WinError::kSuccess;
      if (data && *size < needed) {
        *size = needed;
        return WinError::kMoreData;
      }
      if (data && needed > 0) std::memcpy(data, bytes.data(), needed);
      *size = needed;
      return WinError::kSuccess;
    }
    if (node->second.below_values_hidden) return WinError::kFileNotFound;
  }
  if (!below) return WinError::kFileNotFound;
  return base_.QueryValue(*below, name, type, data, size);
}

WinError OverlayRegistry::SetValue(RegistryKey& key, const ZELString& name, ValueType type,
                                   const uint8_t* data, uint32_t size) {
  Key* k = Own(key);
  if (!k) return WinError::kInvalidHandle;
  if (!CanWrite(k->access)) return WinError::kAccessDenied;
  if (!data && size > 0) return WinError::kNoAccess;
  if (name.size() > platform::kMaxValueNameChars) return WinError::kInvalidParameter;
  std::unique_ptr<RegistryKey> below;
  WinError e = ResolveExisting(k->path, WinError::kKeyDeleted, &below);
  if (!Succeeded(e)) return e;
  // An existing value keeps the name it was first written with.
  ZELString kept = name;
  if (!EnumeratedName(*k, name, &kept)) kept = name;
  Value& value = nodes_[k->id].values[platform::FoldName(name)];
  value.name = kept;
  value.deleted = false;
  value.type = type;
  value.data.assign(data, data + size);
  values_.erase(k->id);
  changed_ = true;
  return WinError::kSuccess;
}

bool OverlayRegistry::EnumeratedName(Key& key, const ZELString& name, ZELString* stored) {
  Key reader(key.path, KeyAccess::kRead);
  std::vector<Value> values;
  if (!Succeeded(Values(reader, &values))) return false;
  const ZELString folded = platform::FoldName(name);
  for (const auto& v : values) {
    if (platform::FoldName(v.name) == folded) {
      *stored = v.name;
      return true;
    }
  }
  return false;
}

WinError OverlayRegistry::DeleteValue(RegistryKey& key, const ZELString& name) {
  Key* k = Own(key);
  if (!k) return WinError::kInvalidHandle;
  if (!CanWrite(k->access)) return WinError::kAccessDenied;
  Key reader(k->path, KeyAccess::kRead);
  ValueType type;
  uint32_t size = 0;
  WinError e = QueryValue(reader, name, &type, nullptr, &size);
  if (!Succeeded(e)) return e;
  Value& value = nodes_[k->id].values[platform::FoldName(name)];
  value.name = name;
  value.deleted = true;
  value.data.clear();
  values_.erase(k->id);
  changed_ = true;
  return WinError::kSuccess;
}

WinError OverlayRegistry::Children(Key& key, std::vector<ZELString>* names) {
  std::unique_ptr<RegistryKey> below;
  WinError e = ResolveExisting(key.path, WinError::kKeyDeleted, &below);
  if (!Succeeded(e)) return e;
  std::map<ZELString, ZELString> by_fold;
  auto child_id = [&](const ZELString& folded) {
    return NodeId{key.id.first,
                  key.id.second.empty() ? folded : key.id.second + ZELCHAR('\\') + folded};
  };
  for (uint32_t index = 0; below; ++index) {
    ZELCHAR buffer[platform::kMaxKeyNameChars + 1];
    uint32_t chars = platform::kMaxKeyNameChars + 1;
    e = base_.EnumKey(*below, index, buffer, &chars);
    if (e == WinError::kNoMoreItems) break;
    if (!Succeeded(e)) return e;
    ZELString child(buffer, chars);
    ZELString folded = platform::FoldName(child);
    auto node = nodes_.find(child_id(folded));
    if (node != nodes_.end() && node->second.state == State::kDeleted) continue;
    by_fold[folded] = child;
  }
  for (const auto& [id, node] : nodes_) {
    if (id.first != key.id.first || node.state != State::kCreated || id.second.empty()) continue;
    if (ParentOf(id.second) != key.id.second) continue;
    ZELString folded = id.second.substr(key.id.second.empty() ? 0 : key.id.second.size() + 1);
    by_fold.emplace(folded, node.name);
  }
  names->clear();
  for (const auto& entry : by_fold) names->push_back(entry.second);
  return WinError::kSuccess;
}

WinError OverlayRegistry::EnumKey(RegistryKey& key, uint32_t index, ZELCHAR* name,
                                  uint32_t* name_chars) {
  Key* k = Own(key);
  if (!k) return WinError::kInvalidHandle;
  if (!CanRead(k->access)) return WinError::kAccessDenied;
  if (!name || !name_chars) return WinError::kInvalidParameter;
  const std::vector<ZELString>* names = nullptr;
  WinError e = CachedChildren(*k, &names);
  if (!Succeeded(e)) return e;
  if (index >= names->size()) return WinError::kNoMoreItems;
  const ZELString& found = (*names)[index];
  if (found.size() + 1 > *name_chars) return WinError::kMoreData;
  std::copy(found.begin(), found.end(), name);
  name[found.size()] = 0;
  *name_chars = static_cast<uint32_t>(found.size());
  return WinError::kSuccess;
}

WinError OverlayRegistry::Values(Key& key, std::vector<Value>* values) {
  std::unique_ptr<RegistryKey> below;
  WinError e = ResolveExisting(key.path, WinError::kKeyDeleted, &below);
  if (!Succeeded(e)) return e;
  auto node = nodes_.find(key.id);
  const std::map<ZELString, Value> none;
  const auto& overlaid = node == nodes_.end() ? none : node->second.values;
  const bool hidden = node != nodes_.end() && node->second.below_values_hidden;
  std::vector<ZELString> seen;
  values->clear();
  for (uint32_t index = 0; below && !hidden; ++index) {
    Value v;
    e = base_.EnumValue(*below, index, &v.name, &v.type, &v.data);
    if (e == WinError::kNoMoreItems) break;
    if (!Succeeded(e)) return e;
    ZELString folded = platform::FoldName(v.name);
    seen.push_back(folded);
    auto over = overlaid.find(folded);
    if (over == overlaid.end()) {
      values->push_back(std::move(v));
    } else if (!over->second.deleted) {
      values->push_back(over->second);
      values->back().name = v.name;
    }
  }
  for (const auto& [folded, v] : overlaid) {
    if (v.deleted || std::find(seen.begin(), seen.end(), folded) != seen.end()) continue;
    values->push_back(v);
  }
  return WinError::kSuccess;
}

WinError OverlayRegistry::EnumValue(RegistryKey& key, uint32_t index, ZELString* name,
                                    ValueType* type, std::vector<uint8_t>* data) {
  Key* k = Own(key);
  if (!k) return WinError::kInvalidHandle;
  if (!CanRead(k->access)) return WinError::kAccessDenied;
  const std::vector<Value>* values = nullptr;
  WinError e = CachedValues(*k, &values);
  if (!Succeeded(e)) return e;
  if (index >= values->size()) return WinError::kNoMoreItems;
  const Value& found = (*values)[index];
  if (name) *name = found.name;
  if (type) *type = found.type;
  if (data) *data = found.data;
  return WinError::kSuccess;
}

WinError OverlayRegistry::CachedChildren(Key& key, const std::vector<ZELString>** names) {
  auto cached = children_.find(key.id);
  if (cached == children_.end()) {
    std::vector<ZELString> built;
    WinError e = Children(key, &built);
    if (!Succeeded(e)) return e;
    cached = children_.emplace(key.id, std::move(built)).first;
  }
  *names = &cached->second;
  return WinError::kSuccess;
}

WinError OverlayRegistry::CachedValues(Key& key, const std::vector<Value>** values) {
  auto cached = values_.find(key.id);
  if (cached == values_.end()) {
    std::vector<Value> built;
    WinError e = Values(key, &built);
    if (!Succeeded(e)) return e;
    cached = values_.emplace(key.id, std::move(built)).first;
  }
  *values = &cached->second;
  return WinError::kSuccess;
}

WinError OverlayRegistry::DeleteKey(RegistryKey& parent, const ZELString& subkey) {
  Key* from = Own(parent);
  if (!from) return WinError::kInvalidHandle;
  std::vector<ZELString> parts;
  WinError e = platform::SplitKeyPath(subkey, &parts);
  if (!Succeeded(e)) return e;
  Path p = from->path;
  p.parts.insert(p.parts.end(), parts.begin(), parts.end());
  std::unique_ptr<RegistryKey> below;
  e = ResolveExisting(p, WinError::kFileNotFound, &below);
  if (!Succeeded(e)) return e;
  Key target(p, KeyAccess::kRead);
  std::vector<ZELString> children;
  e = Children(target, &children);
  if (!Succeeded(e)) return e;
  if (!children.empty()) return WinError::kAccessDenied;
  Node& node = nodes_[target.id];
  node.state = State::kDeleted;
  node.below_values_hidden = true;
  node.values.clear();
  Forget();
  changed_ = true;
  return WinError::kSuccess;
}

WinError OverlayRegistry::DeleteTree(RegistryKey& parent, const ZELString& subkey) {
  Key* from = Own(parent);
  if (!from) return WinError::kInvalidHandle;
  std::vector<ZELString> parts;
  WinError e = platform::SplitKeyPath(subkey, &parts);
  if (!Succeeded(e)) return e;
  if (parts.empty()) return WinError::kInvalidParameter;
  Path p = from->path;
  p.parts.insert(p.parts.end(), parts.begin(), parts.end());
  std::unique_ptr<RegistryKey> below;
  e = ResolveExisting(p, WinError::kFileNotFound, &below);
  if (!Succeeded(e)) return e;
  return DeleteSubtree(p);
}

WinError OverlayRegistry::DeleteSubtree(const Path& path) {
  Key target(path, KeyAccess::kRead);
  std::vector<ZELString> children;
  WinError e = Children(target, &children);
  if (!Succeeded(e)) return e;
  for (const ZELString& child : children) {
    Path below = path;
    below.parts.push_back(child);
    e = DeleteSubtree(below);
    if (!Succeeded(e)) return e;
  }
  Node& node = nodes_[target.id];
  node.state = State::kDeleted;
  node.below_values_hidden = true;
  node.values.clear();
  Forget();
  changed_ = true;
  return WinError::kSuccess;
}

}  // namespace dezodi::cli
