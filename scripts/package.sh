#!/usr/bin/env bash
# Builds the packages into build/packages/:
#   libdezodi1_*.deb, libdezodi-dev_*.deb, dezodi_*.deb   the Debian packages,
#       from a build for /usr with Debian's build flags, checked with lintian
#       (an error fails, the warnings are shown);
#   dezodi-*-win32.zip   DEZODI.dll, dezodi.exe and their data, from the
#       32-bit Windows build.
#   bash scripts/package.sh [--deb | --zip]
# Installs the Debian packages it is missing first and says which.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "$DEZODI_ROOT"

parse_package_kinds "$@"

out="$DEZODI_ROOT/build/packages"
mkdir -p "$out"

build_debian_packages() {
  ensure_packages cmake make g++ pkg-config libsqlite3-dev libcli11-dev nlohmann-json3-dev \
                  dpkg-dev file lintian
  # The flags a Debian package is built with, hardening included.
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  local cppflags cflags cxxflags ldflags
  cppflags="$(dpkg-buildflags --get CPPFLAGS)"
  cflags="$(dpkg-buildflags --get CFLAGS) $cppflags"
  cxxflags="$(dpkg-buildflags --get CXXFLAGS) $cppflags"
  ldflags="$(dpkg-buildflags --get LDFLAGS)"
  echo "== Debian packages: build (build/package-deb)"
  cmake --preset package-deb -S "$DEZODI_ROOT" "-DCMAKE_C_FLAGS=$cflags" \
        "-DCMAKE_CXX_FLAGS=$cxxflags" "-DCMAKE_EXE_LINKER_FLAGS=$ldflags" \
        "-DCMAKE_SHARED_LINKER_FLAGS=$ldflags" >/dev/null
  cmake --build --preset package-deb -j "$JOBS"
  rm -f build/package-deb/packages/*.deb
  cpack --preset package-deb >/dev/null
  rm -f "$out"/*.deb
  cp build/package-deb/packages/*.deb "$out/"
  echo "== Debian packages: lintian"
  local report status=0
  report="$(lintian --fail-on error --tag-display-limit 0 build/package-deb/packages/*.deb 2>&1)" ||
    status=$?
  # lintian's remark that it runs as root changes nothing in the check.
  printf '%s\n' "$report" | grep -v 'running with root privileges' || true
  if [ "$status" -ne 0 ]; then
    echo "error: lintian reports errors on the Debian packages" >&2
    exit 1
  fi
}

build_windows_zip() {
  ensure_packages cmake make
  ensure_win32_packages
  echo "== Windows zip: build (build/package-win32)"
  cmake --preset package-win32 -S "$DEZODI_ROOT" >/dev/null
  cmake --build --preset package-win32 -j "$JOBS"
  rm -f build/package-win32/packages/*.zip
  cpack --preset package-win32 >/dev/null
  rm -f "$out"/*.zip
  cp build/package-win32/packages/*.zip "$out/"
}

for kind in "${kinds[@]}"; do
  case "$kind" in
    deb) build_debian_packages ;;
    zip) build_windows_zip ;;
  esac
done
echo "== packages in build/packages:"
ls -1 "$out"
