#!/usr/bin/env bash
# The main job: builds the library and the dezodi host, seeds an embedded
# registry from the sample data (first run only), and shows the active
# scheme, its functions with their current values, and its command records.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "$DEZODI_ROOT"

ensure_packages "${NATIVE_PACKAGES[@]}" python3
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
# The tool's --json output, read with Python rather than scraped from its tables.
json_field() { python3 -c 'import json, sys; print(json.load(sys.stdin).get(sys.argv[1]))' "$1"; }
scheme="$("$dezodi" --registry "$registry" --json active-scheme | json_field scheme)"
[ "$scheme" = None ] && scheme=0

echo "== the functions of scheme $scheme with their current values"
"$dezodi" --registry "$registry" --json functions --scheme "$scheme" | python3 -c '
import json, sys

def value_text(v):
    return v["label"] + " (" + str(v["value"]) + ")" if v["label"] is not None else str(v["value"])

for f in json.load(sys.stdin)["functions"]:
    if f.get("loaded") is False:
        continue
    values = f.get("values")
    text = ", ".join(v["parameter"] + " " + value_text(v) for v in values) if values else "-"
    print("%-4s %-42s %s" % (f["id"], f["name"], text or "(none)"))
'
echo

run commands --scheme "$scheme"
