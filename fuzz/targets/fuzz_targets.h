// Fuzz target bodies. Each takes one input of arbitrary bytes, runs it
// through one reader of the library and checks the answer against what the
// reader promises. A broken promise aborts (see fuzz_check.h), so libFuzzer
// and the GoogleTest replay of fuzz/corpus and fuzz/regressions both see it.
// The bodies use only the standard library, the library's code and the
// in-memory platform of tests/support, so every build can replay them.
#ifndef DEZODI_FUZZ_TARGETS_FUZZ_TARGETS_H_
#define DEZODI_FUZZ_TARGETS_FUZZ_TARGETS_H_

#include <cstddef>
#include <cstdint>

namespace dezodi::fuzz {

// Bytes as a private-profile file: parse, then keyed reads of names taken
// from the document and from the input.
int ProfileParserTarget(const uint8_t* data, size_t size);

// Bytes as the function definition file: the listing pass (ReadFunctionIDs)
// and the header number of every line.
int FunctionIdsTarget(const uint8_t* data, size_t size);

// Bytes as a .reg file: decoding, strict and lenient parsing, import into
// the in-memory registry, and (strict) the export imported again.
int RegParserTarget(const uint8_t* data, size_t size);

// Bytes as a stored "cmd" value: the command-list walk (LoadCommands).
int CommandListTarget(const uint8_t* data, size_t size);

// Bytes as UTF-16 GUID text: ParseGuidText.
int GuidTextTarget(const uint8_t* data, size_t size);

// Bytes as a data.ini and a strings file (split at kExportsSeparator): every
// export over the in-memory platform.
int ExportsTarget(const uint8_t* data, size_t size);
inline constexpr char kExportsSeparator[] = "\n#--strings--#\n";

}  // namespace dezodi::fuzz

#endif  // DEZODI_FUZZ_TARGETS_FUZZ_TARGETS_H_
