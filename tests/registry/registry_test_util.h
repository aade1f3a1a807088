// Small helpers shared by the registry tests.
#ifndef DEZODI_TESTS_REGISTRY_REGISTRY_TEST_UTIL_H_
#define DEZODI_TESTS_REGISTRY_REGISTRY_TEST_UTIL_H_

#include <cstdint>
#include <string>
#include <vector>

#include "platform/coding.h"
#include "platform/text.h"

namespace dezodi::testing {

// UTF-16LE bytes of `utf8`, with no terminator added.
inline std::vector<uint8_t> Utf16Bytes(const std::string& utf8) {
  std::vector<uint8_t> bytes;
  AppendUtf16Le(FromUtf8(utf8), &bytes);
  return bytes;
}

// As Utf16Bytes, with the terminating null character.
inline std::vector<uint8_t> Utf16BytesZ(const std::string& utf8) {
  std::vector<uint8_t> bytes = Utf16Bytes(utf8);
  bytes.push_back(0);
  bytes.push_back(0);
  return bytes;
}

inline std::vector<uint8_t> DwordBytes(uint32_t v) {
  std::vector<uint8_t> bytes(4);
  PutFixed32(v, bytes.data());
  return bytes;
}

inline ZELString W(const std::string& utf8) { return FromUtf8(utf8); }

}  // namespace dezodi::testing

#endif  // DEZODI_TESTS_REGISTRY_REGISTRY_TEST_UTIL_H_
