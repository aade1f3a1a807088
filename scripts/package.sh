#!/usr/bin/env bash
# Builds the packages into build/packages/:
#   libdezodi1, libdezodi-dev, dezodi-data, dezodi (and their -dbgsym)
#       the Debian packages, built by dpkg-buildpackage -b -us -uc from
#       debian/ in a clean copy of the tracked files, then checked with
#       lintian --pedantic (an error or a warning fails);
#   dezodi-<version>-win32.zip
#       DEZODI.dll, dezodi.exe and their data: the install of the win32
#       build (build/win32, built here when it is not), file dates set to
#       SOURCE_DATE_EPOCH.
#   bash scripts/package.sh [--deb | --zip]
# DEB_BUILD_OPTIONS is passed on (the test command sets nocheck: its tests
# ran already); parallel=$JOBS is added when it names no parallel.
# DEZODI_PACKAGE_WORK (default build/deb) is where the copy is built,
# DEZODI_PACKAGE_OUT (default build/packages) where the results go,
# DEZODI_WIN32_TREE (default build/win32) the win32 build the zip is made
# from; DEZODI_LINTIAN=no leaves lintian out.
# Installs the Debian packages it is missing first and says which.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "$DEZODI_ROOT"

parse_package_kinds "$@"

out="${DEZODI_PACKAGE_OUT:-$DEZODI_ROOT/build/packages}"
mkdir -p "$out"

build_debian_packages() {
  ensure_packages "${DEBIAN_BUILD_PACKAGES[@]}"
  local work="${DEZODI_PACKAGE_WORK:-$DEZODI_ROOT/build/deb}"
  local version
  version="$(package_version)"
  echo "== Debian packages: dpkg-buildpackage -b in a clean copy ($work)"
  rm -rf "$work"
  copy_tracked_files "$work/dezodi-$version"
  local options="${DEB_BUILD_OPTIONS:-}"
  [[ "$options" == *parallel=* ]] || options="${options:+$options }parallel=$JOBS"
  local log="$work/build.log"
  if ! (cd "$work/dezodi-$version" &&
        DEB_BUILD_OPTIONS="$options" dpkg-buildpackage -b -us -uc >"$log" 2>&1); then
    tail -n 60 "$log" >&2
    echo "error: dpkg-buildpackage failed (log: $log)" >&2
    exit 1
  fi
  rm -f "$out"/*.deb "$out"/*.changes "$out"/*.buildinfo
  cp "$work"/*.deb "$work"/*.changes "$work"/*.buildinfo "$out/"

  # A second build for comparison only (the package test's) skips it.
  [ "${DEZODI_LINTIAN:-yes}" = no ] && return 0
  echo "== Debian packages: lintian --pedantic -I -E"
  local report status=0
  report="$(lintian --pedantic -I -E --fail-on error,warning --tag-display-limit 0 \
                    "$work"/*.changes 2>&1)" || status=$?
  # lintian's remark that it runs as root changes nothing in the check.
  printf '%s\n' "$report" | grep -v 'running with root privileges' || true
  if [ "$status" -ne 0 ]; then
    echo "error: lintian reports errors or warnings on the Debian packages" >&2
    exit 1
  fi
}

build_windows_zip() {
  ensure_packages cmake ninja-build python3
  ensure_win32_packages
  local tree="${DEZODI_WIN32_TREE:-$DEZODI_ROOT/build/win32}"
  if [ ! -f "$tree/CMakeCache.txt" ]; then
    cmake --preset win32 -S "$DEZODI_ROOT" >/dev/null
  fi
  echo "== Windows zip: from the win32 build ($tree)"
  # Only what the zip holds; nothing to do when the tests' build made it.
  cmake --build "$tree" -j "$JOBS" --target dezodi dezodi_cli >/dev/null
  make_windows_zip "$tree" "$out"
}

for kind in "${kinds[@]}"; do
  case "$kind" in
    deb) build_debian_packages ;;
    zip) build_windows_zip ;;
  esac
done
echo "== packages in $out:"
ls -1 "$out"
