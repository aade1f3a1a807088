#!/usr/bin/env bash
# Instructions per call of the W1 workloads and their yardsticks, counted
# by callgrind (which no load on the machine changes):
#   bench/callgrind_ratios.sh <dezodi_bench> <out.tsv> [N...]
# Each line of out.tsv: workload, instructions per call (the mean of
# CALLS calls, default 8, after one call that is not counted).
set -euo pipefail
bench="$1"
out="$2"
shift 2
sizes=("$@")
[ "${#sizes[@]}" -gt 0 ] || sizes=(64 256 1024)
calls="${CALLS:-8}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
: >"$out"
for n in "${sizes[@]}"; do
  for workload in W1_Generate W1_Limit W1_Steady W1_LimitSteady; do
    file="$work/$workload-$n.out"
    valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$file" \
      "$bench" --dezodi_count="$workload/$n" --dezodi_calls="$calls" >/dev/null 2>"$work/log"
    total="$(sed -n 's/^totals: *\([0-9]*\).*/\1/p' "$file")"
    [ -n "$total" ] || total="$(sed -n 's/^summary: *\([0-9]*\).*/\1/p' "$file")"
    printf '%s/%s\t%s\n' "$workload" "$n" "$((total / calls))" | tee -a "$out"
  done
done
