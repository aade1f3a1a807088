#!/usr/bin/env bash
# Builds and runs the benchmarks, then prints the table of medians and the
# ratios the performance goals are stated in (docs/performance.md):
#   - native: build/native (preset native), bench/dezodi_bench with
#     repetitions, the workloads W1-W5 and their comparators;
#   - Windows: build/win32 (preset win32), DEZODI.dll under 32-bit Wine
#     through bench/win32_host (W1, W2);
#   - memory: the peak of `dezodi commands` on a 256-function fixture;
#   - instructions: callgrind's count per call of W1 and its yardsticks
#     (bench/callgrind_ratios.sh), which no load on the machine changes;
#   - the tool: bench/cli_bench.py, dezodi's own ratios at scale.
# Installs what is missing first (Debian packages) and says what.
#
#   scripts/bench.sh [--no-win32] [--quick]
#     --no-win32  skip the Windows build and its comparator
#     --quick     fewer repetitions and shorter runs (a smoke test)
# The native run is pinned to one CPU (BENCH_CPU, default the last one) and
# its repetitions are interleaved at random, so that a change of the
# machine's speed state hits the library and its yardsticks alike; the goals
# are ratios of medians of that one run.
# BENCH_REPETITIONS (default 5) sets the repetitions of the native run;
# BENCH_NATIVE_DIR and BENCH_WIN32_DIR choose other build directories;
# BENCH_OUT (default build/bench-results) keeps the raw results.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "$DEZODI_ROOT"

with_win32=1
repetitions="${BENCH_REPETITIONS:-5}"
min_time=0.5
host_seconds=0.5
for arg in "$@"; do
  case "$arg" in
    --no-win32) with_win32=0 ;;
    --quick) repetitions=2; min_time=0.05; host_seconds=0.05 ;;
    *) echo "usage: $0 [--no-win32] [--quick]" >&2; exit 2 ;;
  esac
done

native_dir="${BENCH_NATIVE_DIR:-$DEZODI_ROOT/build/native}"
win32_dir="${BENCH_WIN32_DIR:-$DEZODI_ROOT/build/win32}"
out="${BENCH_OUT:-$DEZODI_ROOT/build/bench-results}"
mkdir -p "$out"

ensure_packages "${NATIVE_PACKAGES[@]}" python3 time util-linux heaptrack valgrind

echo "== native: build ($native_dir)"
drop_tree_of_other_generator "$native_dir"
cmake --preset native -B "$native_dir" -S "$DEZODI_ROOT" -DDEZODI_BUILD_BENCH=ON >/dev/null
cmake --build "$native_dir" -j "$JOBS" --target dezodi dezodi_bench dezodi_cli >/dev/null

if [ "$with_win32" = 1 ]; then
  ensure_win32_packages
  echo "== win32: build ($win32_dir)"
  drop_tree_of_other_generator "$win32_dir"
  cmake --preset win32 -B "$win32_dir" -S "$DEZODI_ROOT" -DDEZODI_BUILD_BENCH=ON >/dev/null
  cmake --build "$win32_dir" -j "$JOBS" --target dezodi_bench_host >/dev/null
fi

echo "== machine"
{
  echo "nproc: $(nproc)"
  echo "cpu: $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)"
  echo "memory: $(awk '/^MemTotal/ {printf "%.1f GiB", $2 / 1048576}' /proc/meminfo)"
  if command -v lscpu >/dev/null; then
    lscpu | sed -n 's/^\(CPU family\|Model\|Hypervisor vendor\|L3 cache\):[[:space:]]*/\1: /p'
  fi
  echo "kernel: $(uname -sr)"
  echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
} | tee "$out/machine.txt"

cpu="${BENCH_CPU:-$(($(nproc) - 1))}"
echo "== native: run on CPU $cpu ($repetitions interleaved repetitions; progress in $out/native.log)"
taskset -c "$cpu" "$native_dir/bench/dezodi_bench" \
  --benchmark_repetitions="$repetitions" --benchmark_display_aggregates_only=true \
  --benchmark_enable_random_interleaving=true \
  --benchmark_min_time="$min_time" \
  --benchmark_out="$out/native.json" --benchmark_out_format=json >"$out/native.log" 2>&1 || {
  cat "$out/native.log" >&2
  exit 1
}

wine_args=()
if [ "$with_win32" = 1 ]; then
  echo "== win32: run DEZODI.dll under Wine (a prefix of its own in $win32_dir/bench-wineprefix)"
  host_dir="$win32_dir/bench/win32_host"
  work="$out/win32-fixtures"
  rm -rf "$work"
  mkdir -p "$work"
  windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }
  (
    cd "$host_dir"
    # The stand-in PowrProf.dll beside the host gives the friendly names.
    WINEDLLOVERRIDES="powrprof=n" sh "$DEZODI_ROOT/cmake/wine-run.sh" \
      "$win32_dir/bench-wineprefix" ./dezodi_bench_host.exe \
      "$(windows_path "$win32_dir/src/DEZODI.dll")" "$(windows_path "$work")" \
      "$repetitions" "$host_seconds"
  ) >"$out/wine.tsv" 2>"$out/wine.log" || {
    cat "$out/wine.log" >&2
    exit 1
  }
  wine_args=(--wine "$out/wine.tsv")
fi

# The host asks for the library by its versioned names: each names the
# fixture's copy, so that it reads the fixture's data files, not the build's.
link_library_names() {
  local name
  for name in "$native_dir"/src/libdezodi.so.*; do
    ln -sf libdezodi.so "$1/$(basename "$name")"
  done
}

echo "== memory: dezodi commands on a 256-function fixture"
rm -rf "$out/memory"
fixture="$("$native_dir/bench/dezodi_bench" --dezodi_write_fixture="$out/memory" --dezodi_functions=256)"
link_library_names "$fixture"
# The host finds the fixture's copy of the library first.
LD_LIBRARY_PATH="$fixture" /usr/bin/time -v "$native_dir/tools/dezodi/dezodi" \
  --registry "$fixture/registry" commands --scheme 1 >"$out/memory.out" 2>"$out/memory.time"
memory_kb="$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$out/memory.time")"
memory_args=(--memory-kb "$memory_kb")
if command -v heaptrack >/dev/null && command -v heaptrack_print >/dev/null; then
  rm -f "$fixture"/registry/user.hive*
  LD_LIBRARY_PATH="$fixture" heaptrack -o "$out/memory.heaptrack" "$native_dir/tools/dezodi/dezodi" \
    --registry "$fixture/registry" commands --scheme 1 >/dev/null 2>&1 || true
  heap="$(heaptrack_print "$out"/memory.heaptrack.* 2>/dev/null |
          sed -n 's/^peak heap memory consumption: //p')"
  [ -n "$heap" ] && memory_args+=(--heap-peak "$heap")
fi

echo "== memory: dezodi commands with a 10 MB data.ini"
rm -rf "$out/memory-large"
large="$("$native_dir/bench/dezodi_bench" --dezodi_write_fixture="$out/memory-large" \
          --dezodi_functions=64 --dezodi_data_bytes=10485760)"
link_library_names "$large"
memory_args+=(--large-file-bytes "$(stat -c %s "$large/data/data.ini")")
if command -v heaptrack >/dev/null && command -v heaptrack_print >/dev/null; then
  LD_LIBRARY_PATH="$large" heaptrack -o "$out/memory-large.heaptrack" \
    "$native_dir/tools/dezodi/dezodi" --registry "$large/registry" commands --scheme 1 \
    >/dev/null 2>&1 || true
  heap="$(heaptrack_print "$out"/memory-large.heaptrack.* 2>/dev/null |
          sed -n 's/^peak heap memory consumption: //p')"
  [ -n "$heap" ] && memory_args+=(--large-heap-peak "$heap")
fi

echo "== instructions: W1 and its yardsticks under callgrind"
callgrind_sizes=(64 256 1024)
[ "$repetitions" -le 2 ] && callgrind_sizes=(64)
taskset -c "$cpu" bash "$DEZODI_ROOT/bench/callgrind_ratios.sh" "$native_dir/bench/dezodi_bench" \
  "$out/callgrind.tsv" "${callgrind_sizes[@]}" >/dev/null

echo "== the tool: dezodi's goals at scale"
python3 "$DEZODI_ROOT/bench/cli_bench.py" --dezodi "$native_dir/tools/dezodi/dezodi" \
  --fixture-writer "$native_dir/bench/dezodi_bench" --library-dir "$native_dir/src" \
  --seed-reg "$DEZODI_ROOT/samples/registry/os-power.reg" --out "$out/cli" --cpu "$cpu" \
  --rounds "$((repetitions + 2))" | tee "$out/cli.txt" || true

echo
python3 "$DEZODI_ROOT/bench/report.py" --native "$out/native.json" "${wine_args[@]}" \
  --callgrind "$out/callgrind.tsv" "${memory_args[@]}" | tee "$out/report.md"
