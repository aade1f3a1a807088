#!/usr/bin/env bash
# Fails when <windows.h> or <sqlite3.h> is included outside the platform
# backends: the core must not know which platform it runs on.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bad=$(grep -rnE '#[[:space:]]*include[[:space:]]*[<"](windows|sqlite3)\.h[>"]' \
        --include='*.h' --include='*.cc' --include='*.cpp' src include tests tools bench fuzz 2>/dev/null |
      grep -vE '^src/platform/(win32|posix)/' |
      grep -vE '^tests/(platform/[a-z_]*win32[a-z_]*|support/win32/)' || true)
if [ -n "$bad" ]; then
  echo "platform headers included outside src/platform/win32 and src/platform/posix:" >&2
  echo "$bad" >&2
  exit 1
fi
echo "ok"
