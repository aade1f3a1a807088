// Copying the user's data into the machine-wide store, and repairing the
// operating system's power policies.
#ifndef DEZODI_REGISTRY_MAINTENANCE_H_
#define DEZODI_REGISTRY_MAINTENANCE_H_

#include <cstdint>

#include "platform/registry.h"

namespace dezodi {

// Copies the user's "cmd" and parameter values of `scheme`, and the user's
// common parameter values, into the machine-wide store. 1 when everything
// was copied; 0 as soon as a machine-wide key cannot be created, a write
// fails or an enumeration fails (what was copied before stays).
int32_t UpdateHKLM(platform::Registry& registry, int32_t scheme);

// Finds power policies whose "Name" cannot be read, deletes them (with all
// subkeys) when `delete_flag` is nonzero, and returns the highest intact
// policy number when the current policy is broken; -1 otherwise.
int32_t RepairRegistry(platform::Registry& registry, int32_t delete_flag);

}  // namespace dezodi

#endif  // DEZODI_REGISTRY_MAINTENANCE_H_
