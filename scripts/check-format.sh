#!/usr/bin/env bash
# Fails when a C++ file differs from the project's .clang-format (the house
# style); `scripts/check-format.sh --fix` formats them in place.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "$DEZODI_ROOT"

ensure_packages clang-format

mapfile -t files < <(find src include tests tools bench fuzz -type f \( -name '*.h' -o -name '*.cc' \) \
                       -not -path 'tests/data/*' -not -path 'fuzz/corpus/*' | sort)
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
unformatted=()
for f in "${files[@]}"; do
  if ! clang-format --dry-run --Werror "$f" >/dev/null 2>&1; then unformatted+=("$f"); fi
done
if [ ${#unformatted[@]} -ne 0 ]; then
  echo "files that differ from .clang-format (scripts/check-format.sh --fix formats them):" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  exit 1
fi
echo "ok (${#files[@]} files)"
