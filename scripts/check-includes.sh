#!/usr/bin/env bash
# Fails when <windows.h>, <sqlite3.h> or an ICU header is included where it
# does not belong.
# The library's core and public header never include them. Outside the
# platform backends only code that exists for one platform alone may: files
# named *_win32.* or *_posix.* (or in a win32/ or posix/ folder) under
# tests/, tools/, bench/ and fuzz/.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bad=$(grep -rnE '#[[:space:]]*include[[:space:]]*[<"](windows|sqlite3)\.h[>"]' \
        --include='*.h' --include='*.cc' --include='*.cpp' src include tests tools bench fuzz 2>/dev/null |
      grep -vE '^src/platform/(win32|posix)/' |
      grep -vE '^(tests|tools|bench|fuzz)/([^:]*/)?(win32|posix)[^/:]*/' |
      grep -vE '^(tests|tools|bench|fuzz)/[^:]*_(win32|posix)(_test)?\.(h|cc|cpp):' || true)
if [ -n "$bad" ]; then
  echo "platform headers included outside the platform-specific code:" >&2
  echo "$bad" >&2
  exit 1
fi
# ICU is the POSIX backend's own: nothing else includes it.
bad=$(grep -rnE '#[[:space:]]*include[[:space:]]*[<"]unicode/' \
        --include='*.h' --include='*.cc' --include='*.cpp' src include tests tools bench fuzz 2>/dev/null |
      grep -vE '^src/platform/posix/' || true)
if [ -n "$bad" ]; then
  echo "ICU headers included outside src/platform/posix:" >&2
  echo "$bad" >&2
  exit 1
fi
echo "ok"
