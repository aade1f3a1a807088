/*
 * Registry calls pass through to a target registry while each one is appended to a trace, and the
 * finished trace can then be issued again against a registry. Every open or create takes the next
 * slot number, and the caller gets a wrapper key carrying that slot, so later operations name
 * their key by number instead of by pointer. The wrapper's destructor adds the close, which keeps
 * key lifetimes in the same sequence. The replayer sizes its key table and buffers from the trace
 * when it is constructed, so recording must be over by then.
 */
#include "bench/registry_trace.h"

#include <utility>

namespace dezodi::bench {
namespace {

using platform::KeyAccess;
using platform::Registry;
using platform::RegistryKey;
using platform::RegistryRoot;
using platform::ValueType;
using platform::WinError;
using Kind = RegistryOp::Kind;

// The recorded key: the target's key, and the slot that names it in the
// trace. Closing it is recorded too, so the replay holds keys as long.
class RecordingKey : public RegistryKey {
 public:
  RecordingKey(std::unique_ptr<RegistryKey> inner, int slot, RegistryTrace& trace)
      : inner_(std::move(inner)), slot_(slot), trace_(trace) {}
  // This body runs before inner_ is destroyed, so the close enters the trace before the target's
  // key is released.
  ~RecordingKey() override {
    RegistryOp op(Kind::kCloseKey);
    op.key = slot_;
    trace_.ops.push_back(std::move(op));
  }
  RegistryKey& inner() { return *inner_; }
  int slot() const { return slot_; }

 private:
  std::unique_ptr<RegistryKey> inner_;
  int slot_;
  // Held by reference and written to by the destructor, so the trace must outlive every key
  // recorded into it.
  RegistryTrace& trace_;
};

// The cast is unchecked: only keys handed out by a RecordingRegistry may be passed in, never a key
// taken directly from the target.
RecordingKey& Recorded(RegistryKey& key) { return static_cast<RecordingKey&>(key); }

}  // namespace

int RegistryTrace::Count(Kind kind) const {
  int n = 0;
  for (const RegistryOp& op : ops) n += op.kind == kind;
  return n;
}

std::string RegistryTrace::Summary() const {
  std::string out;
  // Kinds that did not occur are left out, so a trace of three opens and one value read gives "3
  // opens, 1 value reads". Closes and scope ends are not reported.
  auto add = [&](Kind kind, const char* what) {
    int n = Count(kind);
    if (n == 0) return;
    if (!out.empty()) out += ", ";
    out += std::to_string(n) + " " + what;
  };
  add(Kind::kOpenKey, "opens");
  add(Kind::kOpenSubKey, "subkey opens");
  add(Kind::kCreateKey, "creates");
  add(Kind::kQueryValue, "value reads");
  add(Kind::kSetValue, "value writes");
  add(Kind::kDeleteValue, "value deletions");
  add(Kind::kEnumKey, "subkey enumerations");
  add(Kind::kEnumValue, "value enumerations");
  add(Kind::kDeleteKey, "key deletions");
  add(Kind::kBeginScope, "atomic scopes");
  return out;
}

// Shared end of the three calls that yield a key. The operation is recorded even when the target
// failed, so the replay repeats the failed attempt too; *key is then left as the caller had it.
WinError RecordingRegistry::Wrap(WinError result, RegistryOp op, std::unique_ptr<RegistryKey> inner,
                                 std::unique_ptr<RegistryKey>* key) {
  const int slot = op.key;
  trace_.ops.push_back(std::move(op));
  // If *key still holds a recorded key, this assignment destroys it, and its close lands in the
  // trace just after the new open.
  if (inner) *key = std::make_unique<RecordingKey>(std::move(inner), slot, trace_);
  return result;
}

WinError RecordingRegistry::OpenKey(RegistryRoot root, const ZELString& path, KeyAccess access,
                                    std::unique_ptr<RegistryKey>* key) {
  RegistryOp op(Kind::kOpenKey);
  // The slot is taken before the outcome is known, so slots counts attempts and a failed open
  // leaves a slot that stays empty.
  op.key = trace_.slots++;
  op.root = root;
  op.access = access;
  op.name = path;
  std::unique_ptr<RegistryKey> inner;
  WinError e = target_.OpenKey(root, path, access, &inner);
  return Wrap(e, std::move(op), std::move(inner), key);
}

WinError RecordingRegistry::OpenSubKey(RegistryKey& parent, const ZELString& path, KeyAccess access,
                                       std::unique_ptr<RegistryKey>* key) {
  RegistryOp op(Kind::kOpenSubKey);
  op.key = trace_.slots++;
  op.parent = Recorded(parent).slot();
  op.access = access;
  op.name = path;
  std::unique_ptr<RegistryKey> inner;
  // The target must get its own key back, not the wrapper, which it knows nothing about.
  WinError e = target_.OpenSubKey(Recorded(parent).inner(), path, access, &inner);
  return Wrap(e, std::move(op), std::move(inner), key);
}

WinError RecordingRegistry::CreateKey(RegistryRoot root, const ZELString& path, KeyAccess access,
                                      std::unique_ptr<RegistryKey>* key) {
  RegistryOp op(Kind::kCreateKey);
  op.key = trace_.slots++;
  op.root = root;
  op.access = access;
  op.name = path;
  std::unique_ptr<RegistryKey> inner;
  WinError e = target_.CreateKey(root, path, access, &inner);
  return Wrap(e, std::move(op), std::move(inner), key);
}

WinError RecordingRegistry::QueryValue(RegistryKey& key, const ZELString& name, ValueType* type,
                                       uint8_t* data, uint32_t* size) {
  RegistryOp op(Kind::kQueryValue);
  op.key = Recorded(key).slot();
  op.name = name;
  // Taken before the call, because size is also an output and the target may overwrite the
  // capacity the caller offered.
  op.size = size ? *size : 0;
  op.with_data = data != nullptr;
  trace_.ops.push_back(std::move(op));
  return target_.QueryValue(Recorded(key).inner(), name, type, data, size);
}

WinError RecordingRegistry::SetValue(RegistryKey& key, const ZELString& name, ValueType type,
                                     const uint8_t* data, uint32_t size) {
  RegistryOp op(Kind::kSetValue);
  op.key = Recorded(key).slot();
  op.name = name;
  op.type = type;
  // The bytes are copied, since the caller's buffer need not exist any more when the trace is
  // replayed.
  if (data) op.data.assign(data, data + size);
  trace_.ops.push_back(std::move(op));
  return target_.SetValue(Recorded(key).inner(), name, type, data, size);
}

WinError RecordingRegistry::DeleteValue(RegistryKey& key, const ZELString& name) {
  RegistryOp op(Kind::kDeleteValue);
  op.key = Recorded(key).slot();
  op.name = name;
  trace_.ops.push_back(std::move(op));
  return target_.DeleteValue(Recorded(key).inner(), name);
}

WinError RecordingRegistry::EnumKey(RegistryKey& key, uint32_t index, ZELCHAR* name,
                                    uint32_t* name_chars) {
  RegistryOp op(Kind::kEnumKey);
  op.key = Recorded(key).slot();
  op.index = index;
  op.size = name_chars ? *name_chars : 0;
  trace_.ops.push_back(std::move(op));
  return target_.EnumKey(Recorded(key).inner(), index, name, name_chars);
}

WinError RecordingRegistry::EnumValue(RegistryKey& key, uint32_t index, ZELString* name,
                                      ValueType* type, std::vector<uint8_t>* data) {
  RegistryOp op(Kind::kEnumValue);
  op.key = Recorded(key).slot();
  op.index = index;
  trace_.ops.push_back(std::move(op));
  return target_.EnumValue(Recorded(key).inner(), index, name, type, data);
}

WinError RecordingRegistry::DeleteKey(RegistryKey& parent, const ZELString& subkey) {
  RegistryOp op(Kind::kDeleteKey);
  // Only parent is set here; the subkey is named by its path and has no slot, so key stays -1.
  op.parent = Recorded(parent).slot();
  op.name = subkey;
  trace_.ops.push_back(std::move(op));
  return target_.DeleteKey(Recorded(parent).inner(), subkey);
}

void RecordingRegistry::BeginAtomicScope() {
  trace_.ops.push_back(RegistryOp(Kind::kBeginScope));
  target_.BeginAtomicScope();
}

platform::ScopeResult RecordingRegistry::EndAtomicScope() {
  trace_.ops.push_back(RegistryOp(Kind::kEndScope));
  return target_.EndAtomicScope();
}

// Not recorded: the replayed calls never fail.
void RecordingRegistry::FailAtomicScope(WinError error) { target_.FailAtomicScope(error); }

// Grows both buffers to the largest capacity recorded, so Run need not allocate them and no
// replayed call offers more room than exists. Recorded reads of 100 and 6000 bytes, for instance,
// raise buffer_ from 4096 to 6000.
TraceReplayer::TraceReplayer(const RegistryTrace& trace)
    : trace_(trace), keys_(static_cast<size_t>(trace.slots)), buffer_(4096), name_buffer_(256) {
  for (const RegistryOp& op : trace.ops) {
    if (op.kind == Kind::kQueryValue && op.size > buffer_.size()) buffer_.resize(op.size);
    if (op.kind == Kind::kEnumKey && op.size > name_buffer_.size()) name_buffer_.resize(op.size);
  }
}

// Can be run repeatedly on one trace. Keys that the trace never closes stay in keys_ until a later
// run replaces them or the replayer is destroyed.
void TraceReplayer::Run(Registry& registry) {
  for (const RegistryOp& op : trace_.ops) {
    switch (op.kind) {
      case Kind::kOpenKey:
        registry.OpenKey(op.root, op.name, op.access, &keys_[op.key]);
        break;
      case Kind::kOpenSubKey:
        // An empty slot means that the open failed, or that the key is already closed; operations
        // on it are skipped, not dereferenced.
        if (keys_[op.parent])
          registry.OpenSubKey(*keys_[op.parent], op.name, op.access, &keys_[op.key]);
        break;
      case Kind::kCreateKey:
        registry.CreateKey(op.root, op.name, op.access, &keys_[op.key]);
        break;
      case Kind::kQueryValue:
        if (keys_[op.key]) {
          // A local copy, because the call may change it and the trace has to stay the same for
          // the next run.
          uint32_t size = op.size;
          ValueType type;
          // A query recorded without a buffer is repeated without one, so a pure size request does
          // not turn into a data read.
          registry.QueryValue(*keys_[op.key], op.name, &type,
                              op.with_data ? buffer_.data() : nullptr, &size);
        }
        break;
      case Kind::kSetValue:
        if (keys_[op.key])
          registry.SetValue(*keys_[op.key], op.name, op.type, op.data.data(),
                            static_cast<uint32_t>(op.data.size()));
        break;
      case Kind::kDeleteValue:
        if (keys_[op.key]) registry.DeleteValue(*keys_[op.key], op.name);
        break;
      case Kind::kEnumKey:
        if (keys_[op.key]) {
          uint32_t chars = op.size;
          registry.EnumKey(*keys_[op.key], op.index, name_buffer_.data(), &chars);
        }
        break;
      case Kind::kEnumValue:
        if (keys_[op.key]) {
          ZELString name;
          ValueType type;
          std::vector<uint8_t> data;
          registry.EnumValue(*keys_[op.key], op.index, &name, &type, &data);
        }
        break;
      case Kind::kDeleteKey:
        if (keys_[op.parent]) registry.DeleteKey(*keys_[op.parent], op.name);
        break;
      case Kind::kCloseKey:
        // Releases the key at the point where the recorded caller did, and leaves the slot empty
        // for the checks above.
        keys_[op.key].reset();
        break;
      case Kind::kBeginScope:
        registry.BeginAtomicScope();
        break;
      case Kind::kEndScope:
        registry.EndAtomicScope();
        break;
    }
  }
}

}  // namespace dezodi::bench
