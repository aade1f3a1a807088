#!/usr/bin/env bash
# Runs every test: the native build, the ASan/UBSan build and the 32-bit
# Windows build under Wine, then the packages built, installed, used and
# removed. Each configuration is built once; the packages reuse the builds
# (the zip is the win32 build's install) and are built without running the
# tests again. Installs what is missing first (Debian packages). Prints the
# time of each stage at the end.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "$DEZODI_ROOT"

stage_names=()
stage_seconds=()
stage_started=
stage_name=
stage() {
  local now
  now=$(date +%s)
  if [ -n "$stage_name" ]; then
    stage_names+=("$stage_name")
    stage_seconds+=($((now - stage_started)))
  fi
  stage_name="$1"
  stage_started=$now
  [ -n "$1" ] && echo "== $1"
  return 0
}
print_stage_times() {
  stage ""
  local i total=0
  echo "== time per stage"
  for i in "${!stage_names[@]}"; do
    printf '%6d s  %s\n' "${stage_seconds[i]}" "${stage_names[i]}"
    total=$((total + stage_seconds[i]))
  done
  printf '%6d s  in all\n' "$total"
}
trap print_stage_times EXIT

stage "installing what is missing"
ensure_packages "${NATIVE_PACKAGES[@]}"

stage "checking the includes: platform headers only in the platform layer, the layer order"
bash scripts/check-includes.sh

stage "checking the house style (.clang-format)"
bash scripts/check-format.sh

for preset in native asan; do
  stage "$preset: build"
  configure_and_build "$preset"
  stage "$preset: test"
  ctest --preset "$preset" -j "$JOBS"
done

stage "win32: build and test under Wine"
bash scripts/test-win32.sh

if [ -x scripts/test-reliability.sh ]; then
  stage "reliability: short fuzz runs, crash and concurrency tests"
  bash scripts/test-reliability.sh --short
fi

# The tests ran above: the package build does not run them again.
export DEB_BUILD_OPTIONS="nocheck parallel=$JOBS"
stage "packages: the Debian packages (dpkg-buildpackage, lintian) and the zip"
bash scripts/package.sh
stage "packages: installed and used; the SONAME change; built again, bit-identical"
bash scripts/test-packages.sh

stage ""
echo "== all tests passed"
