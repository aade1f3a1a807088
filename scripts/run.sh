#!/usr/bin/env bash
# The main job: builds the library and the dezodi host, seeds an embedded
# registry from the sample data (first run only), and shows the active
# scheme, its functions with their current values, and its command records.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "$DEZODI_ROOT"

ensure_packages "${NATIVE_PACKAGES[@]}"
echo "== building (native)"
log="$DEZODI_ROOT/build/run-build.log"
mkdir -p "$DEZODI_ROOT/build"
if ! configure_and_build native >"$log" 2>&1; then
  cat "$log" >&2
  echo "error: the build failed (log: $log)" >&2
  exit 1
fi

dezodi="$DEZODI_ROOT/build/native/tools/dezodi/dezodi"
registry="$DEZODI_ROOT/build/native/registry"
if [ ! -d "$registry" ]; then
  echo "== new embedded registry in $registry, seeded from samples/registry/os-power.reg"
  mkdir -p "$registry"
  "$dezodi" --registry "$registry" reg import samples/registry/os-power.reg
fi

run() { echo "\$ dezodi $*"; "$dezodi" --registry "$registry" "$@"; echo; }

run active-scheme
scheme="$("$dezodi" --registry "$registry" --json active-scheme |
          sed -n 's/.*"scheme": *\(-\{0,1\}[0-9][0-9]*\).*/\1/p')"
scheme="${scheme:-0}"

echo "== the functions of scheme $scheme with their current values"
"$dezodi" --registry "$registry" functions | awk 'NR > 1 && $1 ~ /^[0-9]+$/ && $NF ~ /^[0-9]+$/' |
while read -r id rest; do
  name="$(printf '%s\n' "$rest" | sed -E 's/ +[0-9]+ +[0-9]+ +0x[0-9a-fA-F]+ +[0-9]+ *$//')"
  printf '%-4s %-42s %s\n' "$id" "$name" "$("$dezodi" --registry "$registry" get "$id" --scheme "$scheme")"
done
echo

run commands --scheme "$scheme"
