// The subcommands, by family. Each Add* registers its commands on `app`;
// their callbacks run with `context` and report through context.out().
#ifndef DEZODI_TOOLS_DEZODI_COMMANDS_COMMANDS_H_
#define DEZODI_TOOLS_DEZODI_COMMANDS_COMMANDS_H_

#include <cstdint>
#include <memory>
#include <string>

#include "app/cli.h"
#include "core/core.h"

namespace dezodi::cli {

// functions, show, get, set, defaults
void AddFunctionCommands(CommandApp& app, Context& context);
// commands, create-commands
void AddCommandRecordCommands(CommandApp& app, Context& context);
// apply, status
void AddApplyCommands(CommandApp& app, Context& context);
// schemes, active-scheme, set-active
void AddSchemeCommands(CommandApp& app, Context& context);
// update-machine, delete-stored, repair
void AddMaintenanceCommands(CommandApp& app, Context& context);
// reg import, reg export
void AddRegCommands(CommandApp& app, Context& context);
// ini
void AddIniCommand(CommandApp& app, Context& context);
// check
void AddCheckCommand(CommandApp& app, Context& context);
// reset
void AddResetCommand(CommandApp& app, Context& context);
// diff
void AddDiffCommand(CommandApp& app, Context& context);
// export-scheme, import-scheme
void AddSchemeFileCommands(CommandApp& app, Context& context);

// --scheme N and --force of a command; the scheme defaults to the active one
// unless `description` says otherwise.
struct SchemeOption {
  std::string text;
  bool force = false;
};
std::shared_ptr<SchemeOption> AddSchemeOption(
    CommandApp* command, const char* description = "Scheme number (default: the active scheme)");

// Makes the current user's pending values of `scheme` the host's: the list
// generated from them and the values copied machine-wide, then the records
// shown. False (reported) when a store refuses.
bool ApplyScheme(Context& context, int32_t scheme);

// The records the host gets for `scheme`, shown without storing anything.
void ShowHostView(Context& context, int32_t scheme);

// A function identifier: decimal, also negative as the library writes it
// ("-4" is 4294967292). Throws UsageError.
uint32_t ParseId(const std::string& text);
// A scheme number: a 32-bit signed decimal. Throws UsageError.
int32_t ParseScheme(const std::string& text);
// A 32-bit number, signed or unsigned decimal, or 0x hexadecimal. Throws UsageError.
uint32_t ParseValue(const std::string& text, const char* what);

}  // namespace dezodi::cli

#endif  // DEZODI_TOOLS_DEZODI_COMMANDS_COMMANDS_H_
