#!/bin/sh
# Checks the built DEZODI.dll from outside, as a host's loader sees it:
#   check_dll_artefact.sh <objdump> <DEZODI.dll> <DEZODI.def>
# - a PE32 image for i386 (a 32-bit DLL);
# - its export table holds exactly the names of DEZODI.def, undecorated;
# - it imports no MinGW runtime DLL (the runtime is linked in);
# - its headers name Windows 6.0 (Vista), the oldest that has its imports.
set -eu
objdump=$1
dll=$2
def=$3

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

headers=$("$objdump" -f "$dll")
echo "$headers" | grep -q 'file format pei-i386' || fail "not a PE image for i386:
$headers"
details=$("$objdump" -p "$dll")
echo "$details" | grep -Eq '^Magic[[:space:]]+010b[[:space:]]+\(PE32\)' || fail "not PE32"
echo "$details" | grep -q '^[[:space:]]*DLL$' || fail "not flagged as a DLL"

# Names of the export table: the lines "[   n] Name" after its heading.
exported=$(echo "$details" |
  sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' |
  sed -n 's/^[[:space:]]*\[[[:space:]]*[0-9]*\][[:space:]]*//p' | sort)
expected=$(sed -n '/^EXPORTS/,$p' "$def" | sed '1d; s/^[[:space:]]*//; s/[[:space:]].*//; /^$/d' | sort)

[ "$(echo "$expected" | wc -l)" -eq 23 ] || fail "DEZODI.def does not list 23 names"
if [ "$exported" != "$expected" ]; then
  echo "exported:" >&2; echo "$exported" >&2
  echo "expected:" >&2; echo "$expected" >&2
  fail "the export table is not exactly DEZODI.def's list"
fi
if echo "$exported" | grep -Eq '[@?]|^_'; then
  fail "decorated export names: $(echo "$exported" | grep -E '[@?]|^_')"
fi

imports=$(echo "$details" | sed -n 's/^[[:space:]]*DLL Name:[[:space:]]*//p')
[ -n "$imports" ] || fail "no import table found"
runtime=$(echo "$imports" | grep -Ei '^(libstdc\+\+-[0-9]+|libgcc_s_.*|libwinpthread-[0-9]+)\.dll$' || true)
[ -z "$runtime" ] || fail "imports MinGW runtime DLLs: $runtime"

for field in MajorOSystemVersion MajorSubsystemVersion; do
  echo "$details" | grep -Eq "^$field[[:space:]]+6\$" ||
    fail "$field is not 6: $(echo "$details" | grep "^$field")"
done
for field in MinorOSystemVersion MinorSubsystemVersion; do
  echo "$details" | grep -Eq "^$field[[:space:]]+0\$" ||
    fail "$field is not 0: $(echo "$details" | grep "^$field")"
done

echo "ok: PE32 i386 DLL for Windows 6.0, $(echo "$exported" | wc -l) exports as in DEZODI.def, imports:" $imports
