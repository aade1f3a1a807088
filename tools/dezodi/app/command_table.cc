/*
 * Holds one fixed table of the tool's commands and answers questions about a command line from it.
 * ParseAndRun joins the command words into a name, looks up its entry and passes that entry with
 * the raw arguments to the two predicates. They combine the entry's fixed fields with a scan for
 * its library option, so they work before the parser has run. Their answers decide whether --data
 * is refused and whether the run counts as reading or storing.
 */
#include "app/command_table.h"

#include <cstring>

namespace dezodi::cli {
namespace {

// Text for people only: whether a command reads is decided by `stores`, not by this word.
constexpr const char* kNothing = "nothing";

// An empty option means the command has none, so it never matches. The scan ends at "--", after
// which words are plain arguments. With "--store", both "--store" and "--store=x" match, but
// "--stored" does not, because the character after the name must be "=".
bool Given(const std::vector<std::string>& args, const char* option) {
  if (!*option) return false;
  const size_t length = std::strlen(option);
  for (const std::string& arg : args) {
    if (arg == "--") break;
    if (arg == option ||
        (arg.size() > length && arg.compare(0, length, option) == 0 && arg[length] == '='))
      return true;
  }
  return false;
}

}  // namespace

const std::vector<CommandSpec>& CommandTable() {
  // Entries are filled by position, so their order must follow the fields of CommandSpec. The
  // vector is built once and stays constant, which keeps the pointers FindCommand returns valid.
  static const std::vector<CommandSpec> table = {
      {"functions", "[--scheme N] [--force]", kNothing, false, DataFiles::kPreview, "", "",
       "functions"},
      {"show", "ID [--scheme N] [--force]", kNothing, false, DataFiles::kPreview, "", "", "show"},
      {"get", "ID [--scheme N] [--force] [--user]", kNothing, false, DataFiles::kPreview, "", "",
       "get"},
      {"set", "ID [V...] [--scheme N] [--force] [--ac AC] [--dc DC] [--apply]",
       "the function's values for the current user (pending); with --apply also what apply "
       "writes",
       true, DataFiles::kLibrary, "", "", "set"},
      {"defaults", "ID [--scheme N] [--force]", kNothing, false, DataFiles::kPreview, "", "",
       "defaults"},
      {"commands", "[--scheme N] [--force] [--user] [--store]", kNothing, false,
       DataFiles::kPreview, "--store",
       "with --store, a generated command list for the current user when none is stored "
       "machine-wide, as the library does for a host",
       "commands"},
      {"create-commands", "[--scheme N] [--force] [--user]",
       "the scheme's generated command list, for the current user", true, DataFiles::kLibrary, "",
       "", "create-commands"},
      {"apply", "[--scheme N] [--force] [--for-user USER]",
       "the command list generated from the pending values, and those values, machine-wide", true,
       DataFiles::kLibrary, "", "", "apply"},
      {"status", "[--scheme N] [--force]", kNothing, false, DataFiles::kPreview, "", "", "status"},
      {"schemes", "", kNothing, false, DataFiles::kPreview, "", "", "schemes"},
      {"active-scheme", "", kNothing, false, DataFiles::kPreview, "", "", "active-scheme"},
      {"set-active", "N", "the operating system's active scheme", true, DataFiles::kNone, "", "",
       "set-active"},
      {"update-machine", "[--scheme N] [--force]",
       "the current user's data of the scheme, copied machine-wide", true, DataFiles::kLibrary, "",
       "", "update-machine"},
      {"delete-stored", "", "removes the machine-wide stored command lists", true, DataFiles::kNone,
       "", "", "delete-stored"},
      {"repair", "[--delete]", "nothing; with --delete it removes the broken power policies", true,
       DataFiles::kNone, "", "", "repair"},
      {"reg import", "FILE [--lenient]", "the file's keys and values, into the registry", true,
       DataFiles::kNone, "", "", "reg import"},
      {"reg export", "KEY [-o FILE] [--regedit4]", "nothing in the registry; with -o the file",
       false, DataFiles::kNone, "", "", "reg export"},
      {"ini", "FILE SECTION KEY [--int] [--default D] [--size N]", kNothing, false,
       DataFiles::kNone, "", "", "ini"},
      {"check", "[--dir DIR] [--strict]", kNothing, false, DataFiles::kPreview, "", "", "check"},
      {"reset", "[ID...] [--all] [--scheme N] [--force] [--apply]",
       "the functions' default values for the current user, where they differ; with --apply "
       "also what apply writes",
       true, DataFiles::kLibrary, "", "", "reset"},
      {"diff", "[--scheme N] [--force] [--all-schemes] [--all]", kNothing, false,
       DataFiles::kPreview, "", "", "diff"},
      {"export-scheme", "N -o FILE [--force]", "nothing in the registry; the file FILE", false,
       DataFiles::kPreview, "", "", "export-scheme"},
      {"import-scheme", "FILE [--scheme N] [--force] [--apply]",
       "the file's values for the current user (pending); with --apply also what apply writes",
       true, DataFiles::kLibrary, "", "", "import-scheme"},
  };
  return table;
}

// The whole path must match: "reg import" is found, "reg" alone gives null. On null, ParseAndRun
// skips its checks and leaves both `one_call` and `stores` false.
const CommandSpec* FindCommand(const std::string& name) {
  for (const CommandSpec& spec : CommandTable()) {
    if (name == spec.name) return &spec;
  }
  return nullptr;
}

// "set" is true with no option given, "commands" only with --store, and "repair" is false although
// it stores, since its data is kNone.
bool StoresThroughTheLibrary(const CommandSpec& spec, const std::vector<std::string>& args) {
  return spec.data == DataFiles::kLibrary || Given(args, spec.library_option);
}

// "reg export -o FILE" still counts as reading, as only the registry matters here; "repair" does
// not, even without --delete.
bool OnlyReads(const CommandSpec& spec, const std::vector<std::string>& args) {
  return !spec.stores && !Given(args, spec.library_option);
}

}  // namespace dezodi::cli
