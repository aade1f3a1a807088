// The settings page's answer to GET /api/status against the tool's own
// `--json status` run in the same process, at N functions: the difference
// is what the server adds (HTTP over loopback, the checks, one copy of the
// document). Both sides run the same command over the same fixture.
//
//   dezodi_ui_bench [--benchmark_...]     the two sides, N = 64 and 256
//   dezodi_ui_bench --write-fixture DIR   writes the N = 256 fixture (data
//                                         directory DIR, registry DIR/registry)
//                                         for timing the page's first load
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/run_tool.h"
#include "bench/bench_fixture.h"
#include "platform/posix/registry_posix.h"
#include "ui/server.h"

namespace {

namespace fs = std::filesystem;
using dezodi::bench::FixtureSpec;

// Both benchmarks ask for this one scheme, so the documents they produce can be compared.
constexpr int32_t kScheme = 1;

struct UiFixture {
  fs::path dir;
  fs::path registry;
};

// Fills `out` before anything is written, so its paths mean a usable fixture only when the result
// is true.
bool WriteFixture(const fs::path& dir, int functions, UiFixture* out) {
  FixtureSpec spec;
  spec.functions = functions;
  spec.schemes = 4;
  out->dir = dir;
  out->registry = dir / "registry";
  std::error_code ec;
  // Creating the registry directory also creates `dir` above it, which the library files need
  // next.
  fs::create_directories(out->registry, ec);
  if (ec || !dezodi::bench::WriteLibraryDirectory(dir, spec)) return false;
  // PosixRegistry is constructed without a path, so the variable has to be set first. It replaces
  // any earlier value, so it names the fixture written last; the benchmarks pass --registry
  // explicitly instead of relying on it.
  setenv("DEZODI_REGISTRY_DIR", out->registry.c_str(), 1);
  dezodi::platform::PosixRegistry registry;
  return dezodi::bench::SeedRegistry(registry, spec) &&
         dezodi::bench::SeedActiveScheme(registry, spec);
}

// Writes each size once per process and reuses it for later calls, so both benchmarks share a
// fixture. The returned reference stays valid when other sizes are added, because std::map does
// not move its elements.
const UiFixture& FixtureOf(int functions) {
  static std::map<int, UiFixture> fixtures;
  auto at = fixtures.find(functions);
  if (at != fixtures.end()) return at->second;
  UiFixture fixture;
  // The process id keeps concurrent runs apart, and the function count keeps the sizes apart:
  // process 4711 with 64 functions gets dezodi-ui-bench-4711-64.
  const fs::path dir = fs::temp_directory_path() / ("dezodi-ui-bench-" + std::to_string(getpid()) +
                                                    "-" + std::to_string(functions));
  if (!WriteFixture(dir, functions, &fixture)) {
    std::fprintf(stderr, "cannot write the fixture in %s\n", dir.c_str());
    std::exit(1);
  }
  return fixtures.emplace(functions, fixture).first->second;
}

// Options that precede the command: the in-process side appends its command to them, and the
// server receives them as global_args.
std::vector<std::string> GlobalArgs(const UiFixture& f) {
  return {"--json", "--registry", f.registry.string(), "--data", f.dir.string()};
}

void BM_StatusInProcess(benchmark::State& state) {
  const UiFixture& f = FixtureOf(static_cast<int>(state.range(0)));
  std::vector<std::string> args = GlobalArgs(f);
  args.insert(args.end(), {"status", "--scheme=" + std::to_string(kScheme)});
  size_t bytes = 0;
  for (auto _ : state) {
    dezodi::cli::ToolRun run = dezodi::cli::RunTool(args);
    if (run.exit_code != 0) state.SkipWithError(run.err.c_str());
    bytes = run.out.size();
    // Keeps the optimizer from treating the document as unused.
    benchmark::DoNotOptimize(run.out.data());
  }
  state.counters["document_bytes"] = static_cast<double>(bytes);
}

// Signs in once before the timed loop and sends the session cookie with each request, so starting
// the server and signing in are not measured.
void BM_StatusOverHttp(benchmark::State& state) {
  const UiFixture& f = FixtureOf(static_cast<int>(state.range(0)));
  dezodi::cli::ui::ServerOptions options;
  options.global_args = GlobalArgs(f);
  // Runs the tool through the same RunTool call as the in-process side, in this process, and moves
  // the output strings rather than copying them.
  options.runner = [](const std::vector<std::string>& args) {
    dezodi::cli::ToolRun run = dezodi::cli::RunTool(args);
    return dezodi::cli::ui::ToolAnswer{run.exit_code, std::move(run.out), std::move(run.err)};
  };
  dezodi::cli::ui::Server server(options);
  std::string error;
  if (!server.Bind(&error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  server.Start();
  httplib::Client client("127.0.0.1", server.port());
  // Reuses the connection between requests, so that connecting is not paid for on each iteration.
  client.set_keep_alive(true);
  const std::string first = server.FirstAddress();
  // The client already holds host and port, so only the part from "/?" on is requested.
  auto signed_in = client.Get(first.substr(first.find("/?")).c_str());
  // httplib does not follow redirects by default, so the 303 itself arrives here with its
  // Set-Cookie header.
  if (!signed_in || signed_in->status != 303) {
    state.SkipWithError("no session");
    return;
  }
  const std::string cookie = signed_in->get_header_value("Set-Cookie");
  // Sends back only the name and value: "a=b; Path=/" becomes "a=b". Without a semicolon the whole
  // header value is kept.
  const httplib::Headers headers = {{"Cookie", cookie.substr(0, cookie.find(';'))}};
  const std::string path = "/api/status?scheme=" + std::to_string(kScheme);
  size_t bytes = 0;
  for (auto _ : state) {
    auto res = client.Get(path.c_str(), headers);
    // A null result means that no response arrived, so it is tested before the status is read.
    if (!res || res->status != 200) {
      state.SkipWithError("GET /api/status failed");
      break;
    }
    bytes = res->body.size();
    benchmark::DoNotOptimize(res->body.data());
  }
  state.counters["document_bytes"] = static_cast<double>(bytes);
}

// Wall time: the server's work is on its own threads.
BENCHMARK(BM_StatusInProcess)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StatusOverHttp)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // Handled before benchmark::Initialize, because the option is not one of the benchmark library's
  // and would otherwise be reported as unrecognized.
  if (argc == 3 && std::strcmp(argv[1], "--write-fixture") == 0) {
    UiFixture fixture;
    if (!WriteFixture(argv[2], 256, &fixture)) {
      std::fprintf(stderr, "cannot write the fixture in %s\n", argv[2]);
      return 1;
    }
    std::printf("data %s\nregistry %s\n", fixture.dir.c_str(), fixture.registry.c_str());
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  // Initialize has removed the flags it knows from argv, so whatever remains is a mistake and ends
  // the program before anything is timed.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
