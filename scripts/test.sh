#!/usr/bin/env bash
# Runs every test: the native build, the ASan/UBSan build and the 32-bit
# Windows build under Wine, then the packages built, installed, used and
# removed. Installs what is missing first (Debian packages).
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "$DEZODI_ROOT"

ensure_packages "${NATIVE_PACKAGES[@]}"

echo "== checking the includes: platform headers only in the platform layer, the layer order"
bash scripts/check-includes.sh

echo "== checking the house style (.clang-format)"
bash scripts/check-format.sh

for preset in native asan; do
  echo "== $preset: build"
  configure_and_build "$preset"
  echo "== $preset: test"
  ctest --preset "$preset" -j "$JOBS"
done

echo "== win32: build and test under Wine"
bash scripts/test-win32.sh

if [ -x scripts/test-reliability.sh ]; then
  echo "== reliability: short fuzz runs, crash and concurrency tests"
  bash scripts/test-reliability.sh --short
fi

echo "== packages: build, lintian, then installed, used and removed as people do"
bash scripts/package.sh
bash scripts/test-packages.sh

echo "== all tests passed"
