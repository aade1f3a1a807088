// The Windows comparator: DEZODI.dll, loaded from a fixture directory with
// LoadLibraryW as a host loads it, running the generation (W1) and stored
// list (W2) workloads on the same fixtures as the native benchmarks. Timed
// with QueryPerformanceCounter inside the process, so the start-up of the
// process (and of Wine) is not counted.
//
//   dezodi_bench_host <DEZODI.dll> <work directory> [repetitions] [seconds]
//                     [function counts, comma-separated: 16,64,256]
//
// Prints one line per workload: name, the median of the repetitions' mean
// time per call in microseconds, the iterations per repetition, and each
// repetition's mean. The registry is the system's: the utility's keys are
// deleted and seeded for each fixture, and the per-user store is emptied
// before every timed generation.
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "bench/bench_fixture.h"
#include "bench/library_exports.h"
#include "platform/text.h"
#include "platform/win32/registry_win32.h"

namespace dezodi::bench {
namespace {

namespace fs = std::filesystem;

double Now() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "dezodi_bench_host: %s\n", message.c_str());
  std::exit(1);
}

struct Settings {
  int repetitions = 5;
  double seconds = 0.5;  // at least this long per repetition
};

// Mean time per call of each repetition, in microseconds; only `call` is
// timed, `prepare` runs before each call.
std::vector<double> Measure(const Settings& settings, const std::function<void()>& prepare,
                            const std::function<bool()>& call, int* iterations) {
  auto timed = [&] {
    prepare();
    double start = Now();
    if (!call()) Fail("the workload's call failed");
    return Now() - start;
  };
  // As many calls per repetition as fill the time, judged from one call.
  double once = std::max(timed(), 1e-7);
  *iterations = std::max(1, static_cast<int>(settings.seconds / once));
  std::vector<double> means;
  for (int r = 0; r < settings.repetitions; ++r) {
    double total = 0;
    for (int i = 0; i < *iterations; ++i) total += timed();
    means.push_back(total * 1e6 / *iterations);
  }
  return means;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The next free TLS index: every load and unload of a DLL built with the
// posix thread model of MinGW-w64 (static winpthreads) takes one for good.
unsigned long NextTlsIndex() {
  DWORD index = TlsAlloc();
  TlsFree(index);
  return index;
}

// The process's committed memory, in MB, for the log.
double CommittedMegabytes() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return -1;
  return static_cast<double>(counters.PagefileUsage) / (1024 * 1024);
}

void Report(const std::string& name, const std::vector<double>& means, int iterations) {
  std::fprintf(stderr, "%s: %.1f MB committed, next TLS index %lu\n", name.c_str(),
               CommittedMegabytes(), NextTlsIndex());
  std::printf("%s\t%.3f\t%d\t", name.c_str(), Median(means), iterations);
  for (size_t i = 0; i < means.size(); ++i) std::printf("%s%.3f", i ? "," : "", means[i]);
  std::printf("\n");
  std::fflush(stdout);
}

void RunFixture(const fs::path& library_file, const fs::path& root, int functions,
                const Settings& settings, bool stored_list) {
  FixtureSpec spec;
  spec.functions = functions;
  const fs::path dir = root / ("n" + std::to_string(functions));
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec || !WriteLibraryDirectory(dir, spec)) Fail("cannot write the fixture in " + dir.string());
  const fs::path copy = dir / "DEZODI.dll";
  // MinGW's std::filesystem::copy_file refuses to overwrite.
  if (!CopyFileW(library_file.wstring().c_str(), copy.wstring().c_str(), FALSE))
    Fail("cannot copy " + library_file.u8string() + ": error " + std::to_string(GetLastError()));
  platform::Win32Registry registry;
  if (!SeedRegistry(registry, spec)) Fail("cannot seed the registry");
  // As natively: every generation starts with an empty per-user store, so
  // that it writes every function's defaults and the list.
  auto clear_user_store = [&] {
    DeleteKeyTree(registry, platform::RegistryRoot::kCurrentUser, Widen(kPolicyBase));
  };

  std::string error;
  auto library = LoadedLibrary::Load(copy.u8string(), &error);
  if (!library) Fail("cannot load " + copy.string() + ": " + error);
  const Exports& exports = library->exports();
  exports.InitDEZODI();
  const int32_t expected = functions * spec.records;
  auto generate = [&] { return exports.GetCommandCount(kGenerateScheme) == expected; };
  for (int i = 0; i < 2; ++i)
    if (!generate())
      Fail("generation gave another number of records than " + std::to_string(expected));

  int iterations = 0;
  std::vector<double> means = Measure(settings, clear_user_store, generate, &iterations);
  Report("W1_Generate/" + std::to_string(functions), means, iterations);
  if (stored_list) {
    auto stored = [&] { return exports.GetCommandCount(kStoredListScheme) == kStoredListRecords; };
    means = Measure(
        settings, [] {}, stored, &iterations);
    Report("W2_StoredList", means, iterations);
  }
}

}  // namespace
}  // namespace dezodi::bench

int main(int argc, char** argv) {
  using namespace dezodi::bench;
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <DEZODI.dll> <work directory> [repetitions] [seconds]\n",
                 argv[0]);
    return 2;
  }
  Settings settings;
  if (argc > 3) settings.repetitions = std::max(1, std::atoi(argv[3]));
  if (argc > 4) settings.seconds = std::max(0.01, std::atof(argv[4]));
  const fs::path library_file = fs::u8path(argv[1]);
  const fs::path root = fs::u8path(argv[2]);
  // One fixture's DLL at a time: the library finds its directory by its
  // module name, which every copy shares.
  // The library loads PowrProf.dll for every defaults request and frees it
  // again. Held here, the stand-in stays loaded, as a system DLL that the
  // process already uses would: loading and unloading it a thousand times
  // would exhaust the process's TLS indexes (see NextTlsIndex) and measure
  // the loader rather than the library.
  HMODULE powrprof = LoadLibraryW(L"PowrProf.dll");
  if (!powrprof || !GetProcAddress(powrprof, "DezodiPowrProfDoubleLastCall"))
    Fail("needs the PowrProf.dll stand-in beside the host: run with WINEDLLOVERRIDES=powrprof=n");
  std::vector<int> counts = {16, 64, 256};
  if (argc > 5) {
    counts.clear();
    for (const char* p = argv[5]; *p;) {
      char* end = nullptr;
      counts.push_back(static_cast<int>(std::strtol(p, &end, 10)));
      p = *end == ',' ? end + 1 : end;
      if (end == p && *p) break;
    }
  }
  try {
    for (int functions : counts)
      RunFixture(library_file, root, functions, settings, functions == 64);
  } catch (const std::exception& e) {
    Fail(std::string("stopped by an exception: ") + e.what());
  }
  return 0;
}
