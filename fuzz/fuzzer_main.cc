// The libFuzzer entry point of one target, chosen at build time.
#include <cstddef>
#include <cstdint>

#include "fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return DEZODI_FUZZ_TARGET(data, size);
}
