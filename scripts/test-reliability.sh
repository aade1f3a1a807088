#!/usr/bin/env bash
# Reliability: every fuzz target for a bounded time (clang, libFuzzer, ASan
# and UBSan), then the crash-safety and concurrency tests of the hives, then
# the tool under injected I/O faults, racing itself and against a held lock.
#
#   scripts/test-reliability.sh --short   CI: 25 s per target, 300 kills, 4 x 1000 rounds, 300 races,
#                                         power cuts after 60 calls (300 random points)
#   scripts/test-reliability.sh --long    10 min per target, 3000 kills, 4 x 10000 rounds, 3000 races,
#                                         power cuts after 200 calls (1000 random points), 4 x 1000
#                                         two-hive calls in both lock orders
#
# Overrides: FUZZ_SECONDS, DEZODI_CRASH_KILLS, DEZODI_CONCURRENCY_ITERATIONS,
# DEZODI_POWER_LOSS_STEPS, DEZODI_POWER_LOSS_POINTS, DEZODI_LOCK_ORDER_CALLS,
# DEZODI_RELIABILITY_SEED. New inputs the fuzzers find stay in
# build/fuzz/corpus/<target>; a crash leaves its input in
# build/fuzz/artifacts/<target>/ and fails the run. The figures of the run
# are written to build/fuzz/reliability-summary.txt.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "$DEZODI_ROOT"

mode="${1:---short}"
case "$mode" in
  --short) fuzz_seconds=25 kills=300 rounds=1000 race_rounds=300 cut_calls=60 cut_points=300
    lock_calls=300 ;;
  --long) fuzz_seconds=600 kills=3000 rounds=10000 race_rounds=3000 cut_calls=200 cut_points=1000
    lock_calls=1000 ;;
  *)
    echo "usage: $0 [--short | --long]" >&2
    exit 2
    ;;
esac
fuzz_seconds="${FUZZ_SECONDS:-$fuzz_seconds}"
export DEZODI_CRASH_KILLS="${DEZODI_CRASH_KILLS:-$kills}"
export DEZODI_CONCURRENCY_ITERATIONS="${DEZODI_CONCURRENCY_ITERATIONS:-$rounds}"
export DEZODI_POWER_LOSS_STEPS="${DEZODI_POWER_LOSS_STEPS:-$cut_calls}"
export DEZODI_POWER_LOSS_POINTS="${DEZODI_POWER_LOSS_POINTS:-$cut_points}"
export DEZODI_LOCK_ORDER_CALLS="${DEZODI_LOCK_ORDER_CALLS:-$lock_calls}"

# clang and its libFuzzer runtime, beside what every build needs.
ensure_packages "${NATIVE_PACKAGES[@]}" clang libclang-rt-14-dev

TARGETS=(profile_parser reg_parser function_ids command_list guid_text exports)
summary="build/fuzz/reliability-summary.txt"

echo "== fuzz: build (preset fuzz)"
configure_preset fuzz
cmake --build --preset fuzz -j "$JOBS"

mkdir -p build/fuzz/logs
: >"$summary.tmp"
echo "== fuzz: ${fuzz_seconds} s per target"
# Runs one target over its committed seeds and regressions; new inputs go
# to the working corpus under build/.
run_target() {
  local target="$1"
  local work="build/fuzz/corpus/$target" artifacts="build/fuzz/artifacts/$target/"
  mkdir -p "$work" "$artifacts"
  local inputs=("$work" "fuzz/corpus/$target") options=()
  [ -d "fuzz/regressions/$target" ] && inputs+=("fuzz/regressions/$target")
  [ -f "fuzz/dict/$target.dict" ] && options+=("-dict=fuzz/dict/$target.dict")
  "build/fuzz/fuzz/fuzz_$target" -max_total_time="$fuzz_seconds" -max_len=4096 -timeout=20 \
    -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$artifacts" "${options[@]}" \
    "${inputs[@]}" >"build/fuzz/logs/$target.log" 2>&1
}

# As many targets at once as there are processors.
failed=()
pids=()
names=()
flush() {
  local i
  for i in "${!pids[@]}"; do
    if ! wait "${pids[$i]}"; then failed+=("${names[$i]}"); fi
  done
  pids=()
  names=()
}
for target in "${TARGETS[@]}"; do
  run_target "$target" &
  pids+=($!)
  names+=("$target")
  if [ "${#pids[@]}" -ge "$JOBS" ]; then flush; fi
done
flush

for target in "${TARGETS[@]}"; do
  log="build/fuzz/logs/$target.log"
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n1)"
  corpus="$(find "build/fuzz/corpus/$target" "fuzz/corpus/$target" -type f | wc -l)"
  printf '%-16s %12s executions in %4s s, %5s inputs in the corpus\n' \
    "$target" "${runs:-?}" "$fuzz_seconds" "$corpus" | tee -a "$summary.tmp"
done
if [ "${#failed[@]}" -ne 0 ]; then
  for target in "${failed[@]}"; do
    echo "== fuzz: $target FAILED; its log ends:" >&2
    tail -n 40 "build/fuzz/logs/$target.log" >&2
    echo "   the input is in build/fuzz/artifacts/$target/; keep it in fuzz/regressions/$target/" >&2
  done
  exit 1
fi

echo "== crash, power-loss, concurrency and lock-order tests (native build)"
configure_preset native
cmake --build --preset native --target dezodi_reliability_tests -j "$JOBS"
build/native/tests/dezodi_reliability_tests --gtest_brief=1 \
  --gtest_filter='CrashPosixTest.*:ConcurrencyPosixTest.*:PowerLossPosixTest.*:LockOrderPosixTest.*' |
  tee build/fuzz/logs/hives.log
grep -E '^\[ (crash|concur|power|lock) ' build/fuzz/logs/hives.log >>"$summary.tmp" || true

echo "== faults, races and locks through the tool (native build)"
cmake --build --preset native --target dezodi_tools_tests -j "$JOBS"
DEZODI_RACE_ROUNDS="$race_rounds" DEZODI_LOCK_TEST=1 build/native/tests/dezodi_tools_tests \
  --gtest_brief=1 --gtest_filter='CliFaultTest.*:*Racing*:*ALockHeld*' | tee build/fuzz/logs/tool.log
grep -E '^\[ (sweep|race|lock) ' build/fuzz/logs/tool.log >>"$summary.tmp" || true
mv "$summary.tmp" "$summary"
echo "== reliability ($mode) passed; figures in $summary"
