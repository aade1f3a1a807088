#!/usr/bin/env bash
# The main job: builds the library and the dezodi host, seeds an embedded
# registry from the sample data (first run only), and shows the active
# scheme, its functions with their current values, and its command records.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "$DEZODI_ROOT"

ensure_packages "${NATIVE_PACKAGES[@]}"
echo "== building (native)"
configure_and_build native >/dev/null

dezodi="$DEZODI_ROOT/build/native/tools/dezodi/dezodi"
registry="$DEZODI_ROOT/build/native/registry"
if [ ! -d "$registry" ]; then
  echo "== new embedded registry in $registry, seeded from samples/registry/os-power.reg"
  mkdir -p "$registry"
  "$dezodi" --registry "$registry" reg import samples/registry/os-power.reg
fi

run() { echo "\$ dezodi $*"; "$dezodi" --registry "$registry" "$@"; echo; }
run active-scheme
scheme="$("$dezodi" --registry "$registry" --json active-scheme | sed -n 's/.*"scheme": *\(-\{0,1\}[0-9]*\).*/\1/p')"
run functions --scheme "${scheme:-0}"
run commands
