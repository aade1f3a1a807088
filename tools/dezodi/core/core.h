// The tool's one door into the library. A run's session (Context) starts
// the library over a registry, the real one or the overlay that keeps
// writes in memory, and through it the commands reach the functions, a
// scheme's values, the defaults and where they come from, the records a
// scheme gives, the stored lists and policies, the .reg codec, the profile
// reader and the data files' names: in the tool's own types. Only the
// code under core/ sees the library behind it; the exports themselves are
// the public header's.
#ifndef DEZODI_TOOLS_DEZODI_CORE_CORE_H_
#define DEZODI_TOOLS_DEZODI_CORE_CORE_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "dezodi/dezodi.h"
#include "output/output.h"

namespace dezodi::cli {

// The two stores: machine-wide (the local machine) and the current user's.
enum class Store { kMachine, kUser };

// ---- The session of one run.

class Context {
 public:
  // `out` and `err` stand for standard output and standard error.
  Context(std::ostream& out, std::ostream& err);
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  // Set before the command runs when it only reads: its reading session is
  // then one call scope.
  bool one_call = false;
  // Set before the command runs when it may store: through the library's
  // exports, whose process-wide state keeps the registry it first used.
  bool stores = false;

  // Global options, filled by the command-line parser.
  bool json = false;
  bool init = false;
  std::string registry_dir;
  // --data: the reading commands take the data files from here.
  std::string data_dir;
  // The command line after the program's name, for the hints in messages.
  std::string command_line;
  // --for-user: whose per-user store the commands use (POSIX, as root).
  std::string for_user;

  // The user the commands act for: --for-user, else the one who ran sudo;
  // "" for the current user.
  std::string acting_user();

  Output& out();

  // Points the registry at `registry_dir` (when given, made absolute),
  // checks the hives' location and calls InitDEZODI, once. The library
  // reads DEZODI_REGISTRY_DIR at its first registry access, so this runs
  // before any other export. A directory that does not exist is a usage
  // error unless --init creates it. A run that stores over another registry
  // than the one this process's library already stores in is a usage error:
  // the library keeps the hives it opened first.
  void StartLibrary();

  // After a reading command: when its one call failed (a fault, or a lock
  // held past the budget), fails the command naming the hive, its holder
  // when the system tells it, and the cause.
  void FinishReading();
  // Drops what the overlay holds, so that the next look sees what a
  // writing command has just stored.
  void ForgetReading();

  // The store as a user finds it: the hive file on POSIX, the registry root
  // on Windows.
  std::string StoreName(Store store);

  // True when `store` takes writes; otherwise reports, with the store's
  // name and the way to get the right, and returns false.
  bool CheckWritable(Store store);

  // The library's side of the run, for the door's own code.
  class Library;
  Library& library();

 private:
  std::ostream& out_stream_;
  std::ostream& err_stream_;
  std::unique_ptr<Output> out_;
  std::unique_ptr<Library> library_;
};

// The library's state in this process was loaded anew: the next run that
// stores may use another registry (see Context::StartLibrary).
void ForgetLibraryRegistry();

// Where `store` lies; one definition per platform.
std::string StoreLocation(Store store);
// The next step when `store` refuses writes.
std::string WriteAccessHint(Store store, const std::string& command_line);

// The user's interface language as the library takes it ("de-DE").
std::string CurrentLanguage(Context& ctx);

// ---- Functions, as the library's function manager loads them over the
// session's reading registry (the overlay: nothing it stores is kept).

// "%i" of an identifier, as the library writes it into section names.
std::string IdText(uint32_t id);

struct FunctionInfo {
  uint32_t id = 0;
  std::string name;
  uint32_t type = 0;
  uint32_t group = 0;
  uint32_t flag = 0;
  int32_t parameter_count = 0;
  // Values common to all schemes.
  bool common() const;
};

// How many functions the definition file lists (loaded or not); nullopt
// when it cannot be read.
std::optional<size_t> ListedFunctionCount(Context& ctx);
// The function `id`; a UsageError naming `dezodi functions` when the
// library has no such function.
FunctionInfo FindFunction(Context& ctx, uint32_t id);
// Every loaded function, in the order of the definition file.
std::vector<FunctionInfo> LoadedFunctions(Context& ctx);

// One choice of a parameter: its label and the value it stands for.
struct Choice {
  std::string label;
  uint32_t value = 0;
  // The label in the other installed languages, en-US first (see
  // AddOtherLanguages); empty unless asked for.
  std::vector<std::string> other_labels;
};
// The choices of each parameter (none for the on/off kind), labels and
// options paired by position.
using Choices = std::vector<std::vector<Choice>>;
Choices LoadChoices(Context& ctx, const FunctionInfo& function);

// "AC" / "DC" / "on/off" / "parameter N".
std::string ParameterName(const FunctionInfo& function, size_t index);
// "AC 10 minutes (600), DC 5 minutes (300)"; "(none)" when empty.
std::string ValuesText(const FunctionInfo& function, const ZELValueArray& values,
                       const Choices& choices);
// {"values": [600, 300], "labels": ["10 minutes", "5 minutes"], "ac": 600,
// "dc": 300}: a label is null where no choice has the value; "ac" and "dc"
// only for a function with the two sides.
nlohmann::json ValuesJson(const FunctionInfo& function, const ZELValueArray& values,
                          const Choices& choices);
// {"id", "name", "type", "group", "flag", "common", "parameter_count"}
nlohmann::json FunctionJson(const FunctionInfo& function);
// A value given on the command line: a label of the parameter (exactly,
// then ignoring case), its label in en-US ignoring case, on/off for the
// on/off kind, or a number that is a choice (0 or 1 for the on/off kind).
// Throws UsageError listing the choices.
uint32_t ResolveValue(const FunctionInfo& function, size_t index, const std::string& text,
                      const Choices& choices);

// The language folders beside the data files that hold a strings file,
// en-US first, then by name.
std::vector<std::string> InstalledLanguages(Context& ctx);
// Fills each choice's other_labels: its label in en-US, then in every
// other installed language, as that language's strings file gives it.
void AddOtherLanguages(Context& ctx, const FunctionInfo& function, Choices* choices);
// Whether `label` is the label of the choice of `value` (parameter
// `index`) in any installed language, ignoring case; "on"/"off" of the
// on/off kind too.
bool IsLabelOfValue(const FunctionInfo& function, const Choices& choices, size_t index,
                    uint32_t value, const std::string& label);

// ---- Schemes.

struct SchemeInfo {
  int32_t number = 0;
  std::string guid;  // as stored, "" when the scheme key has none readable
  std::string name;  // the friendly name, "" when it cannot be had
  bool active = false;
};

// The numbered keys of the machine-wide scheme store, in the registry's
// order. When the store could not be read (anything but "absent"), the
// list is what was read before and *failure, when given, says why ("the
// machine-wide store (<file>) could not be read (<error>)"); it stays
// empty otherwise.
std::vector<SchemeInfo> ListSchemes(Context& ctx, std::string* failure = nullptr);
// The active scheme's number as the registry names it; -1 when none.
int32_t ActiveScheme(Context& ctx);
// {"scheme": 0, "guid": "...", "name": "Balanced", "active": true}
nlohmann::json SchemeJson(const SchemeInfo& scheme);
// "0 "Balanced", 1 "Power saver"": for messages.
std::string SchemesText(const std::vector<SchemeInfo>& schemes);
// The scheme a command works on: `text` when given and known (any number
// with `force`), else the active scheme. An unknown scheme is a UsageError
// that lists the known ones; no active scheme is reported (nullopt).
std::optional<int32_t> ChooseScheme(Context& ctx, const std::string& text, bool force);

// Names equal ignoring case (ASCII and the Latin-1 letters).
bool SameNameIgnoringCase(const std::string& a, const std::string& b);
// True when `text` gives a scheme by its number (a decimal, maybe signed).
bool LooksLikeNumber(const std::string& text);
// The scheme `text` names among `schemes`: the utility's number, the
// operating system's GUID (braces or not), or the friendly name in the
// current language or in English, ignoring case. A number that is no known
// scheme is taken with `force`. A UsageError when nothing or more than one
// scheme answers to it, listing the schemes or the candidates.
int32_t ResolveScheme(Context& ctx, const std::vector<SchemeInfo>& schemes, const std::string& text,
                      bool force);

// POSIX: the embedded registry's active-scheme value; Windows: the power
// library's own call. False when reported.
bool MakeSchemeActive(Context& ctx, const SchemeInfo& scheme);

// ---- A function's values in a scheme, and its defaults.

struct SchemeValues {
  std::optional<ZELValueArray> machine;  // stored machine-wide
  std::optional<ZELValueArray> user;     // stored for the current user
  // What the host gets: the machine-wide values, else the defaults; empty
  // when there are neither.
  std::optional<ZELValueArray> current;
  // The current user's values differ from what the host gets.
  bool pending() const { return user && (!current || *user != *current); }
  // A store could not be read (not "absent"): then `machine` or `user`
  // tells nothing, and neither may be taken for "nothing stored".
  // `fault_text` names the hive file and the error, for people.
  bool fault = false;
  std::string fault_text;
};

// Reads without storing anything (the library's fallbacks run over the
// overlay).
SchemeValues ReadSchemeValues(Context& ctx, const FunctionInfo& function, int32_t scheme);
// The function's defaults in `scheme` as the library's reader gives them;
// false when they are not complete (`values` then holds what was read).
bool ReadDefaults(Context& ctx, uint32_t id, int32_t scheme, ZELValueArray* values);
// The values the current user's store holds for the function in `scheme`,
// read from the store itself (never the library's fallbacks); nullopt
// when it holds none.
std::optional<ZELValueArray> StoredUserValues(Context& ctx, const FunctionInfo& function,
                                              int32_t scheme);

// Warns of each function whose records would carry 0 in a list generated
// for `scheme`: no values (machine-wide, or the user's with `user`) and no
// defaults. And of an empty function listing, naming the data files.
void WarnRecordsWithoutValues(Context& ctx, int32_t scheme, bool user);
// Why `function` has no defaults in `scheme`.
std::string NoDefaultsCause(Context& ctx, int32_t scheme, const FunctionInfo& function);
// One warning per cause for the functions of `without` (no values and no
// defaults in `scheme`), naming them; `what` says what is shown in their
// place ("shown as (none)").
void WarnWithoutValues(Context& ctx, int32_t scheme, const std::vector<FunctionInfo>& without,
                       const std::string& what);

// Which of the default value file's three ways gives a function its
// defaults in a scheme, and where it is written.
struct DefaultOrigin {
  enum class Kind {
    kNone,         // no friendly name for the scheme: no defaults at all
    kOsScheme,     // an "OSScheme%i" entry names the scheme number
    kNamedScheme,  // a "Scheme%d" key whose text is the scheme's name
    kGeneral,      // "Param%i"
  };
  Kind kind = Kind::kNone;
  std::string file;         // the default value file, relative to the data directory
  int line = 0;             // of the key below (0 when it is not written)
  std::string key;          // the entry: "OSScheme2", "Scheme0"; "Param1" for the general default
  std::string scheme_key;   // kNamedScheme: the key of section "Scheme"
  std::string scheme_name;  // the friendly name compared
};
// For parameter `parameter` (0 AC, 1 DC); `friendly_name` is the operating
// system's name of `scheme` ("" when it cannot be read).
DefaultOrigin ExplainDefault(Context& ctx, uint32_t id, int32_t scheme, int32_t parameter,
                             const std::string& friendly_name);
// "data/data.ini:58 OSScheme0 (scheme 2)", "data/data.ini:61 Scheme0
// SCHEME_POWER_SAVER = \"Power saver\"", "data/data.ini:64 Param0 (general)".
std::string OriginText(const DefaultOrigin& origin, int32_t scheme);
nlohmann::json OriginJson(const DefaultOrigin& origin);

// "the data directory /x/lib: data\function.txt cannot be read" or
// "the data directory /x/lib holds function.txt, command.txt and default.txt".
std::string DataFilesNote(Context& ctx);

// ---- Command records.

// The library's readers take 4096 bytes of a stored list.
extern const size_t kReadableRecords;
// The list stored machine-wide for `scheme`, read from the store itself;
// nullopt when none is stored.
std::optional<std::vector<tag_ZELCOMMAND>> StoredRecords(Context& ctx, int32_t scheme);
// What the host gets for `scheme`, over the overlay: the stored list, else
// one generated from the machine-wide values or the defaults; nullopt when
// the library could not make one.
std::optional<std::vector<tag_ZELCOMMAND>> HostRecords(Context& ctx, int32_t scheme);
// The list the library generates for `scheme` over the overlay: from the
// machine-wide values or the defaults, or with `from_user` from the current
// user's values (the defaults where none).
std::vector<tag_ZELCOMMAND> GeneratedRecords(Context& ctx, int32_t scheme, bool from_user);
// [{"id", "param0", "param1", "flag", "event", "reserved0", "state", "reserved1"}]
nlohmann::json RecordsJson(const std::vector<tag_ZELCOMMAND>& records);
// A table, one row per record.
void PrintRecords(std::ostream& out, const std::vector<tag_ZELCOMMAND>& records);
// Warns when the list is longer than the library can read back or copy.
void WarnIfUnreadable(Output& out, size_t count, int32_t scheme);

// ---- What the maintenance requests act on, read in one call so that a
// fault is not taken for "none"; nullopt, with *why, when it could not be
// read.

// The schemes that have a command list stored machine-wide.
std::optional<std::vector<std::string>> SchemesWithStoredLists(Context& ctx, std::string* why);
// The current user's power policies without a readable name: what
// ZEL_cmd_RepairRegistry(1) deletes.
std::optional<std::vector<std::string>> BrokenPolicies(Context& ctx, std::string* why);

// ---- Acting for another user (sudo, --for-user).

// The user a command acts for: `for_user` when given, else the one who ran
// sudo (SUDO_USER, when running as root); "" for the current user (also
// for `--for-user root` as root). One definition per platform.
std::string ApplyingUser(const std::string& for_user);
// Generates the list from `user`'s values in their own store (which is only
// read) and copies values and list machine-wide. False when reported.
bool ApplySchemeForUser(Context& ctx, int32_t scheme, const std::string& user);
// Stores `values` of `function` in `scheme` in `user`'s own store, or with
// nullopt removes them from it, in a process that runs as `user`, so that
// no file of root's lands in their home. False when it could not (nothing
// of it stored).
bool StoreForUser(Context& ctx, const std::string& user, const FunctionInfo& function,
                  int32_t scheme, const std::optional<ZELValueArray>& values);

// ---- .reg files in and out of the registry the library uses.

struct RegImport {
  struct Issue {
    int line = 0;
    std::string text;  // as people read it, the line named
  };
  // The whole file was read, every operation applied and stored.
  bool ok = false;
  // Why not: the malformed line, a root that cannot be written, the first
  // operation that failed, or the registry could not store the import.
  std::optional<Issue> error;
  // Every malformed line of a strict import (the first is `error`).
  std::vector<Issue> errors;
  // What the registry holds of the import afterwards.
  enum class Stored { kNothing, kAll, kPart };
  Stored stored = Stored::kNothing;
  // Lenient: lines left out, keys that could not be created.
  std::vector<Issue> warnings;
  int keys = 0;       // keys created or opened
  int values = 0;     // values written
  int deletions = 0;  // keys and values deleted (missing ones included)
};
// Imports the bytes of a .reg file into the registry the library uses;
// strict (all or nothing) unless `lenient`.
RegImport ImportRegFile(Context& ctx, const std::string& bytes, bool lenient);

struct RegExport {
  bool ok = false;
  std::string error;
  std::string text;   // UTF-8, with the CRLF line ends of the format
  std::string bytes;  // the file as regedit writes it
};
// `key` as "HKEY_LOCAL_MACHINE\...", in the format of regedit 5 or with
// `regedit4` of REGEDIT4.
RegExport ExportRegKey(Context& ctx, const std::string& key, bool regedit4);

// ---- The data files, as the library's readers take them.

// The profile reader's answer, as GetPrivateProfileString and
// GetPrivateProfileInt give it.
struct ProfileText {
  uint32_t returned = 0;
  std::string text;
  // The reader wrote past the `size` characters it was given.
  bool overran = false;
};
ProfileText ReadProfileText(Context& ctx, const std::string& file, const std::string& section,
                            const std::string& key, const std::string& default_text, uint32_t size);
uint32_t ReadProfileInt(Context& ctx, const std::string& file, const std::string& section,
                        const std::string& key, int32_t default_value);

// The data files' readers for the checker: the profile reader and the line
// reader of the listing pass, over UTF-8 names.
class DataFileReader {
 public:
  virtual ~DataFileReader() = default;
  // At most `size` characters of the entry (the reader's own truncation).
  virtual std::string Text(const std::string& file, const std::string& section,
                           const std::string& key, const std::string& default_text,
                           uint32_t size) = 0;
  virtual uint32_t Int(const std::string& file, const std::string& section, const std::string& key,
                       int32_t default_value) = 0;
  // Each line as the listing pass reads it (8-bit text); false when the
  // file cannot be read.
  virtual bool Lines(const std::string& file,
                     const std::function<void(const std::string&)>& line) = 0;
};
DataFileReader& DataFiles(Context& ctx);

// A data file's bytes as text, as the profile reader decodes them (its
// byte order marks, UTF-8 or the 8-bit code page).
std::string DecodeDataFileText(const std::string& bytes);
// Bytes of code page 1252 as UTF-8.
std::string Cp1252ToUtf8(const std::string& bytes);
// The length (2 to 4) of the well-formed multi-byte UTF-8 sequence at
// bytes[pos], as the profile reader tells UTF-8 from 8-bit text; 0 when
// there is none there.
size_t Utf8SequenceLength(const std::string& bytes, size_t pos);

// Entry `id` of the library's string table (1-3 the data files' names, 4
// its own file name), or `fallback` when it has no such (non-empty) entry.
std::string LibraryString(Context& ctx, uint32_t id, const std::string& fallback);
// The directory the library takes its data files from (beside it).
std::string LibraryDirectory(Context& ctx);

// The names the data files are read by (the library's own: core/ holds
// each to it when it compiles).
namespace names {
inline constexpr char kHeaderMark[] = "[Function";
inline constexpr size_t kHeaderPrefixChars = 9;
inline constexpr char kFunctionSection[] = "Function";
inline constexpr char kEnableKey[] = "Enable";
inline constexpr char kTypeKey[] = "Type";
inline constexpr char kGroupKey[] = "Group";
inline constexpr char kFlagKey[] = "Flag";
inline constexpr char kAcSide[] = "AC";
inline constexpr char kDcSide[] = "DC";
inline constexpr char kCountKey[] = "Count";
inline constexpr char kLabelKey[] = "Label";
inline constexpr char kOptionKey[] = "Option";
inline constexpr char kCommandSection[] = "Command";
inline constexpr char kIdKey[] = "Id";
inline constexpr char kParamKey[] = "Param";
inline constexpr char kEventKey[] = "Event";
inline constexpr char kStateKey[] = "State";
inline constexpr char kDefaultSection[] = "Default";
inline constexpr char kOsSchemeKey[] = "OSScheme";
inline constexpr char kOsParamKey[] = "OSParam";
inline constexpr char kSchemeKey[] = "Scheme";
inline constexpr char kStringsFile[] = "ZELStrings.ini";
inline constexpr char kFallbackLanguage[] = "en-US";
inline constexpr char kFunctionNameKey[] = "FunctionName";
inline constexpr char kLabelSection[] = "Label";
inline constexpr char kSchemeSection[] = "Scheme";
inline constexpr char kEndOfList[] = "---";
inline constexpr int32_t kNone = 999;
inline constexpr int32_t kNoScheme = 65535;
inline constexpr int32_t kMaxEntries = 1024;
inline constexpr int32_t kSchemeEntries = 10;
inline constexpr uint32_t kSelectOnOffType = 1;
inline constexpr uint32_t kSwitchPowerStatusType = 2;
}  // namespace names

}  // namespace dezodi::cli

#endif  // DEZODI_TOOLS_DEZODI_CORE_CORE_H_
