/*
 * Applies .reg data to a registry, and turns registry keys back into .reg text and bytes. An
 * import runs through DecodeRegFile and ParseRegLines to a list of operations, which an Applier
 * carries out in file order inside an AtomicScope. Value operations act on the key opened last, so
 * the order of the list matters. When the scope ends with kRetry, the same list is applied again
 * from the start. Export is made of separate steps: ExportRegKey gives the text, EncodeRegFile its
 * bytes, and WriteBytesToFile puts them into a file.
 */
#include "regfile/reg_file.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <utility>

#include "platform/coding.h"
#include "platform/common/win_error_text.h"
#include "platform/text.h"
#include "regfile/reg_encoding.h"
#include "regfile/reg_path.h"
#include "regfile/reg_writer.h"

namespace dezodi::regfile {

using platform::DescribeWinError;
using platform::EnumKeyName;
using platform::KeyAccess;
using platform::Registry;
using platform::RegistryKey;
using platform::RegistryRoot;
using platform::WinError;

namespace {

// Brackets the writes of one run of an import. Left without End (an
// exception), it stores nothing.
class AtomicScope {
 public:
  explicit AtomicScope(Registry& registry) : registry_(registry) { registry_.BeginAtomicScope(); }
  ~AtomicScope() {
    if (ended_) return;
    // The scope is marked as failed before it is ended, so that EndAtomicScope sees an import cut
    // short and not a finished one.
    registry_.FailAtomicScope(WinError::kGenFailure);
    registry_.EndAtomicScope();
  }
  AtomicScope(const AtomicScope&) = delete;
  AtomicScope& operator=(const AtomicScope&) = delete;

  platform::ScopeResult End() {
    // Set before the call, so the destructor does not end the scope a second time, even if
    // EndAtomicScope throws.
    ended_ = true;
    return registry_.EndAtomicScope();
  }

 private:
  Registry& registry_;
  bool ended_ = false;
};

// A run that ends kRetry stored nothing; each hive can cause one run again.
constexpr int kMaxImportRuns = 3;

std::string RootText(RegistryRoot root) { return ToUtf8(RegRootName(root)); }

// A strict import writes all or nothing: every root it touches must take
// writes before the first one is made.
std::optional<RegIssue> CheckWriteAccess(Registry& registry,
                                         const std::vector<RegOperation>& operations) {
  // One flag for each root: it is probed once, by opening its empty path for writing, and an error
  // carries the line of the first operation that names it.
  bool checked[2] = {false, false};
  for (const auto& op : operations) {
    int index = op.root == RegistryRoot::kLocalMachine ? 0 : 1;
    if (checked[index]) continue;
    checked[index] = true;
    std::unique_ptr<RegistryKey> key;
    WinError rc = registry.OpenKey(op.root, ZELString(), KeyAccess::kWrite, &key);
    if (rc != WinError::kSuccess)
      return RegIssue{op.line, "cannot write " + RootText(op.root) + ": " + DescribeWinError(rc)};
  }
  return std::nullopt;
}

// Why a scope that ended kFailed stored nothing, or only part.
RegIssue StoreFailure(const platform::ScopeResult& end) {
  std::string text = "the import could not be stored";
  if (!end.hive.empty()) text += ": " + end.hive;
  text += ": " + DescribeWinError(end.error);
  for (RegistryRoot root : end.stored)
    text += "; " + RootText(root) + " holds its part of the import";
  // When something was stored, the other root is named as holding none of it: with kLocalMachine
  // alone in `stored`, the text ends with kCurrentUser. When nothing was stored, neither clause
  // appears.
  for (RegistryRoot root : {RegistryRoot::kLocalMachine, RegistryRoot::kCurrentUser}) {
    bool kept = false;
    for (RegistryRoot stored : end.stored) kept = kept || stored == root;
    if (!end.stored.empty() && !kept) text += ", " + RootText(root) + " none of it";
  }
  return RegIssue{0, text};
}

// Splits at the last backslash: "Software\A\B" returns "Software\A" and sets `last` to "B".
// "Software" returns the empty path, which stands for the root itself. `last` is empty when the
// path is empty or ends in a backslash.
ZELString Parent(const ZELString& path, ZELString* last) {
  size_t sep = path.rfind(static_cast<ZELCHAR>('\\'));
  if (sep == ZELString::npos) {
    *last = path;
    return ZELString();
  }
  *last = path.substr(sep + 1);
  return path.substr(0, sep);
}

// Deletes `path` and everything below it, deepest keys first, without
// recursion: for registries that cannot delete a tree at once. Each level
// opens its path from the root, so this is quadratic in the depth.
WinError DeleteTreeByWalking(Registry& registry, RegistryRoot root, const ZELString& path) {
  // The stack is the chain of keys from `path` down to the one being emptied. For A with children
  // B and C it grows to A, A\B; B is deleted and popped, then A is looked at again and C follows.
  // Since each child found is deleted before its parent is listed again, index 0 is the right one
  // every time.
  std::vector<ZELString> stack{path};
  while (!stack.empty()) {
    ZELString current = stack.back();
    std::unique_ptr<RegistryKey> key;
    WinError rc = registry.OpenKey(root, current, KeyAccess::kReadWrite, &key);
    // A start key that is missing counts as deleted; a key further down that vanished after it was
    // listed ends the walk with the error.
    if (rc == WinError::kFileNotFound && current == path) return WinError::kSuccess;
    if (rc != WinError::kSuccess) return rc;
    ZELString name;
    rc = EnumKeyName(registry, *key, 0, kNameRoom, &name);
    if (rc == WinError::kSuccess) {
      stack.push_back(current + ZELString(1, '\\') + name);
      continue;
    }
    if (rc != WinError::kNoMoreItems) return rc;
    // Closed first, so that the walk does not itself hold open the key it is about to delete.
    key.reset();
    ZELString last;
    ZELString parent_path = Parent(current, &last);
    std::unique_ptr<RegistryKey> parent;
    rc = registry.OpenKey(root, parent_path, KeyAccess::kReadWrite, &parent);
    if (rc == WinError::kSuccess) rc = registry.DeleteKey(*parent, last);
    if (rc != WinError::kSuccess) return rc;
    stack.pop_back();
  }
  return WinError::kSuccess;
}

// Deletes `path` and everything below it. A missing key is no error.
WinError DeleteTree(Registry& registry, RegistryRoot root, const ZELString& path) {
  ZELString last;
  ZELString parent_path = Parent(path, &last);
  if (last.empty()) return DeleteTreeByWalking(registry, root, path);
  std::unique_ptr<RegistryKey> parent;
  WinError rc = registry.OpenKey(root, parent_path, KeyAccess::kRead, &parent);
  if (rc == WinError::kSuccess) rc = registry.DeleteTree(*parent, last);
  // Either the parent or the key itself is missing, and in both cases there is nothing to delete.
  if (rc == WinError::kFileNotFound) return WinError::kSuccess;
  if (rc == WinError::kCallNotImplemented) return DeleteTreeByWalking(registry, root, path);
  return rc;
}

// Carries out operations one at a time and counts the successes in the report. `key_` links them:
// kOpenKey sets it, and the value operations after it use it.
class Applier {
 public:
  Applier(Registry& registry, bool lenient, RegImportReport* report)
      : registry_(registry), lenient_(lenient), report_(report) {}

  // False when a strict import must stop.
  bool Apply(const RegOperation& op) {
    switch (op.kind) {
      case RegOperation::Kind::kOpenKey: {
        key_.reset();
        WinError rc = registry_.CreateKey(op.root, op.path, KeyAccess::kReadWrite, &key_);
        if (rc != WinError::kSuccess) {
          // With no key left open, the values listed under a key that could not be created are
          // refused one by one and do not land in the key before it.
          key_.reset();
          return Fail(op.line, "cannot create " + ToUtf8(RegFullPath(op.root, op.path)) + ": " +
                                   DescribeWinError(rc));
        }
        ++report_->keys;
        return true;
      }
      case RegOperation::Kind::kDeleteKey: {
        // The open key may lie in the tree about to go, so it is closed. Value operations are then
        // refused until the next kOpenKey.
        key_.reset();
        WinError rc = DeleteTree(registry_, op.root, op.path);
        if (rc != WinError::kSuccess) {
          return Fail(op.line, "cannot delete " + ToUtf8(RegFullPath(op.root, op.path)) + ": " +
                                   DescribeWinError(rc));
        }
        ++report_->deletions;
        return true;
      }
      case RegOperation::Kind::kSetValue: {
        if (!key_) return Fail(op.line, "no key to write the value to");
        WinError rc = registry_.SetValue(*key_, op.name, op.type, op.data.data(),
                                         static_cast<uint32_t>(op.data.size()));
        if (rc != WinError::kSuccess) {
          return Fail(op.line,
                      "cannot write value \"" + ToUtf8(op.name) + "\": " + DescribeWinError(rc));
        }
        ++report_->values;
        return true;
      }
      case RegOperation::Kind::kDeleteValue: {
        if (!key_) return Fail(op.line, "no key to delete the value from");
        WinError rc = registry_.DeleteValue(*key_, op.name);
        // A value that is already gone is the wanted outcome, so it counts as a deletion.
        if (rc != WinError::kSuccess && rc != WinError::kFileNotFound) {
          return Fail(op.line,
                      "cannot delete value \"" + ToUtf8(op.name) + "\": " + DescribeWinError(rc));
        }
        ++report_->deletions;
        return true;
      }
    }
    return true;
  }

 private:
  // Settles what a refused operation means: a lenient import keeps it as a warning and goes on, a
  // strict one records it as the error and stops at the false returned here.
  bool Fail(int line, std::string text) {
    if (lenient_) {
      report_->warnings.push_back({line, std::move(text)});
      return true;
    }
    report_->error = RegIssue{line, std::move(text)};
    return false;
  }

  Registry& registry_;
  const bool lenient_;
  RegImportReport* report_;
  std::unique_ptr<RegistryKey> key_;
};

}  // namespace

RegImportReport ImportRegData(Registry& registry, std::string_view bytes, bool lenient) {
  RegImportReport report;
  RegDecodeResult decoded = DecodeRegFile(bytes, lenient);
  if (!decoded.ok) {
    report.error = RegIssue{decoded.error_line, decoded.error};
    return report;
  }
  RegParseResult parsed = ParseRegLines(decoded.lines, lenient);
  report.format = parsed.format;
  // Kept apart from the report, because each run starts its warnings from this list again.
  std::vector<RegIssue> parse_warnings = std::move(parsed.warnings);
  report.warnings = parse_warnings;
  report.error = std::move(parsed.error);
  report.errors = std::move(parsed.errors);
  if (report.error && !lenient) return report;
  // A strict import gets here only without a parse error, so this assignment overwrites none.
  if (!lenient) report.error = CheckWriteAccess(registry, parsed.operations);
  // With no operations no scope is opened. A file without errors then reports kAll, though nothing
  // was written; a lenient import whose error left no operations reports kNothing.
  if (parsed.operations.empty() || (report.error && !lenient)) {
    report.ok = !report.error.has_value();
    report.stored = report.ok ? RegImportReport::Stored::kAll : RegImportReport::Stored::kNothing;
    return report;
  }
  // The line that stopped a lenient import stays its error.
  const std::optional<RegIssue> parse_error = report.error;
  for (int run = 1;; ++run) {
    // A repeated run must report itself alone: without the reset, five values applied in two runs
    // would count as ten.
    report.keys = report.values = report.deletions = 0;
    report.warnings = parse_warnings;
    report.error = parse_error;
    AtomicScope scope(registry);
    // Made anew for each run, so that no key opened in the run before is written to.
    Applier applier(registry, lenient, &report);
    bool applied = true;
    for (const auto& op : parsed.operations) {
      if (!applier.Apply(op)) {
        applied = false;
        break;
      }
    }
    // Strict: a refused operation undoes the whole import.
    if (!applied) registry.FailAtomicScope(WinError::kGenFailure);
    platform::ScopeResult end = scope.End();
    // With a limit of 3, runs 1 and 2 may be repeated; a kRetry from run 3 falls through and
    // becomes an error below.
    if (end.end == platform::ScopeEnd::kRetry && run < kMaxImportRuns) continue;
    if (end.end == platform::ScopeEnd::kCommitted) {
      report.stored = RegImportReport::Stored::kAll;
    } else if (!applied) {
      // The Applier has already set the error to the refused operation, which tells more than the
      // kGenFailure given to the scope.
      report.stored = RegImportReport::Stored::kNothing;
    } else {
      // Every operation was gone through but the scope did not commit. That outweighs a lenient
      // import's parse error, which is replaced here.
      report.error = end.end == platform::ScopeEnd::kRetry
                         ? RegIssue{0, "other processes kept changing the registry"}
                         : StoreFailure(end);
      report.stored =
          end.stored.empty() ? RegImportReport::Stored::kNothing : RegImportReport::Stored::kPart;
      report.kept = end.stored;
    }
    break;
  }
  // Warnings alone leave the import ok. A lenient import stopped by a line is not ok, even when
  // what came of it was stored and `stored` is kAll.
  report.ok = !report.error.has_value();
  return report;
}

RegImportReport ImportRegFile(Registry& registry, const std::string& utf8_path, bool lenient) {
  // Binary mode hands the bytes to the decoder unchanged; translating line ends would damage
  // UTF-16 text.
  std::ifstream in(std::filesystem::u8path(utf8_path), std::ios::binary);
  if (!in) {
    RegImportReport report;
    report.error = RegIssue{0, "cannot open " + utf8_path};
    return report;
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    RegImportReport report;
    report.error = RegIssue{0, "cannot read " + utf8_path};
    return report;
  }
  return ImportRegData(registry, bytes, lenient);
}

std::string FormatRegIssue(const RegIssue& issue) {
  if (issue.line <= 0) return issue.text;
  return "line " + std::to_string(issue.line) + ": " + issue.text;
}

bool ExportRegKey(Registry& registry, const ZELString& key_text, RegFormat format, ZELString* text,
                  std::string* error) {
  return WriteRegKeyTree(registry, key_text, format, text, error);
}

std::string EncodeRegFile(const ZELString& text, RegFormat format) {
  if (format == RegFormat::kRegedit4) return ToCp1252(text);
  // The mark must be in place before the text is appended behind it; DecodeRegFile recognises
  // UTF-16LE by these two bytes.
  std::string out = "\xFF\xFE";
  AppendUtf16Le(text, &out);
  return out;
}

bool WriteBytesToFile(const std::string& utf8_path, const std::string& bytes) {
  std::ofstream out(std::filesystem::u8path(utf8_path), std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes what is still buffered, so a full disk may show only now; the state is
  // therefore tested after it.
  out.close();
  return !out.fail();
}

}  // namespace dezodi::regfile
