#include <string>

#include "core/core.h"
#include "core/internal/session.h"
#include "output/text_table.h"

namespace dezodi::cli {

const size_t kReadableRecords = 4096 / kCommandRecordSize;

std::vector<tag_ZELCOMMAND> CopyRecords(const CommandList& list) {
  std::vector<tag_ZELCOMMAND> records;
  for (const auto& record : list) {
    if (record) records.push_back(*record);
  }
  return records;
}

std::optional<std::vector<tag_ZELCOMMAND>> StoredRecords(Context& ctx, int32_t scheme) {
  CommandList stored;
  if (!Stored(ctx).LoadCommands(scheme, stored)) return std::nullopt;
  return CopyRecords(stored);
}

std::optional<std::vector<tag_ZELCOMMAND>> HostRecords(Context& ctx, int32_t scheme) {
  const CommandList* list = Reading(ctx).commands().GetCommandList(scheme);
  if (!list) return std::nullopt;
  return CopyRecords(*list);
}

std::vector<tag_ZELCOMMAND> GeneratedRecords(Context& ctx, int32_t scheme, bool from_user) {
  CoreSession& session = Reading(ctx);
  if (from_user) {
    session.commands().CreateCommandsCU(scheme, session.functions().functions());
  } else {
    session.commands().CreateCommands(scheme, session.functions().functions());
  }
  return CopyRecords(session.commands().commands());
}

nlohmann::json RecordsJson(const std::vector<tag_ZELCOMMAND>& records) {
  nlohmann::json list = nlohmann::json::array();
  for (const tag_ZELCOMMAND& r : records) {
    list.push_back({{"id", r.Id},
                    {"param0", r.Param0},
                    {"param1", r.Param1},
                    {"flag", r.Flag},
                    {"event", r.Event},
                    {"reserved0", r.Reserved0},
                    {"state", r.State},
                    {"reserved1", r.Reserved1}});
  }
  return list;
}

void PrintRecords(std::ostream& out, const std::vector<tag_ZELCOMMAND>& records) {
  TextTable table(
      {"#", "Id", "Param0", "Param1", "Flag", "Event", "Reserved0", "State", "Reserved1"});
  for (size_t i = 0; i < records.size(); ++i) {
    const tag_ZELCOMMAND& r = records[i];
    table.AddRow({std::to_string(i), std::to_string(r.Id), std::to_string(r.Param0),
                  std::to_string(r.Param1), std::to_string(r.Flag), std::to_string(r.Event),
                  std::to_string(r.Reserved0), std::to_string(r.State),
                  std::to_string(r.Reserved1)});
  }
  table.Print(out);
}

void WarnIfUnreadable(Output& out, size_t count, int32_t scheme) {
  if (count <= kReadableRecords) return;
  out.Warn("the list of scheme " + std::to_string(scheme) + " has " + std::to_string(count) +
           " records; the library reads at most " + std::to_string(kReadableRecords) +
           " back (4096 bytes), so once stored it cannot be read back or copied machine-wide");
}

}  // namespace dezodi::cli
