/*
 * Spells registry keys and value names by appending pieces to a string. The Build functions clear
 * their output and append base, separators and numbers in order; the variants that return a string
 * wrap them around a fresh one, while the simpler names are joined from widened pieces.
 */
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

void AppendAscii(const char* text, ZELString* out) {
  // The two stores' bases start every function's key: widened once.
  static const ZELString scheme_base = Widen(kSchemeBase);
  static const ZELString policy_base = Widen(kPolicyBase);
  // Compares addresses, not text: the header's inline constants have one address in the whole
  // program. An equal text stored elsewhere takes the slower path below with the same result.
  if (text == kSchemeBase || text == kPolicyBase) {
    out->append(text == kSchemeBase ? scheme_base : policy_base);
    return;
  }
  const size_t length = std::strlen(text);
  const size_t at = out->size();
  out->resize(at + length);
  ZELCHAR* units = &(*out)[at];
  // Each char becomes one unit without decoding, so the text must be plain ASCII.
  for (size_t i = 0; i < length; ++i) units[i] = static_cast<ZELCHAR>(text[i]);
}

// As FormatInt: a signed decimal.
void AppendInt(int32_t value, ZELString* out) {
  if (value < 0) out->push_back('-');
  // Negating in unsigned arithmetic also covers INT32_MIN, whose magnitude 2147483648 does not fit
  // an int32_t; its ten digits just fill `digits`.
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  ZELCHAR digits[10];
  size_t count = 0;
  // Digits come out lowest first and are appended in reverse: 120 is stored as 0, 2, 1. Testing at
  // the end gives 0 its one digit.
  do {
    digits[count++] = static_cast<ZELCHAR>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  while (count > 0) out->push_back(digits[--count]);
}

void AppendFunctionKeyName(uint32_t id, ZELString* out) {
  AppendAscii("func", out);
  // An id of 0xFFFFFFFF therefore gives "func-1", matching FunctionKeyName.
  AppendInt(static_cast<int32_t>(id), out);
}

}  // namespace

void BuildFunctionKey(const char* base, uint32_t id, int32_t scheme, ZELString* out) {
  out->clear();
  AppendAscii(base, out);
  out->push_back('\\');
  AppendInt(scheme, out);
  out->push_back('\\');
  AppendFunctionKeyName(id, out);
}

void BuildCommonFunctionKey(const char* base, uint32_t id, ZELString* out) {
  out->clear();
  AppendAscii(base, out);
  out->push_back('\\');
  AppendFunctionKeyName(id, out);
}

void BuildParamValueName(int32_t index, ZELString* out) {
  out->clear();
  AppendAscii("param", out);
  AppendInt(index, out);
}

}  // namespace dezodi::paths
