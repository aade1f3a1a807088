// Command records as the commands show them, and the checks a person wants
// before a list goes to the host.
#ifndef DEZODI_TOOLS_DEZODI_CORE_RECORDS_H_
#define DEZODI_TOOLS_DEZODI_CORE_RECORDS_H_

#include <nlohmann/json.hpp>
#include <ostream>
#include <vector>

#include "core/library.h"
#include "dezodi/dezodi.h"
#include "output/output.h"

namespace dezodi::cli {

// The library's readers take 4096 bytes of a stored list: 113 records.
constexpr size_t kReadableRecords = 4096 / kCommandRecordSize;

std::vector<tag_ZELCOMMAND> CopyRecords(const CommandList& list);

// [{"id", "param0", "param1", "flag", "event", "reserved0", "state", "reserved1"}]
nlohmann::json RecordsJson(const std::vector<tag_ZELCOMMAND>& records);

// A table, one row per record.
void PrintRecords(std::ostream& out, const std::vector<tag_ZELCOMMAND>& records);

// Warns when the list is longer than the library can read back or copy.
void WarnIfUnreadable(Output& out, size_t count, int32_t scheme);

}  // namespace dezodi::cli

#endif  // DEZODI_TOOLS_DEZODI_CORE_RECORDS_H_
