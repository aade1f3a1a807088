#include "registry/registry_paths.h"

#include <cstring>

#include "platform/text.h"

namespace dezodi::paths {

ZELString JoinKey(const ZELString& parent, const ZELString& child) {
  return parent + ZELCHAR('\\') + child;
}

ZELString SchemeKey(const char* base, int32_t scheme) {
  return JoinKey(Widen(base), FormatInt(scheme));
}

ZELString FunctionKeyName(uint32_t id) {
  return Widen("func") + FormatInt(static_cast<int32_t>(id));
}

ZELString FunctionKey(const char* base, uint32_t id, int32_t scheme) {
  ZELString key;
  BuildFunctionKey(base, id, scheme, &key);
  return key;
}

ZELString CommonFunctionKey(const char* base, uint32_t id) {
  ZELString key;
  BuildCommonFunctionKey(base, id, &key);
  return key;
}

ZELString ParamValueName(int32_t index) {
  ZELString name;
  BuildParamValueName(index, &name);
  return name;
}

namespace {

// `base` widened: the two stores' bases, which start every function's key,
// widened once; any other base each time.
void AssignBase(const char* base, ZELString* out) {
  static const ZELString scheme_base = Widen(kSchemeBase);
  static const ZELString policy_base = Widen(kPolicyBase);
  if (base == kSchemeBase || base == kPolicyBase) {
    out->assign(base == kSchemeBase ? scheme_base : policy_base);
    return;
  }
  out->clear();
  for (const char* c = base; *c; ++c) out->push_back(static_cast<ZELCHAR>(*c));
}

// Writes `text` (ASCII) at `at`; returns the end.
ZELCHAR* PutAscii(const char* text, ZELCHAR* at) {
  while (*text) *at++ = static_cast<ZELCHAR>(*text++);
  return at;
}

// As FormatInt: a signed decimal, at most 11 units. Returns the end.
ZELCHAR* PutInt(int32_t value, ZELCHAR* at) {
  if (value < 0) *at++ = ZELCHAR('-');
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  ZELCHAR digits[10];
  size_t count = 0;
  do {
    digits[count++] = static_cast<ZELCHAR>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  while (count > 0) *at++ = digits[--count];
  return at;
}

// `base` followed by the `count` units of `tail`, in *out's own room.
void Assemble(const char* base, const ZELCHAR* tail, size_t count, ZELString* out) {
  AssignBase(base, out);
  out->append(tail, count);
}

// Room for "\<scheme>\func<id>": two separators, "func" and two numbers.
constexpr size_t kTailRoom = 2 + 4 + 2 * 11;

}  // namespace

void BuildFunctionKey(const char* base, uint32_t id, int32_t scheme, ZELString* out) {
  ZELCHAR tail[kTailRoom];
  ZELCHAR* end = tail;
  *end++ = ZELCHAR('\\');
  end = PutInt(scheme, end);
  *end++ = ZELCHAR('\\');
  end = PutInt(static_cast<int32_t>(id), PutAscii("func", end));
  Assemble(base, tail, static_cast<size_t>(end - tail), out);
}

void BuildCommonFunctionKey(const char* base, uint32_t id, ZELString* out) {
  ZELCHAR tail[kTailRoom];
  ZELCHAR* end = tail;
  *end++ = ZELCHAR('\\');
  end = PutInt(static_cast<int32_t>(id), PutAscii("func", end));
  Assemble(base, tail, static_cast<size_t>(end - tail), out);
}

void BuildParamValueName(int32_t index, ZELString* out) {
  ZELCHAR name[5 + 11];
  ZELCHAR* end = PutInt(index, PutAscii("param", name));
  out->assign(name, static_cast<size_t>(end - name));
}

}  // namespace dezodi::paths
