// Every command of the tool, declared once: what it is called, what it
// takes, what it writes and which data files it reads. The --data refusal
// and the reading commands' one call come from here; the help (from the
// commands' registrations), the bash completion (from the help) and the
// manual page are held to it by the tool's tests.
#ifndef DEZODI_TOOLS_DEZODI_APP_COMMAND_TABLE_H_
#define DEZODI_TOOLS_DEZODI_APP_COMMAND_TABLE_H_

#include <string>
#include <vector>

namespace dezodi::cli {

// Which data files a command reads, so whether --data applies to it.
enum class DataFiles {
  kNone,     // none: --data changes nothing for it
  kPreview,  // through the tool's own run of the core: --data previews DIR
  kLibrary,  // through the library's exports, which read their own: --data is refused
};

struct CommandSpec {
  // "reg export": the command words.
  const char* name;
  // Its arguments and options as the help names them, e.g.
  // "ID [--scheme N] [--force] [--user]".
  const char* synopsis;
  // What it stores, in the words of the manual page; "nothing" for a
  // command that only reads.
  const char* writes;
  // Whether it stores anything in the registry (through the library or
  // the tool's own registry access).
  bool stores;
  DataFiles data;
  // The option that makes it store through the library ("" for none):
  // with it the command writes as `writes_with_option` says and reads the
  // library's data files.
  const char* library_option;
  const char* writes_with_option;
  // The "command" of its JSON document; the document's shape is that
  // command's.
  const char* document;
};

const std::vector<CommandSpec>& CommandTable();

// The entry of `name` ("reg export"), or null.
const CommandSpec* FindCommand(const std::string& name);

// True when the command line, whose command is `spec`, stores through the
// library's exports (the command itself, or its library option given).
bool StoresThroughTheLibrary(const CommandSpec& spec, const std::vector<std::string>& args);

// True when the command line stores nothing in the registry at all.
bool OnlyReads(const CommandSpec& spec, const std::vector<std::string>& args);

}  // namespace dezodi::cli

#endif  // DEZODI_TOOLS_DEZODI_APP_COMMAND_TABLE_H_
