// Scheme numbers and the operating system's scheme identifiers.
#ifndef DEZODI_REGISTRY_SCHEME_IDENTITY_H_
#define DEZODI_REGISTRY_SCHEME_IDENTITY_H_

#include <cstdint>

#include "dezodi/dezodi.h"
#include "platform/registry.h"

namespace dezodi {

// Copies the "SchemeGUID" text of `scheme` with its terminator into `text`
// (room for *capacity characters) and sets *capacity to the characters
// written, terminator included (0 for a zero-byte value). Returns 1; 0 with
// nothing written when the key or value cannot be read or does not fit.
int32_t GetSchemeGUID(platform::Registry& registry, ZELCHAR* text, uint32_t* capacity,
                      int32_t scheme);

// The scheme number whose "SchemeGUID" equals `guid` exactly, in the
// registry's enumeration order; -1 when none does or a scheme key cannot be
// opened.
int32_t FindSchemeByGUID(platform::Registry& registry, const ZELString& guid);

// The scheme number of the operating system's active scheme; -1 on failure.
int32_t GetActiveScheme(platform::Registry& registry);

}  // namespace dezodi

#endif  // DEZODI_REGISTRY_SCHEME_IDENTITY_H_
