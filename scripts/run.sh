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

def value_text(value, label):
    return label + " (" + str(value) + ")" if label is not None else str(value)

for f in json.load(sys.stdin)["functions"]:
    current = f.get("current")
    if not current:
        print("%-4s %-42s %s" % (f["id"], f["name"], "(no values, no defaults)"))
        continue
    sides = ["AC", "DC"] if "ac" in current else ["on/off"]
    text = ", ".join(side + " " + value_text(v, l)
                     for side, v, l in zip(sides, current["values"], current["labels"]))
    pending = f.get("pending")
    if pending:
        text += "   (pending: " + ", ".join(str(v) for v in pending["values"]) + ")"
    print("%-4s %-42s %s" % (f["id"], f["name"], text))
'
echo

run commands --scheme "$scheme"
