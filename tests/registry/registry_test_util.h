// Small helpers shared by the registry tests.
#ifndef DEZODI_TESTS_REGISTRY_REGISTRY_TEST_UTIL_H_
#define DEZODI_TESTS_REGISTRY_REGISTRY_TEST_UTIL_H_

#include <cstdint>
#include <string>
#include <vector>

#include "platform/text.h"

namespace dezodi::testing {

// UTF-16LE bytes of `utf8`, with no terminator added.
inline std::vector<uint8_t> Utf16Bytes(const std::string& utf8) {
  std::vector<uint8_t> bytes;
  for (ZELCHAR c : FromUtf8(utf8)) {
    bytes.push_back(static_cast<uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<uint8_t>((c >> 8) & 0xFF));
  }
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
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}

inline ZELString W(const std::string& utf8) { return FromUtf8(utf8); }

}  // namespace dezodi::testing

#endif  // DEZODI_TESTS_REGISTRY_REGISTRY_TEST_UTIL_H_
