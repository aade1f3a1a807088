// Private-profile reading on POSIX: our own parser over files, with a small
// cache of parsed files that is checked against the file at every read.
#ifndef DEZODI_PLATFORM_POSIX_PROFILE_POSIX_H_
#define DEZODI_PLATFORM_POSIX_PROFILE_POSIX_H_

#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/common/profile_parser.h"
#include "platform/profile.h"

namespace dezodi::platform {

// Paths follow ToPosixPath (path_posix.h). What a path names decides the
// answer, as with the Windows API:
// - a regular file: its parsed text;
// - nothing, in a directory that exists: an empty file;
// - anything else (a directory, a missing directory on the way, a file that
//   cannot be opened or read, a device): the default with its quotes kept.
// A parsed file is reused only while a stat of the path shows the same
// device, inode, size, modification and change time (nanoseconds), so a
// changed file is seen at the next read. A file modified just before it was
// read is not kept (it is parsed again at every read until it is older): a
// second write within the same tick of the file system's clock would leave
// the same times. A file whose modification time has a fraction of a second
// comes from a clock of milliseconds at most and is kept once it is
// kRacyFineNanoseconds old; whole seconds may come from a clock of one or
// two seconds (FAT), so such a file waits kRacySeconds. Within a call scope each path is looked at
// once: the scope's later reads of it reuse that answer (the stat of every read would otherwise
// cost more than the rest of the read), and the sections it asked for last are not searched again.
// Thread-safe; a call scope belongs to the thread that began it, and other threads meanwhile read
// as outside a call.
class PosixProfileReader : public ProfileReader {
 public:
  static constexpr size_t kDefaultMaxFiles = 16;
  static constexpr size_t kDefaultMaxBytes = size_t{64} << 20;
  static constexpr time_t kRacySeconds = 2;
  static constexpr long kRacyFineNanoseconds = 100 * 1000 * 1000;

  PosixProfileReader() : PosixProfileReader(kDefaultMaxFiles, kDefaultMaxBytes) {}
  // Keeps at most `max_files` parsed files holding `max_bytes` together
  // (least recently used go first); a larger file is never kept.
  PosixProfileReader(size_t max_files, size_t max_bytes);

  uint32_t ReadProfileInt(const ZELString& section, const ZELString& key, int32_t default_value,
                          const ZELString& file) override;
  uint32_t ReadProfileText(const ZELString& section, const ZELString& key,
                           const ZELString& default_text, ZELCHAR* buffer, uint32_t buffer_chars,
                           const ZELString& file) override;

  void BeginCallScope() override;
  void EndCallScope() override;

  // Calls on_text with the bytes of `file` when it reads as a whole
  // all-ASCII file, opened and checked as a keyed read opens it (the call
  // scope's version of it, parsed and kept as usual); false, without a
  // call, when it is not such a file (missing, unreadable, other text,
  // longer than is read).
  bool WithAsciiText(const ZELString& file,
                     const std::function<void(std::string_view text)>& on_text);

  // How many times a file was read and parsed (tests and benchmarks).
  uint64_t parse_count() const;

 private:
  struct FileIdentity {
    dev_t device;
    ino_t inode;
    off_t size;
    timespec modified;
    timespec changed;
    bool operator==(const FileIdentity& other) const;
  };
  struct CacheEntry {
    std::string path;
    FileIdentity identity;
    std::shared_ptr<const ProfileDocument> document;
    // What it was counted as when kept: it grows as its sections are first
    // read, and the budget takes back what it was given.
    size_t bytes;
  };
  enum class State { kDocument, kMissing, kUnopenable };
  struct Opened {
    State state;
    std::shared_ptr<const ProfileDocument> document;
  };

  // A section the current call scope found (or not) in a file, by the name
  // the caller gave, kept in place: a scattered read that misses it costs
  // a copy of a few characters, no allocation.
  struct SectionSeen {
    static constexpr size_t kMaxChars = 32;  // a longer name is looked up every time
    uint32_t size = UINT32_MAX;              // none yet: no name is this long
    bool found = false;
    ProfileDocument::Section section{};
    ZELCHAR name[kMaxChars];
  };
  // What the current call scope found at a file name it has read.
  struct ScopeFile {
    ZELString name;  // as the caller gave it
    std::string path;
    Opened opened;
    // The sections it asked for last: a call reads one section, often
    // back and forth with another.
    std::array<SectionSeen, 2> sections{};
    size_t next_section = 0;
  };

  static FileIdentity IdentityOf(const struct stat& st);
  // Whether a file modified at `modified` and read at `started` may be kept.
  static bool Settled(const timespec& modified, const timespec& started);

  // The answer of one read: `answer(state, document, section)`; the
  // document is there in State::kDocument only, the section when found.
  template <class Answer>
  uint32_t Read(const ZELString& file, const ZELString& section, const Answer& answer);
  // Whether this thread's call scope is open; only that thread uses
  // scope_files_.
  bool OwnsScope() const;
  ScopeFile* FindInScope(const ZELString& file);
  // FindSection in a document the scope has open, from what it found last.
  static bool SectionIn(ScopeFile& seen, const ZELString& section, ProfileDocument::Section* found);
  // SectionIn of a section the scope has not kept: looked up, and kept in
  // place of the one asked for least lately.
  static bool NewSectionIn(ScopeFile& seen, const ZELString& section,
                           ProfileDocument::Section* found);
  std::string PosixPathOf(const ZELString& file);
  Opened Open(const ZELString& file, bool in_scope);
  Opened OpenAndCheck(const std::string& path);
  Opened OpenFromCache(const std::string& path, const FileIdentity& identity);
  Opened ParseFile(const std::string& path);
  void Remember(const std::string& path, const FileIdentity& identity,
                std::shared_ptr<const ProfileDocument> document);

  const size_t max_files_;
  const size_t max_bytes_;
  mutable std::mutex mutex_;
  std::list<CacheEntry> entries_;  // most recently used first
  size_t cached_bytes_ = 0;
  static constexpr size_t kRecentPaths = 4;
  // Names lately converted and their POSIX paths, most recent first.
  std::array<std::pair<ZELString, std::string>, kRecentPaths> recent_paths_;
  uint64_t parse_count_ = 0;
  // The thread whose call scope is open (none: no scope), its nesting, and
  // what that scope found; the list is touched by that thread alone.
  std::atomic<std::thread::id> scope_owner_{};
  int scope_depth_ = 0;
  std::vector<ScopeFile> scope_files_;
};

}  // namespace dezodi::platform

#endif  // DEZODI_PLATFORM_POSIX_PROFILE_POSIX_H_
