#include "platform/posix/profile_posix.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <utility>

#include "platform/common/profile_decoding.h"
#include "platform/posix/path_posix.h"
#include "platform/posix/unique_fd.h"

namespace dezodi::platform {
namespace {

constexpr size_t kReadChunk = 64 * 1024;

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Nothing at the path: the Windows API reads a missing file in an existing
// directory as empty ("file not found"), but answers a missing directory on
// the way ("path not found") like a file it cannot open.
bool IsMissingFile(const std::string& path, int error) {
  if (error != ENOENT) return false;
  struct stat st;
  std::string parent = ParentDirectory(path);
  return stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool SameText(const ZELString& a, const ZELString& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(ZELCHAR)) == 0;
}

// Reads to the end of the file or to `limit` bytes, whichever comes first;
// the size from stat is only a hint, since the file may change meanwhile.
bool ReadUpTo(int fd, size_t limit, size_t size_hint, std::string* bytes) {
  bytes->reserve(std::min(limit, size_hint));
  while (bytes->size() < limit) {
    const size_t old_size = bytes->size();
    size_t room = bytes->capacity() - old_size;
    // At the expected end, look for more with a small buffer: growing the
    // whole one just to learn that the file ends would double it.
    char probe[4096];
    if (room == 0) {
      ssize_t got = read(fd, probe, std::min(sizeof probe, limit - old_size));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return false;
      if (got == 0) break;
      bytes->append(probe, static_cast<size_t>(got));  // the file grew
      continue;
    }
    size_t want = std::min({kReadChunk, limit - old_size, room});
    bytes->resize(old_size + want);
    ssize_t got = read(fd, &(*bytes)[old_size], want);
    if (got < 0 && errno == EINTR) {
      bytes->resize(old_size);
      continue;
    }
    if (got < 0) return false;
    bytes->resize(old_size + static_cast<size_t>(got));
    if (got == 0) break;
  }
  return true;
}

// One read(2) into `buffer`, retried when interrupted; -1 on an error.
ssize_t ReadSome(int fd, char* buffer, size_t size) {
  for (;;) {
    ssize_t got = read(fd, buffer, size);
    if (got >= 0 || errno != EINTR) return got;
  }
}

// Reads and decodes up to `limit` bytes of the file. An 8-bit file (the
// usual kind) is decoded chunk by chunk as it is read, so its bytes are
// never held beside its text, which takes twice their size; a file with a
// byte order mark is read whole, then decoded.
bool ReadText(int fd, size_t limit, size_t size_hint, ZELString* text) {
  std::string chunk(std::min(limit, kReadChunk), '\0');
  size_t held = 0;  // bytes at the start of chunk not decoded yet
  size_t total = 0;
  bool at_end = false;
  // The first bytes decide the encoding.
  while (held < 3 && !at_end) {
    ssize_t got = ReadSome(fd, &chunk[held], chunk.size() - held);
    if (got < 0) return false;
    at_end = got == 0;
    held += static_cast<size_t>(got);
  }
  total = held;
  if (!IsEightBitProfileText(std::string_view(chunk).substr(0, held))) {
    chunk.resize(held);
    if (!at_end && !ReadUpTo(fd, limit, size_hint, &chunk)) return false;
    *text = DecodeProfileText(chunk);
    return true;
  }
  text->reserve(std::min(limit, size_hint));
  for (;;) {
    if (total >= limit) at_end = true;
    size_t used = DecodeEightBitProfileText(std::string_view(chunk).substr(0, held), at_end, text);
    if (at_end) return true;
    // The few bytes of a sequence the chunk cut go first in the next one.
    std::copy(chunk.begin() + static_cast<ptrdiff_t>(used),
              chunk.begin() + static_cast<ptrdiff_t>(held), chunk.begin());
    held -= used;
    ssize_t got = ReadSome(fd, &chunk[held], std::min(chunk.size() - held, limit - total));
    if (got < 0) return false;
    at_end = got == 0;
    held += static_cast<size_t>(got);
    total += static_cast<size_t>(got);
  }
}

// Reads and parses the file, keeping no more than its text at any time. The
// usual file is all ASCII and is kept as its bytes; another 8-bit file is
// read again from its start and decoded as it is read.
std::shared_ptr<const ProfileDocument> ReadDocument(int fd, size_t size_hint) {
  const size_t limit = ProfileDocument::kMaxBytes;
  std::string bytes;
  if (!ReadUpTo(fd, limit, size_hint, &bytes)) return nullptr;
  if (!IsEightBitProfileText(bytes))
    return std::make_shared<const ProfileDocument>(
        ProfileDocument::FromText(DecodeProfileText(bytes)));
  if (ProfileDocument::IsAsciiText(bytes))
    return std::make_shared<const ProfileDocument>(
        ProfileDocument::FromAsciiText(std::move(bytes)));
  std::string().swap(bytes);
  ZELString text;
  if (lseek(fd, 0, SEEK_SET) != 0 || !ReadText(fd, limit, size_hint, &text)) return nullptr;
  return std::make_shared<const ProfileDocument>(ProfileDocument::FromText(std::move(text)));
}

}  // namespace

bool PosixProfileReader::FileIdentity::operator==(const FileIdentity& other) const {
  return device == other.device && inode == other.inode && size == other.size &&
         SameTime(modified, other.modified) && SameTime(changed, other.changed);
}

PosixProfileReader::PosixProfileReader(size_t max_files, size_t max_bytes)
    : max_files_(max_files), max_bytes_(max_bytes) {}

PosixProfileReader::FileIdentity PosixProfileReader::IdentityOf(const struct stat& st) {
  return FileIdentity{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

uint32_t PosixProfileReader::ReadProfileInt(const ZELString& section, const ZELString& key,
                                            int32_t default_value, const ZELString& file) {
  return Read(
      file, section,
      [&](State state, const ProfileDocument* document, const ProfileDocument::Section* found) {
        if (document != nullptr) return document->ReadIntIn(found, key, default_value);
        if (state == State::kMissing)
          return platform::ReadProfileInt(nullptr, ZELString(), key, default_value);
        return ReadUnopenableProfileInt(default_value);
      });
}

uint32_t PosixProfileReader::ReadProfileText(const ZELString& section, const ZELString& key,
                                             const ZELString& default_text, ZELCHAR* buffer,
                                             uint32_t buffer_chars, const ZELString& file) {
  // Nothing can be written, so the file need not be looked at.
  if (buffer == nullptr || buffer_chars == 0) return 0;
  return Read(
      file, section,
      [&](State state, const ProfileDocument* document, const ProfileDocument::Section* found) {
        if (document != nullptr)
          return document->ReadTextIn(found, key, default_text, buffer, buffer_chars);
        if (state == State::kMissing)
          return platform::ReadProfileText(nullptr, ZELString(), key, default_text, buffer,
                                           buffer_chars);
        return ReadUnopenableProfileText(default_text, buffer, buffer_chars);
      });
}

template <class Answer>
uint32_t PosixProfileReader::Read(const ZELString& file, const ZELString& section,
                                  const Answer& answer) {
  // Within the call scope of this thread a file already looked at answers
  // from memory, without a lock or converting its name: only this thread
  // ever touches the scope's list.
  const bool in_scope = OwnsScope();
  ScopeFile* seen = in_scope ? FindInScope(file) : nullptr;
  if (seen == nullptr) {
    Opened opened = Open(file, in_scope);
    if (in_scope) seen = FindInScope(file);
    if (seen == nullptr) {
      if (opened.state != State::kDocument) return answer(opened.state, nullptr, nullptr);
      ProfileDocument::Section found{};
      bool has = opened.document->FindSection(section, &found);
      return answer(State::kDocument, opened.document.get(), has ? &found : nullptr);
    }
  }
  const Opened& opened = seen->opened;
  if (opened.state != State::kDocument) return answer(opened.state, nullptr, nullptr);
  ProfileDocument::Section found{};
  bool has = SectionIn(*seen, section, &found);
  return answer(State::kDocument, opened.document.get(), has ? &found : nullptr);
}

bool PosixProfileReader::WithAsciiText(const ZELString& file,
                                       const std::function<void(std::string_view text)>& on_text) {
  const bool in_scope = OwnsScope();
  const ScopeFile* seen = in_scope ? FindInScope(file) : nullptr;
  const Opened opened = seen ? seen->opened : Open(file, in_scope);
  if (opened.state != State::kDocument) return false;
  const std::string* text = opened.document->ascii_text();
  // A file of kMaxBytes may have been cut.
  if (text == nullptr || text->size() >= ProfileDocument::kMaxBytes) return false;
  on_text(*text);
  return true;
}

bool PosixProfileReader::OwnsScope() const {
  return scope_owner_.load(std::memory_order_acquire) == std::this_thread::get_id();
}

PosixProfileReader::ScopeFile* PosixProfileReader::FindInScope(const ZELString& file) {
  for (ScopeFile& seen : scope_files_)
    if (SameText(seen.name, file)) return &seen;
  return nullptr;
}

// The hit is the common case, kept small enough to go inline in a read.
inline bool PosixProfileReader::SectionIn(ScopeFile& seen, const ZELString& section,
                                          ProfileDocument::Section* found) {
  const size_t size = section.size();
  // No name kept is longer than kMaxChars, so a longer one goes on below.
  for (const SectionSeen& known : seen.sections) {
    // The first unit tells most names of one length apart without a call.
    if (known.size != size || (size > 0 && known.name[0] != section[0]) ||
        std::memcmp(known.name, section.data(), size * sizeof(ZELCHAR)) != 0)
      continue;
    *found = known.section;
    return known.found;
  }
  return NewSectionIn(seen, section, found);
}

bool PosixProfileReader::NewSectionIn(ScopeFile& seen, const ZELString& section,
                                      ProfileDocument::Section* found) {
  const ProfileDocument& document = *seen.opened.document;
  const size_t size = section.size();
  // A longer name is looked up every time.
  if (size > SectionSeen::kMaxChars) return document.FindSection(section, found);
  SectionSeen& slot = seen.sections[seen.next_section];
  seen.next_section = (seen.next_section + 1) % seen.sections.size();
  slot.size = static_cast<uint32_t>(size);
  std::memcpy(slot.name, section.data(), size * sizeof(ZELCHAR));
  slot.found = document.FindSection(section, &slot.section);
  *found = slot.section;
  return slot.found;
}

uint64_t PosixProfileReader::parse_count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return parse_count_;
}

// The library names the same few files at every read of an operation,
// dozens of times (a default value read goes back and forth between the
// data file and the strings file): conversions are kept for the last few
// names, most recent first.
std::string PosixProfileReader::PosixPathOf(const ZELString& file) {
  std::lock_guard<std::mutex> lock(mutex_);
  size_t i = 0;
  while (i + 1 < kRecentPaths && recent_paths_[i].first != file) ++i;
  if (recent_paths_[i].first != file || recent_paths_[i].second.empty())
    recent_paths_[i] = {file, ToPosixPath(file)};
  std::rotate(recent_paths_.begin(), recent_paths_.begin() + static_cast<ptrdiff_t>(i),
              recent_paths_.begin() + static_cast<ptrdiff_t>(i) + 1);
  return recent_paths_[0].second;
}

// A call scope belongs to the thread that began it; calls of other threads
// meanwhile read as outside a scope (every read looks at the file).
void PosixProfileReader::BeginCallScope() {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::thread::id me = std::this_thread::get_id();
  const std::thread::id owner = scope_owner_.load(std::memory_order_relaxed);
  if (owner == std::thread::id()) {
    scope_owner_.store(me, std::memory_order_release);
    scope_depth_ = 1;
  } else if (owner == me) {
    ++scope_depth_;
  }
}

void PosixProfileReader::EndCallScope() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (scope_owner_.load(std::memory_order_relaxed) != std::this_thread::get_id()) return;
  if (--scope_depth_ > 0) return;
  scope_files_.clear();
  scope_owner_.store(std::thread::id(), std::memory_order_release);
}

PosixProfileReader::Opened PosixProfileReader::Open(const ZELString& file, bool in_scope) {
  const std::string path = PosixPathOf(file);
  if (in_scope) {
    // Another name for a path the scope has seen: the same answer, so the
    // call still sees one version of the file.
    for (const ScopeFile& seen : scope_files_) {
      if (seen.path != path) continue;
      Opened opened = seen.opened;
      scope_files_.push_back(ScopeFile{file, path, opened});
      return opened;
    }
  }
  Opened opened = OpenAndCheck(path);
  // A call reads a handful of files: a list is enough.
  if (in_scope && !FindInScope(file)) scope_files_.push_back(ScopeFile{file, path, opened});
  return opened;
}

PosixProfileReader::Opened PosixProfileReader::OpenAndCheck(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0)
    return {IsMissingFile(path, errno) ? State::kMissing : State::kUnopenable, nullptr};
  if (!S_ISREG(st.st_mode)) return {State::kUnopenable, nullptr};
  Opened cached = OpenFromCache(path, IdentityOf(st));
  if (cached.document) return cached;
  return ParseFile(path);
}

PosixProfileReader::Opened PosixProfileReader::OpenFromCache(const std::string& path,
                                                             const FileIdentity& identity) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = std::find_if(entries_.begin(), entries_.end(),
                         [&](const CacheEntry& entry) { return entry.path == path; });
  if (it == entries_.end()) return {State::kDocument, nullptr};
  if (!(it->identity == identity)) {
    cached_bytes_ -= it->bytes;
    entries_.erase(it);
    return {State::kDocument, nullptr};
  }
  entries_.splice(entries_.begin(), entries_, it);
  return {State::kDocument, it->document};
}

PosixProfileReader::Opened PosixProfileReader::ParseFile(const std::string& path) {
  timespec started{};
  clock_gettime(CLOCK_REALTIME, &started);
  // Non-blocking, so that a FIFO put in the file's place cannot hang the
  // reader; it is refused below as not a regular file.
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd.valid())
    return {IsMissingFile(path, errno) ? State::kMissing : State::kUnopenable, nullptr};
  struct stat st;
  if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return {State::kUnopenable, nullptr};
  std::shared_ptr<const ProfileDocument> document =
      ReadDocument(fd.get(), static_cast<size_t>(st.st_size));
  if (!document) return {State::kUnopenable, nullptr};

  // The identity is the one of the descriptor that was read, taken before
  // reading: a change during the read moves the times past it.
  // A file written just before the read could be written again within the
  // same tick of the file system's clock without its times moving; only a
  // file modified a while before the read is kept.
  FileIdentity identity = IdentityOf(st);
  Remember(path, identity, Settled(identity.modified, started) ? document : nullptr);
  return {State::kDocument, document};
}

// Written with `started` (now) on one side, so no file time can overflow.
bool PosixProfileReader::Settled(const timespec& modified, const timespec& started) {
  if (modified.tv_nsec == 0) return modified.tv_sec < started.tv_sec - kRacySeconds;
  // Local file systems on Linux keep times from a clock of 10 ms at most.
  if (modified.tv_sec < started.tv_sec - 1) return true;
  if (modified.tv_sec > started.tv_sec) return false;
  const long nanos = 1000L * 1000 * 1000;
  const long age = static_cast<long>(started.tv_sec - modified.tv_sec) * nanos +
                   (started.tv_nsec - modified.tv_nsec);
  return age > kRacyFineNanoseconds;
}

void PosixProfileReader::Remember(const std::string& path, const FileIdentity& identity,
                                  std::shared_ptr<const ProfileDocument> document) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++parse_count_;
  auto it = std::find_if(entries_.begin(), entries_.end(),
                         [&](const CacheEntry& entry) { return entry.path == path; });
  if (it != entries_.end()) {
    cached_bytes_ -= it->bytes;
    entries_.erase(it);
  }
  if (!document || max_files_ == 0) return;
  size_t bytes = document->memory_bytes();
  if (bytes > max_bytes_) return;
  while (!entries_.empty() &&
         (entries_.size() >= max_files_ || cached_bytes_ + bytes > max_bytes_)) {
    cached_bytes_ -= entries_.back().bytes;
    entries_.pop_back();
  }
  entries_.push_front(CacheEntry{path, identity, std::move(document), bytes});
  cached_bytes_ += bytes;
}

}  // namespace dezodi::platform
