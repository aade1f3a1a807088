#!/usr/bin/env bash
# Fails on an include that breaks the code's layering:
# - <windows.h> or <sqlite3.h> where it does not belong. The library's core
#   and public header never include them. Outside the platform backends
#   only code that exists for one platform alone may: files named *_win32.*
#   or *_posix.* (or in a win32/ or posix/ folder) under tests/, tools/,
#   bench/ and fuzz/.
# - an ICU header outside the POSIX backend, whose own it is.
# - an include against the layer order of src/: frame -> command ->
#   function -> datafiles -> registry -> platform. A layer includes its own
#   headers and those of the layers after it, never one before it; regfile
#   (the .reg codec, a client of the registry seam) includes only itself and
#   platform, and nothing of the library includes it. Quoted includes name
#   their folder below src/ ("dezodi/" is the public header).
# - a library header included by the dezodi tool anywhere but inside its
#   door, tools/dezodi/core/ (its interface, core/core.h, included); CLI11
#   anywhere in the tool but tools/dezodi/app/cli.cc.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
status=0

bad=$(grep -rnE '#[[:space:]]*include[[:space:]]*[<"](windows|sqlite3)\.h[>"]' \
        --include='*.h' --include='*.cc' --include='*.cpp' src include tests tools bench fuzz 2>/dev/null |
      grep -vE '^src/platform/(win32|posix)/' |
      grep -vE '^(tests|tools|bench|fuzz)/([^:]*/)?(win32|posix)[^/:]*/' |
      grep -vE '^(tests|tools|bench|fuzz)/[^:]*_(win32|posix)(_test)?\.(h|cc|cpp):' || true)
if [ -n "$bad" ]; then
  echo "platform headers included outside the platform-specific code:" >&2
  echo "$bad" >&2
  status=1
fi

bad=$(grep -rnE '#[[:space:]]*include[[:space:]]*[<"]unicode/' \
        --include='*.h' --include='*.cc' --include='*.cpp' src include tests tools bench fuzz 2>/dev/null |
      grep -vE '^src/platform/posix/' || true)
if [ -n "$bad" ]; then
  echo "ICU headers included outside src/platform/posix:" >&2
  echo "$bad" >&2
  status=1
fi

bad=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[a-z]+/' \
        --include='*.h' --include='*.cc' src 2>/dev/null |
      awk -F: '
        BEGIN {
          n = split("frame command function datafiles registry platform", order, " ")
          for (i = 1; i <= n; i++) rank[order[i]] = i
        }
        {
          split($1, path, "/"); from = path[2]
          match($0, /"[a-z]+\//); to = substr($0, RSTART + 1, RLENGTH - 2)
          if (to == "dezodi") { ok = 1 }
          else if (from == "regfile" || to == "regfile") { ok = (from == "regfile" && (to == "regfile" || to == "platform")) }
          else if (!(from in rank) || !(to in rank)) { ok = 1 }
          else { ok = rank[to] >= rank[from] }
          if (!ok) print
        }' || true)
if [ -n "$bad" ]; then
  echo "includes against the layer order (frame -> command -> function -> datafiles -> registry -> platform):" >&2
  echo "$bad" >&2
  status=1
fi

# The dezodi tool reaches the library through one door, tools/dezodi/core/:
# its interface is core/core.h, in the tool's own types, so it includes no
# library header and nothing of the door's inside. The inside (the other
# files under core/: its .cc files, core/internal/, the overlay in
# core/overlay/, the platform bits in core/system/) alone includes library
# headers and core headers other than core/core.h. The public header
# dezodi/dezodi.h is anyone's. Nothing in the tool includes upwards.
library='"(frame|command|function|datafiles|registry|platform|regfile|core)/'
bad=$(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*${library}" \
        --include='*.h' --include='*.cc' tools/dezodi 2>/dev/null |
      grep -vE '^[^:]+:[0-9]+:[[:space:]]*#[[:space:]]*include[[:space:]]*"core/core\.h"' |
      grep -vE '^tools/dezodi/core/[^:]+/[^:]*:' |
      grep -vE '^tools/dezodi/core/[^/:]*\.cc:' || true)
bad+=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"\.\./' \
         --include='*.h' --include='*.cc' tools/dezodi 2>/dev/null || true)
if [ -n "$bad" ]; then
  echo "the library or the inside of the dezodi tool's door (tools/dezodi/core/) included past its interface, core/core.h:" >&2
  echo "$bad" >&2
  status=1
fi

# The command-line parser's headers cost seconds per translation unit: one
# compiles them, tools/dezodi/app/cli.cc.
bad=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<CLI/' --include='*.h' --include='*.cc' tools 2>/dev/null |
      grep -vE '^tools/dezodi/app/cli\.cc:' || true)
if [ -n "$bad" ]; then
  echo "CLI11 included outside tools/dezodi/app/cli.cc:" >&2
  echo "$bad" >&2
  status=1
fi

[ "$status" = 0 ] && echo "ok"
exit "$status"
