// The native benchmarks: the workloads through the built libdezodi.so on
// generated fixtures, and their comparators (the registry floor of the
// generation, a profile reader without a cache), in one run.
//
//   dezodi_bench [--dezodi_library=<libdezodi.so>] [--dezodi_keep]
//                [Google Benchmark flags]
//   dezodi_bench --dezodi_write_fixture=<dir> --dezodi_functions=<N>
//                [--dezodi_data_bytes=<size of data.ini>]
//       writes one fixture (library copy, data files, seeded registry in
//       <dir>/registry) and exits, for measurements from outside.
//   dezodi_bench --dezodi_count=<W1_Generate|W1_Steady|W1_Limit|W1_LimitSteady>/<N>
//                [--dezodi_calls=<K>]
//       runs K counted calls for callgrind (bench/callgrind_ratios.sh).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_environment.h"
#include "bench/bench_fixture.h"
#include "bench/hashed_profile_reader.h"
#include "bench/naive_profile_reader.h"
#include "bench/registry_limit.h"
#include "bench/registry_trace.h"
#include "bench/trace_platform.h"
#include "bench/wal_commits.h"
#include "dezodi/dezodi.h"
#include "frame/library_state_test_helper.h"
#include "platform/posix/profile_posix.h"
#include "platform/posix/registry_posix.h"
#include "platform/text.h"

namespace dezodi::bench {
namespace {

namespace fs = std::filesystem;

constexpr int kSections = 1000;
constexpr size_t kLargeFileBytes = size_t{10} << 20;
constexpr int kExtraSchemes = 100;
constexpr int kKeysPerExtraScheme = 1000;

FixtureSpec Spec(int functions) {
  FixtureSpec spec;
  spec.functions = functions;
  return spec;
}

BenchEnvironment* g_environment = nullptr;
BenchEnvironment& Env() { return *g_environment; }

void CheckEqual(benchmark::State& state, int64_t got, int64_t expected, const char* what) {
  if (got == expected) return;
  std::string message =
      std::string(what) + " gave " + std::to_string(got) + ", not " + std::to_string(expected);
  state.SkipWithError(message.c_str());
}

// ---- commits per call, read from the hives' logs

struct Commits {
  int64_t user = -1;
  int64_t machine = -1;
};

// The most commits per hive that one call made, over a few calls, each
// starting with an empty per-user store (writing what a key already holds
// changes no page, and SQLite then commits nothing). A call during which a
// log started over is not counted.
// The most commits per hive that one call made, each after `prepare`.
template <typename Prepare, typename Call>
Commits MeasureCommits(const Fixture& fixture, Prepare prepare, Call call) {
  const std::string user = (fixture.registry_dir / "user.hive").string();
  const std::string machine = (fixture.registry_dir / "machine.hive").string();
  Commits most;
  for (int i = 0; i < 5; ++i) {
    prepare();
    WalState user_before = ReadWalState(user), machine_before = ReadWalState(machine);
    call();
    int64_t u = CommitsBetween(user_before, ReadWalState(user));
    int64_t m = CommitsBetween(machine_before, ReadWalState(machine));
    if (u < 0 || m < 0) continue;
    most.user = std::max(most.user, u);
    most.machine = std::max(most.machine, m);
  }
  return most;
}

template <typename Call>
Commits MeasureCommits(const Fixture& fixture, Call call) {
  return MeasureCommits(
      fixture, [&] { Env().ClearUserStore(fixture); }, call);
}

// A file open for reading, closed when it goes.
class UniqueFile {
 public:
  explicit UniqueFile(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~UniqueFile() {
    if (fd_ >= 0) close(fd_);
  }
  UniqueFile(const UniqueFile&) = delete;
  UniqueFile& operator=(const UniqueFile&) = delete;
  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Times `call` alone, each time after `prepare`.
template <typename Prepare, typename Call>
void TimeEach(benchmark::State& state, Prepare prepare, Call call) {
  for (auto _ : state) {
    prepare();
    auto start = std::chrono::steady_clock::now();
    bool ok = call();
    auto stop = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
    if (!ok) break;
  }
}

void ReportCommits(benchmark::State& state, const Commits& commits) {
  state.counters["commits_user"] = static_cast<double>(commits.user);
  state.counters["commits_machine"] = static_cast<double>(commits.machine);
}

// ---- W1: generation, nothing stored

// Every call starts with an empty per-user store, so that it writes the
// defaults of every function and the list (the library does not replace
// values a user has stored). Steady: every call finds the defaults stored
// by the call before, as every call after a host's first does; with
// nothing machine-wide it still reads the defaults and stores them again,
// unchanged.
void Generate(benchmark::State& state, const FixtureSpec& spec, bool steady = false) {
  const int n = spec.functions;
  const Exports& exports = Env().Use(spec);
  const Fixture& fixture = Env().FixtureFor(spec);
  const int64_t expected = int64_t{n} * fixture.spec.records;
  auto clear = [&] { Env().ClearUserStore(fixture); };
  auto prime = [&] {
    clear();
    exports.GetCommandCount(kGenerateScheme);
  };
  auto call = [&] { exports.GetCommandCount(kGenerateScheme); };
  ReportCommits(
      state, steady ? MeasureCommits(fixture, prime, call) : MeasureCommits(fixture, clear, call));
  if (steady) prime();
  TimeEach(
      state,
      [&] {
        if (!steady) clear();
      },
      [&] {
        int32_t count = exports.GetCommandCount(kGenerateScheme);
        if (count == expected) return true;
        CheckEqual(state, count, expected, "ZEL_cmd_GetCommandCount");
        return false;
      });
  state.counters["functions"] = n;
  state.counters["records"] = static_cast<double>(expected);
}

void BM_W1_Generate(benchmark::State& state) {
  Generate(state, Spec(static_cast<int>(state.range(0))));
}

// R = 16 records per function instead of 4.
void BM_W1_Records16(benchmark::State& state) {
  FixtureSpec spec = Spec(static_cast<int>(state.range(0)));
  spec.records = 16;
  Generate(state, spec);
}

// Hives grown by 100 other schemes' values (100,000 keys in each).
void BM_W1_LargeHives(benchmark::State& state) {
  FixtureSpec spec = Spec(static_cast<int>(state.range(0)));
  spec.extra_schemes = kExtraSchemes;
  spec.keys_per_scheme = kKeysPerExtraScheme;
  Generate(state, spec);
}

// A 10 MB data.ini: the generation reads the same sections from a file
// padded with sections it never asks for.
void BM_W1_LargeDataFile(benchmark::State& state) {
  FixtureSpec spec = Spec(static_cast<int>(state.range(0)));
  spec.data_file_bytes = kLargeFileBytes;
  Generate(state, spec);
}

void BM_W1_Steady(benchmark::State& state) {
  Generate(state, Spec(static_cast<int>(state.range(0))), /*steady=*/true);
}

// ---- the yardstick: the least registry work of one generation

void BM_W1_Limit(benchmark::State& state) {
  const FixtureSpec spec = Spec(static_cast<int>(state.range(0)));
  const Fixture& fixture = Env().FixtureFor(spec);
  Env().ClearUserStore(fixture);
  RegistryLimit limit(fixture.registry_dir.string(), spec);
  if (!limit.ok() || !limit.Run()) {
    state.SkipWithError("the yardstick could not run on the fixture's hives");
    return;
  }
  ReportCommits(state, MeasureCommits(fixture, [&] { limit.Run(); }));
  TimeEach(
      state, [&] { Env().ClearUserStore(fixture); },
      [&] {
        if (limit.Run()) return true;
        state.SkipWithError("the yardstick failed");
        return false;
      });
  state.counters["functions"] = spec.functions;
  state.counters["statements"] = limit.statements();
}

// The yardstick of W1_Steady: the defaults stored once by the yardstick
// itself, then the steady work.
void BM_W1_LimitSteady(benchmark::State& state) {
  const FixtureSpec spec = Spec(static_cast<int>(state.range(0)));
  const Fixture& fixture = Env().FixtureFor(spec);
  Env().ClearUserStore(fixture);
  RegistryLimit store(fixture.registry_dir.string(), spec);
  RegistryLimit limit(fixture.registry_dir.string(), spec, /*steady=*/true);
  auto prime = [&] {
    Env().ClearUserStore(fixture);
    return store.Run();
  };
  if (!store.ok() || !limit.ok() || !prime() || !limit.Run()) {
    state.SkipWithError("the yardstick could not run on the fixture's hives");
    return;
  }
  ReportCommits(state, MeasureCommits(fixture, prime, [&] { limit.Run(); }));
  prime();
  TimeEach(
      state, [] {},
      [&] {
        if (limit.Run()) return true;
        state.SkipWithError("the yardstick failed");
        return false;
      });
  state.counters["functions"] = spec.functions;
  state.counters["statements"] = limit.statements();
}

// ---- the floor of W1: its registry calls replayed alone

struct RecordedCall {
  RegistryTrace trace;
  uint64_t profile_reads = 0;
};

// One generation for scheme kGenerateScheme through the exports compiled
// into this program, after a first one that loaded the function manager.
const RecordedCall& RecordGeneration(int n) {
  static std::map<int, std::unique_ptr<RecordedCall>> recorded;
  auto& slot = recorded[n];
  if (slot) return *slot;
  slot = std::make_unique<RecordedCall>();
  const Fixture& fixture = Env().FixtureFor(n);
  BenchEnvironment::PointRegistryAt(fixture);
  Env().ClearUserStore(fixture);
  auto platform =
      std::make_unique<TracePlatform>(FromUtf8(fixture.library().string()), slot->trace);
  TracePlatform* tracer = platform.get();
  LibraryStateTestHelper::Reload(std::move(platform));
  InitDEZODI();
  int32_t first = ZEL_cmd_GetCommandCount(kGenerateScheme);
  Env().ClearUserStore(fixture);
  slot->trace.ops.clear();
  tracer->reset_profile_reads();
  int32_t count = ZEL_cmd_GetCommandCount(kGenerateScheme);
  slot->profile_reads = tracer->profile_reads();
  // Closes the keys still held while the trace is alive.
  LibraryStateTestHelper::Reload();
  const int32_t expected = n * fixture.spec.records;
  if (first != expected || count != expected)
    BenchEnvironment::Fail("the recorded generation gave " + std::to_string(count) + " records");
  return *slot;
}

// ---- UpdateHKLM and GetActiveScheme, which enumerate keys

// Copies a generated per-user store of N functions machine-wide; every
// call after the first writes what the keys already hold.
void BM_W6_UpdateHKLM(benchmark::State& state) {
  FixtureSpec spec = Spec(static_cast<int>(state.range(0)));
  spec.variant = "update";
  const Exports& exports = Env().Use(spec);
  for (auto _ : state) {
    if (exports.UpdateHKLM(kGenerateScheme) != 1) {
      state.SkipWithError("ZEL_cmd_UpdateHKLM failed");
      break;
    }
  }
  state.counters["functions"] = spec.functions;
}

// The active scheme is the scheme key enumerated last.
void BM_W7_GetActiveScheme(benchmark::State& state) {
  FixtureSpec spec = Spec(16);
  spec.schemes = static_cast<int>(state.range(0));
  const Exports& exports = Env().Use(spec);
  std::vector<std::string> names;
  for (int i = 1; i <= spec.schemes; ++i) names.push_back(std::to_string(i));
  const int32_t expected = std::stoi(*std::max_element(names.begin(), names.end()));
  for (auto _ : state) {
    int32_t scheme = exports.GetActiveScheme();
    if (scheme != expected) {
      CheckEqual(state, scheme, expected, "ZEL_cmd_GetActiveScheme");
      break;
    }
  }
  state.counters["schemes"] = spec.schemes;
}

void BM_W1_Floor(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const RecordedCall& recorded = RecordGeneration(n);
  const Fixture& fixture = Env().FixtureFor(n);
  BenchEnvironment::PointRegistryAt(fixture);
  platform::PosixRegistry registry;
  TraceReplayer replayer(recorded.trace);
  replayer.Run(registry);  // opens the hives, prepares the statements
  ReportCommits(state, MeasureCommits(fixture, [&] { replayer.Run(registry); }));
  TimeEach(
      state, [&] { Env().ClearUserStore(fixture); },
      [&] {
        replayer.Run(registry);
        return true;
      });
  state.counters["functions"] = n;
  state.counters["profile_reads_replaced"] = static_cast<double>(recorded.profile_reads);
  state.counters["registry_ops"] = static_cast<double>(recorded.trace.ops.size());
  state.SetLabel(recorded.trace.Summary());
}

// ---- W1 through the exports compiled into this program: the library's
// profile reader, and the experiment that checks files once per call

void InProcessGeneration(benchmark::State& state, bool check_once_per_call) {
  const int n = static_cast<int>(state.range(0));
  const Fixture& fixture = Env().FixtureFor(n);
  BenchEnvironment::PointRegistryAt(fixture);
  LibraryStateTestHelper::Reload(std::make_unique<InProcessPlatform>(
      FromUtf8(fixture.library().string()), check_once_per_call));
  InitDEZODI();
  const int32_t expected = n * fixture.spec.records;
  if (ZEL_cmd_GetCommandCount(kGenerateScheme) != expected) {
    state.SkipWithError("the generation gave another number of records");
    return;
  }
  TimeEach(
      state, [&] { Env().ClearUserStore(fixture); },
      [&] { return ZEL_cmd_GetCommandCount(kGenerateScheme) == expected; });
  LibraryStateTestHelper::Reload();
  state.counters["functions"] = n;
}

void BM_W1_InProcess(benchmark::State& state) { InProcessGeneration(state, false); }
void BM_W1_OneCheckPerCall(benchmark::State& state) { InProcessGeneration(state, true); }

// ---- W2: a stored machine-wide list

void BM_W2_StoredList(benchmark::State& state) {
  const Exports& exports = Env().Use(64);
  ReportCommits(state, MeasureCommits(Env().FixtureFor(64),
                                      [&] { exports.GetCommandCount(kStoredListScheme); }));
  for (auto _ : state) {
    int32_t count = exports.GetCommandCount(kStoredListScheme);
    if (count != kStoredListRecords) {
      CheckEqual(state, count, kStoredListRecords, "ZEL_cmd_GetCommandCount");
      break;
    }
  }
}

// ---- W3: the function manager's one load

// The fixture of the first-load workloads: N functions, and a data.ini
// padded to `bytes` when that is not 0.
FixtureSpec FirstLoadSpec(int n, size_t bytes) {
  FixtureSpec spec = Spec(n);
  spec.data_file_bytes = bytes;
  return spec;
}

void FirstLoad(benchmark::State& state, size_t bytes) {
  const int n = static_cast<int>(state.range(0));
  // No other copy of the library may be loaded: it would be found first.
  Env().Unload();
  static std::map<std::pair<int, size_t>, Fixture> copies;
  const std::pair<int, size_t> which(n, bytes);
  if (!copies.count(which))
    copies[which] = Env().CopyFixture(Env().FixtureFor(FirstLoadSpec(n, bytes)),
                                      "load" + std::to_string(n) + "b" + std::to_string(bytes));
  const Fixture& fixture = copies[which];
  BenchEnvironment::PointRegistryAt(fixture);
  for (auto _ : state) {
    std::string error;
    auto library = LoadedLibrary::Load(fixture.library().string(), &error);
    if (!library) {
      state.SkipWithError(error.c_str());
      break;
    }
    library->exports().InitDEZODI();
    auto start = std::chrono::steady_clock::now();
    int32_t count = library->exports().GetFunctionCount();
    auto stop = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
    library.reset();
    if (count != n) {
      CheckEqual(state, count, n, "ZEL_func_GetFunctionCount");
      break;
    }
    if (BenchEnvironment::IsLoaded(fixture.library())) {
      state.SkipWithError("the library stayed loaded after dlclose: no first load to time");
      break;
    }
  }
  state.counters["functions"] = n;
}

void BM_W3_FirstLoad(benchmark::State& state) { FirstLoad(state, 0); }
void BM_W3_FirstLoadLargeFile(benchmark::State& state) { FirstLoad(state, kLargeFileBytes); }

// Reads the file at `path` into memory not touched before and adds the
// times it finds `wanted` in it to *found.
bool ReadAndCount(const std::string& path, char wanted, int64_t* found) {
  UniqueFile file(path);
  struct stat st;
  if (!file.ok() || fstat(file.fd(), &st) != 0) return false;
  const size_t size = static_cast<size_t>(st.st_size);
  std::unique_ptr<char[]> text(new char[size]);
  size_t got = 0;
  while (got < size) {
    const ssize_t r = read(file.fd(), text.get() + got, size - got);
    if (r <= 0) return false;
    got += static_cast<size_t>(r);
  }
  int64_t count = 0;
  for (const char* at = text.get();
       (at = static_cast<const char*>(std::memchr(at, wanted, text.get() + size - at))); ++at)
    ++count;
  benchmark::DoNotOptimize(count);
  *found += count;
  return true;
}

// The yardstick of the first load: the fixture's data.ini read into memory
// the library has not touched before, and its line breaks found, once. A
// first load cannot do less: it must read the whole file and see where
// its lines are.
void ReadAndScan(benchmark::State& state, size_t bytes) {
  const int n = static_cast<int>(state.range(0));
  const std::string path =
      (Env().FixtureFor(FirstLoadSpec(n, bytes)).dir / "data" / "data.ini").string();
  int64_t lines = -1;
  TimeEach(
      state, [] {},
      [&] {
        int64_t count = 0;
        if (!ReadAndCount(path, '\n', &count)) return false;
        lines = count;
        return true;
      });
  if (lines < 0) state.SkipWithError("cannot read data.ini");
  state.counters["functions"] = n;
  state.counters["lines"] = static_cast<double>(lines);
}

void BM_Ref_ReadAndScan(benchmark::State& state) { ReadAndScan(state, 0); }
void BM_Ref_ReadAndScanLargeFile(benchmark::State& state) { ReadAndScan(state, kLargeFileBytes); }

// One keyed read of a first load, with what the library answered.
struct RecordedRead {
  bool text;
  ZELString file, section, key, default_text;
  int32_t default_value;
  uint32_t buffer_chars;
  uint32_t answer;   // the integer, or the characters copied
  ZELString copied;  // of a text read
};

// Keeps every read it passes on, with its answer.
class RecordingProfileReader : public platform::ProfileReader {
 public:
  RecordingProfileReader(platform::ProfileReader& inner, std::vector<RecordedRead>* reads)
      : inner_(inner), reads_(reads) {}
  uint32_t ReadProfileInt(const ZELString& section, const ZELString& key, int32_t default_value,
                          const ZELString& file) override {
    const uint32_t answer = inner_.ReadProfileInt(section, key, default_value, file);
    reads_->push_back({false, file, section, key, ZELString(), default_value, 0, answer, {}});
    return answer;
  }
  uint32_t ReadProfileText(const ZELString& section, const ZELString& key,
                           const ZELString& default_text, ZELCHAR* buffer, uint32_t buffer_chars,
                           const ZELString& file) override {
    const uint32_t answer =
        inner_.ReadProfileText(section, key, default_text, buffer, buffer_chars, file);
    reads_->push_back({true, file, section, key, default_text, 0, buffer_chars, answer,
                       buffer_chars > 0 && buffer ? ZELString(buffer, answer) : ZELString()});
    return answer;
  }
  void BeginCallScope() override { inner_.BeginCallScope(); }
  void EndCallScope() override { inner_.EndCallScope(); }

 private:
  platform::ProfileReader& inner_;
  std::vector<RecordedRead>* reads_;
};

// The in-process platform with its profile reads recorded.
class RecordingPlatform : public platform::Platform {
 public:
  RecordingPlatform(const ZELString& library_file, std::vector<RecordedRead>* reads)
      : inner_(library_file, false), profile_(inner_.profile(), reads) {}
  platform::Registry& registry() override { return inner_.registry(); }
  platform::ProfileReader& profile() override { return profile_; }
  platform::TextFileReader& text_files() override { return inner_.text_files(); }
  platform::Resources& resources() override { return inner_.resources(); }
  platform::Module& module() override { return inner_.module(); }
  platform::Language& language() override { return inner_.language(); }
  platform::Power& power() override { return inner_.power(); }
  platform::Collation& collation() override { return inner_.collation(); }

 private:
  InProcessPlatform inner_;
  RecordingProfileReader profile_;
};

// The keyed reads of a first ZEL_func_GetFunctionCount on the fixture of N
// functions, made by the exports compiled into this program.
const std::vector<RecordedRead>& RecordFirstLoadReads(int n) {
  static std::map<int, std::vector<RecordedRead>> recorded;
  auto found = recorded.find(n);
  if (found != recorded.end()) return found->second;
  std::vector<RecordedRead>& reads = recorded[n];
  const Fixture& fixture = Env().FixtureFor(FirstLoadSpec(n, 0));
  BenchEnvironment::PointRegistryAt(fixture);
  LibraryStateTestHelper::Reload(
      std::make_unique<RecordingPlatform>(FromUtf8(fixture.library().string()), &reads));
  InitDEZODI();
  const int32_t count = ZEL_func_GetFunctionCount();
  LibraryStateTestHelper::Reload();
  if (count != n) BenchEnvironment::Fail("the recorded first load found another count");
  return reads;
}

// Whether a path the library read names the file `name` (the library may
// spell the directories its own way).
bool NamesFile(const ZELString& path, const std::string& name) {
  const ZELString wanted = FromUtf8(name);
  return path.size() > wanted.size() &&
         (path[path.size() - wanted.size() - 1] == '/' ||
          path[path.size() - wanted.size() - 1] == '\\') &&
         path.compare(path.size() - wanted.size(), wanted.size(), wanted) == 0;
}

// A second yardstick of the first load, beside Ref_ReadAndScan: data.ini and
// the strings file read into fresh memory and every '[' in them found (where
// a section may start: no reader finds the sections it reads with less),
// then every keyed read the first load makes of them answered by the
// minimal hashed reader, whose tables are built beforehand, untimed. A true
// limit: a first load reads both files, looks for their headers and makes
// those reads, and it must also index the sections it reads, which this
// does not count. Their line breaks are not all found: the first load never
// looks inside a section it does not read. Each recorded answer is checked
// against the hashed reader's before timing.
void BM_Ref_FirstLoadHashed(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const Fixture& fixture = Env().FixtureFor(FirstLoadSpec(n, 0));
  const std::string files[2] = {(fixture.dir / "data" / "data.ini").string(),
                                (fixture.dir / "en-US" / "ZELStrings.ini").string()};
  // data.ini's names fit the small slots, the strings file's need the wide
  // ones: the smaller table waits less for memory.
  const HashedProfileReader data(files[0]);
  const WideHashedProfileReader strings(files[1]);
  if (!data.ok() || !strings.ok()) {
    state.SkipWithError("the hashed reader cannot index the first-load files");
    return;
  }
  struct Read {
    const RecordedRead* read;
    bool in_strings;
  };
  std::vector<Read> reads;
  int64_t other_files = 0;
  for (const RecordedRead& read : RecordFirstLoadReads(n)) {
    const int which = NamesFile(read.file, "data.ini")         ? 0
                      : NamesFile(read.file, "ZELStrings.ini") ? 1
                                                               : -1;
    if (which < 0) {
      ++other_files;  // not answered here: the yardstick only does less
      continue;
    }
    reads.push_back({&read, which == 1});
  }
  auto answer = [&](const Read& r, ZELCHAR* into) {
    const RecordedRead& read = *r.read;
    auto ask = [&](const auto& reader) {
      return read.text ? reader.ReadText(read.section, read.key, read.default_text, into,
                                         read.buffer_chars)
                       : reader.ReadInt(read.section, read.key, read.default_value);
    };
    return r.in_strings ? ask(strings) : ask(data);
  };
  std::vector<ZELCHAR> buffer(1);
  for (const Read& r : reads) buffer.resize(std::max<size_t>(buffer.size(), r.read->buffer_chars));
  for (const Read& r : reads) {
    const RecordedRead& read = *r.read;
    const uint32_t got = answer(r, buffer.data());
    const bool same =
        got == read.answer && (!read.text || ZELString(buffer.data(), got) == read.copied);
    if (!same) {
      state.SkipWithError(("the hashed reader answers " + ToUtf8(read.section) + "/" +
                           ToUtf8(read.key) + " otherwise than the library")
                              .c_str());
      return;
    }
  }
  int64_t brackets = 0;
  TimeEach(
      state, [] {},
      [&] {
        int64_t count = 0;
        for (const std::string& path : files)
          if (!ReadAndCount(path, '[', &count)) return false;
        uint32_t answers = 0;
        for (const Read& r : reads) answers += answer(r, buffer.data());
        benchmark::DoNotOptimize(answers);
        benchmark::DoNotOptimize(count);
        brackets = count;
        return true;
      });
  state.counters["functions"] = n;
  state.counters["brackets"] = static_cast<double>(brackets);
  state.counters["reads"] = static_cast<double>(reads.size());
  state.counters["reads_of_other_files"] = static_cast<double>(other_files);
}

// ---- W4: parameters

void BM_W4_GetStored(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const Exports& exports = Env().Use(n);
  ZELValueArray values;
  uint32_t id = 0;
  for (auto _ : state) {
    id = id % n + 1;
    if (IsCommon(id)) id = id % n + 1;  // only per-scheme values are stored
    if (!exports.GetParameters(id, kStoredParamScheme, values) ||
        values.size() != static_cast<size_t>(ParameterCountOf(id)) || values[0] != 20) {
      state.SkipWithError("ZEL_func_GetParameters did not find the stored values");
      break;
    }
  }
  state.counters["functions"] = n;
}

void BM_W4_GetDefaults(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const Exports& exports = Env().Use(n);
  ZELValueArray values;
  ReportCommits(state, MeasureCommits(Env().FixtureFor(n),
                                      [&] { exports.GetParameters(1, kGenerateScheme, values); }));
  uint32_t id = 0;
  for (auto _ : state) {
    id = id % n + 1;
    // The named scheme SCHEME_BENCH gives positions 3 and 0: options 40, 10.
    if (!exports.GetParameters(id, kGenerateScheme, values) || values.empty() || values[0] != 40) {
      state.SkipWithError("ZEL_func_GetParameters did not give the defaults");
      break;
    }
  }
  state.counters["functions"] = n;
}

void BM_W4_Set(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const Exports& exports = Env().Use(n);
  const ZELValueArray two = {30, 20};
  const ZELValueArray one = {30};
  ReportCommits(state, MeasureCommits(Env().FixtureFor(n),
                                      [&] { exports.SetParameters(1, kGenerateScheme, two); }));
  uint32_t id = 0;
  for (auto _ : state) {
    id = id % n + 1;
    if (!exports.SetParameters(id, kGenerateScheme, ParameterCountOf(id) == 2 ? two : one)) {
      state.SkipWithError("ZEL_func_SetParameters failed");
      break;
    }
  }
  state.counters["functions"] = n;
}

// ---- W5: profile reads, the library's reader against the naive one

struct SectionsFile {
  ZELString path;
  std::vector<ZELString> sections;  // visited in a scattered order
};

SectionsFile* MakeSectionsFile(const char* name, int sections) {
  auto* f = new SectionsFile;
  fs::path path = Env().FixtureFor(64).dir.parent_path() / name;
  if (!WriteSettledFile(path, SectionsFileText(sections)))
    BenchEnvironment::Fail("cannot write " + path.string());
  f->path = FromUtf8(path.string());
  // 7919 is prime: every section is visited once per round, scattered.
  for (int i = 0; i < sections; ++i)
    f->sections.push_back(Widen("Section") +
                          FormatInt(static_cast<int32_t>((int64_t{i} * 7919) % sections)));
  return f;
}

const SectionsFile& Sections() {
  static SectionsFile* file = MakeSectionsFile("sections.ini", kSections);
  return *file;
}

// About 10 MB: 75,000 sections of nine keys.
const SectionsFile& LargeSections() {
  static SectionsFile* file = MakeSectionsFile("large-sections.ini", 75000);
  return *file;
}

// Reads inside one call scope, as the library's exports read: the file is
// looked at once, at the first read.
template <typename Reader>
struct InCall : Reader {
  InCall() { this->BeginCallScope(); }
  ~InCall() { this->EndCallScope(); }
};

template <typename Reader>
void ProfileIntReads(benchmark::State& state, const SectionsFile& file = Sections()) {
  Reader reader;
  const ZELString key = Widen("Key5");
  reader.ReadProfileInt(file.sections[0], key, -1, file.path);  // the first read parses
  size_t i = 0;
  for (auto _ : state) {
    const ZELString& section = file.sections[i++ % file.sections.size()];
    uint32_t value = reader.ReadProfileInt(section, key, -1, file.path);
    benchmark::DoNotOptimize(value);
  }
  if (reader.ReadProfileInt(Widen("Section7"), key, -1, file.path) != 705)
    state.SkipWithError("wrong integer read");
}

template <typename Reader>
void ProfileTextReads(benchmark::State& state, const SectionsFile& file = Sections()) {
  Reader reader;
  const ZELString key = Widen("Name");
  const ZELString fallback = Widen("---");
  ZELCHAR buffer[256];
  reader.ReadProfileText(file.sections[0], key, fallback, buffer, 256, file.path);
  size_t i = 0;
  for (auto _ : state) {
    const ZELString& section = file.sections[i++ % file.sections.size()];
    uint32_t chars = reader.ReadProfileText(section, key, fallback, buffer, 256, file.path);
    benchmark::DoNotOptimize(chars);
    benchmark::DoNotOptimize(buffer);
  }
  reader.ReadProfileText(Widen("Section7"), key, fallback, buffer, 256, file.path);
  if (ZELString(buffer) != Widen("Text of section 7")) state.SkipWithError("wrong text read");
}

// The reference for the cached reads: the one system call each read makes,
// on the same file.
void BM_Ref_StatOfTheFile(benchmark::State& state) {
  const std::string path = ToUtf8(Sections().path);
  struct stat st;
  for (auto _ : state) {
    int rc = stat(path.c_str(), &st);
    benchmark::DoNotOptimize(rc);
  }
}

void BM_W5_IntCached(benchmark::State& state) {
  ProfileIntReads<platform::PosixProfileReader>(state);
}
void BM_W5_IntNaive(benchmark::State& state) { ProfileIntReads<NaiveProfileReader>(state); }
void BM_W5_IntInCall(benchmark::State& state) {
  ProfileIntReads<InCall<platform::PosixProfileReader>>(state);
}
void BM_W5_TextInCall(benchmark::State& state) {
  ProfileTextReads<InCall<platform::PosixProfileReader>>(state);
}
// Integer reads on the 10 MB file by `read(section, key)`: independent (the
// next section does not wait for this read) or dependent (the next section
// is named by the value read, so no two reads overlap).
template <typename Read>
void LargeFileIntReads(benchmark::State& state, bool dependent, Read read) {
  const SectionsFile& file = LargeSections();
  const size_t n = file.sections.size();
  // The dependent walk: section s is followed by after[s], one cycle through
  // every section in a scattered order (Sattolo's shuffle, the same in
  // every run); by_number[s] names section s.
  static const std::vector<uint32_t>* after = [n] {
    auto* v = new std::vector<uint32_t>(n);
    for (size_t i = 0; i < n; ++i) (*v)[i] = static_cast<uint32_t>(i);
    uint64_t seed = 88172645463325252u;  // xorshift
    for (size_t i = n - 1; i > 0; --i) {
      seed ^= seed << 13;
      seed ^= seed >> 7;
      seed ^= seed << 17;
      std::swap((*v)[i], (*v)[seed % i]);
    }
    return v;
  }();
  static const std::vector<ZELString>* by_number = [n] {
    auto* v = new std::vector<ZELString>;
    for (size_t s = 0; s < n; ++s)
      v->push_back(Widen("Section") + FormatInt(static_cast<int32_t>(s)));
    return v;
  }();
  const ZELString key = Widen("Key5");
  read(file.sections[0], key);  // the first read parses
  size_t i = 0;
  uint32_t s = 0;
  for (auto _ : state) {
    if (dependent) {
      // Section<s> holds Key5 = 100 s + 5.
      const uint32_t value = read((*by_number)[s], key);
      s = (*after)[(value / 100) % n];
    } else {
      const uint32_t value = read(file.sections[i], key);
      benchmark::DoNotOptimize(value);
      i = (i + 1) % n;
    }
  }
  benchmark::DoNotOptimize(s);
  if (read(Widen("Section7"), key) != 705) state.SkipWithError("wrong integer read");
}

void LibraryLargeFileReads(benchmark::State& state, bool dependent) {
  InCall<platform::PosixProfileReader> reader;
  const ZELString& path = LargeSections().path;
  LargeFileIntReads(state, dependent, [&](const ZELString& section, const ZELString& key) {
    return reader.ReadProfileInt(section, key, -1, path);
  });
}

void HashedLargeFileReads(benchmark::State& state, bool dependent) {
  HashedProfileReader reader(ToUtf8(LargeSections().path));
  if (!reader.ok()) {
    state.SkipWithError("the hashed reader cannot read the file");
    return;
  }
  LargeFileIntReads(state, dependent, [&](const ZELString& section, const ZELString& key) {
    return reader.ReadInt(section, key, -1);
  });
}

void BM_W5_IntInCallLargeFile(benchmark::State& state) { LibraryLargeFileReads(state, false); }
void BM_W5_IntInCallLargeFileDependent(benchmark::State& state) {
  LibraryLargeFileReads(state, true);
}
void BM_Ref_HashedLargeFile(benchmark::State& state) { HashedLargeFileReads(state, false); }
void BM_Ref_HashedLargeFileDependent(benchmark::State& state) { HashedLargeFileReads(state, true); }
void BM_W5_TextCached(benchmark::State& state) {
  ProfileTextReads<platform::PosixProfileReader>(state);
}
void BM_W5_TextNaive(benchmark::State& state) { ProfileTextReads<NaiveProfileReader>(state); }

void RegisterAll() {
  using benchmark::kMicrosecond;
  auto timed = [](const char* name, void (*function)(benchmark::State&), int arg) {
    benchmark::RegisterBenchmark(name, function)->Arg(arg)->UseManualTime()->Unit(kMicrosecond);
  };
  for (int n : {16, 64, 256, 1024, 4096}) {
    timed("W1_Generate", BM_W1_Generate, n);
    timed("W1_Limit", BM_W1_Limit, n);
  }
  for (int n : {64, 256, 1024}) {
    timed("W1_Steady", BM_W1_Steady, n);
    timed("W1_LimitSteady", BM_W1_LimitSteady, n);
  }
  timed("W1_Floor", BM_W1_Floor, 64);
  timed("W1_Records16", BM_W1_Records16, 64);
  timed("W1_LargeHives", BM_W1_LargeHives, 64);
  timed("W1_LargeDataFile", BM_W1_LargeDataFile, 64);
  for (int n : {256, 1024, 4096})
    benchmark::RegisterBenchmark("W6_UpdateHKLM", BM_W6_UpdateHKLM)->Arg(n)->Unit(kMicrosecond);
  for (int s : {100, 400, 1600})
    benchmark::RegisterBenchmark("W7_GetActiveScheme", BM_W7_GetActiveScheme)
        ->Arg(s)
        ->Unit(kMicrosecond);
  benchmark::RegisterBenchmark("W1_InProcess", BM_W1_InProcess)
      ->Arg(64)
      ->UseManualTime()
      ->Unit(kMicrosecond);
  benchmark::RegisterBenchmark("W1_OneCheckPerCall", BM_W1_OneCheckPerCall)
      ->Arg(64)
      ->UseManualTime()
      ->Unit(kMicrosecond);
  benchmark::RegisterBenchmark("W2_StoredList", BM_W2_StoredList)->Unit(kMicrosecond);
  for (int n : {16, 64, 256}) timed("W3_FirstLoad", BM_W3_FirstLoad, n);
  timed("Ref_ReadAndScan", BM_Ref_ReadAndScan, 256);
  timed("Ref_FirstLoadHashed", BM_Ref_FirstLoadHashed, 256);
  timed("W3_FirstLoadLargeFile", BM_W3_FirstLoadLargeFile, 64);
  timed("Ref_ReadAndScanLargeFile", BM_Ref_ReadAndScanLargeFile, 64);
  for (int n : {16, 64, 256}) {
    benchmark::RegisterBenchmark("W4_GetStored", BM_W4_GetStored)->Arg(n)->Unit(kMicrosecond);
    benchmark::RegisterBenchmark("W4_GetDefaults", BM_W4_GetDefaults)->Arg(n)->Unit(kMicrosecond);
    benchmark::RegisterBenchmark("W4_Set", BM_W4_Set)->Arg(n)->Unit(kMicrosecond);
  }
  benchmark::RegisterBenchmark("W5_IntCached", BM_W5_IntCached)->Unit(benchmark::kNanosecond);
  benchmark::RegisterBenchmark("Ref_StatOfTheFile", BM_Ref_StatOfTheFile)
      ->Unit(benchmark::kNanosecond);
  benchmark::RegisterBenchmark("W5_IntNaive", BM_W5_IntNaive)->Unit(kMicrosecond);
  benchmark::RegisterBenchmark("W5_TextCached", BM_W5_TextCached)->Unit(benchmark::kNanosecond);
  benchmark::RegisterBenchmark("W5_TextNaive", BM_W5_TextNaive)->Unit(kMicrosecond);
  benchmark::RegisterBenchmark("W5_IntInCall", BM_W5_IntInCall)->Unit(benchmark::kNanosecond);
  benchmark::RegisterBenchmark("W5_TextInCall", BM_W5_TextInCall)->Unit(benchmark::kNanosecond);
  benchmark::RegisterBenchmark("W5_IntInCallLargeFile", BM_W5_IntInCallLargeFile)
      ->Unit(benchmark::kNanosecond);
  benchmark::RegisterBenchmark("W5_IntInCallLargeFileDependent", BM_W5_IntInCallLargeFileDependent)
      ->Unit(benchmark::kNanosecond);
  benchmark::RegisterBenchmark("Ref_HashedLargeFile", BM_Ref_HashedLargeFile)
      ->Unit(benchmark::kNanosecond);
  benchmark::RegisterBenchmark("Ref_HashedLargeFileDependent", BM_Ref_HashedLargeFileDependent)
      ->Unit(benchmark::kNanosecond);
}

// ---- instruction counts: one workload's calls, for callgrind

// Runs `calls` calls of a W1 workload or its yardstick after one that is
// not counted (it loads the function manager or prepares the statements),
// with callgrind collecting during the calls alone: run under
// `valgrind --tool=callgrind --collect-atstart=no`, the collected total
// divided by `calls` is the instructions of one call. Without valgrind the
// toggles do nothing.
int CountInstructions(const std::string& workload, int calls) {
  const size_t slash = workload.find('/');
  const std::string name = workload.substr(0, slash);
  const FixtureSpec spec =
      Spec(slash == std::string::npos ? 64 : std::stoi(workload.substr(slash + 1)));
  const Fixture& fixture = Env().FixtureFor(spec);
  const int32_t expected = spec.functions * fixture.spec.records;
  auto counted = [](auto&& call) {
    CALLGRIND_TOGGLE_COLLECT;
    const bool ok = call();
    CALLGRIND_TOGGLE_COLLECT;
    return ok;
  };
  if (name == "W1_Generate" || name == "W1_Steady") {
    const Exports& exports = Env().Use(spec);
    const bool steady = name == "W1_Steady";
    Env().ClearUserStore(fixture);
    if (exports.GetCommandCount(kGenerateScheme) != expected) return 1;
    for (int i = 0; i < calls; ++i) {
      if (!steady) Env().ClearUserStore(fixture);
      if (!counted([&] { return exports.GetCommandCount(kGenerateScheme) == expected; })) return 1;
    }
  } else if (name == "W1_Limit" || name == "W1_LimitSteady") {
    const bool steady = name == "W1_LimitSteady";
    Env().ClearUserStore(fixture);
    RegistryLimit store(fixture.registry_dir.string(), spec);
    RegistryLimit limit(fixture.registry_dir.string(), spec, steady);
    if (!store.ok() || !limit.ok() || (steady && !store.Run())) return 1;
    if (!steady) Env().ClearUserStore(fixture);
    if (!limit.Run()) return 1;
    for (int i = 0; i < calls; ++i) {
      if (!steady) Env().ClearUserStore(fixture);
      if (!counted([&] { return limit.Run(); })) return 1;
    }
  } else if (name == "W3_FirstLoad") {
    // Each call a first load: the library loaded afresh from a copy of its
    // own, its first ZEL_func_GetFunctionCount counted.
    Env().Unload();
    const Fixture copy = Env().CopyFixture(Env().FixtureFor(FirstLoadSpec(spec.functions, 0)),
                                           "count" + std::to_string(spec.functions));
    BenchEnvironment::PointRegistryAt(copy);
    for (int i = 0; i < calls; ++i) {
      std::string error;
      auto library = LoadedLibrary::Load(copy.library().string(), &error);
      if (!library) return 1;
      library->exports().InitDEZODI();
      if (!counted([&] { return library->exports().GetFunctionCount() == spec.functions; }))
        return 1;
    }
  } else {
    std::fprintf(stderr, "no such workload to count: %s\n", workload.c_str());
    return 2;
  }
  std::printf("%s\t%d calls\n", workload.c_str(), calls);
  return 0;
}

// Our own flags, taken out of argv before Google Benchmark sees it.
struct Options {
  std::string library = DEZODI_BENCH_LIBRARY_FILE;
  bool keep = false;
  std::string write_fixture;
  int functions = 256;
  size_t data_file_bytes = 0;
  std::string count;
  int calls = 8;
};

bool TakeFlag(const char* arg, const char* name, std::string* value) {
  size_t length = std::strlen(name);
  if (std::strncmp(arg, name, length) != 0 || arg[length] != '=') return false;
  *value = arg + length + 1;
  return true;
}

Options TakeOptions(int* argc, char** argv) {
  Options options;
  int kept = 1;
  for (int i = 1; i < *argc; ++i) {
    std::string value;
    if (TakeFlag(argv[i], "--dezodi_library", &value)) {
      options.library = value;
    } else if (std::strcmp(argv[i], "--dezodi_keep") == 0) {
      options.keep = true;
    } else if (TakeFlag(argv[i], "--dezodi_write_fixture", &value)) {
      options.write_fixture = value;
    } else if (TakeFlag(argv[i], "--dezodi_functions", &value)) {
      options.functions = std::stoi(value);
    } else if (TakeFlag(argv[i], "--dezodi_count", &value)) {
      options.count = value;
    } else if (TakeFlag(argv[i], "--dezodi_calls", &value)) {
      options.calls = std::stoi(value);
    } else if (TakeFlag(argv[i], "--dezodi_data_bytes", &value)) {
      options.data_file_bytes = std::stoul(value);
    } else {
      argv[kept++] = argv[i];
    }
  }
  *argc = kept;
  return options;
}

}  // namespace
}  // namespace dezodi::bench

int main(int argc, char** argv) {
  using namespace dezodi::bench;
  Options options = TakeOptions(&argc, argv);
  if (!options.write_fixture.empty()) {
    // The fixture stays: it is the caller's.
    BenchEnvironment environment(options.library, options.write_fixture, /*keep=*/true);
    g_environment = &environment;
    FixtureSpec spec = Spec(options.functions);
    spec.data_file_bytes = options.data_file_bytes;
    const Fixture& fixture = environment.FixtureFor(spec);
    std::printf("%s\n", fixture.dir.c_str());
    return 0;
  }
  fs::path root = fs::temp_directory_path() / ("dezodi-bench-" + std::to_string(getpid()));
  BenchEnvironment environment(options.library, root, options.keep);
  g_environment = &environment;
  if (!options.count.empty()) return CountInstructions(options.count, options.calls);
  RegisterAll();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
