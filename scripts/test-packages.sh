#!/usr/bin/env bash
# The installs, as people make and use them, of what scripts/package.sh
# built into build/packages/ (and of the native build):
# - relocatable: `cmake --install` of build/native into a fresh prefix, the
#   layout checked, the installed dezodi run, hosts built against it with
#   find_package(dezodi) and with pkg-config run with no search path; and a
#   tree without the host configured;
# - Debian (as root): in a clean bookworm root made by mmdebstrap (on the
#   machine itself when none can be made, which is then left as found):
#   `apt install ./*.deb`, dezodi as root, as a user and through sudo, hosts
#   built against libdezodi-dev (CMake, pkg-config, plain -ldezodi), a
#   consumer package whose dependency dpkg-shlibdeps computes from the
#   symbols file, removal (the machine hive stays) and a new install;
#   then the same tree built as 2.0.0 (SONAME libdezodi.so.2) and installed
#   over 1.0.0 in one `apt install`: libdezodi1 and libdezodi2 side by side,
#   the 1.0 host still runs, purging libdezodi1 keeps the machine hive,
#   purging dezodi removes it, and nothing of the packages is left;
# - reproducible: the Debian packages built again in another folder and
#   the zip made again from a second win32 build there, every file
#   bit-identical (sha256) to build/packages';
# - Windows: the zip unpacked into a fresh Wine prefix's drive C:, the steps
#   of its README.txt.
#   bash scripts/test-packages.sh [--deb | --zip]
# DEZODI_CLEAN_ROOT=machine skips the clean root and tests on the machine.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "$DEZODI_ROOT"

parse_package_kinds "$@"

packages_dir="$DEZODI_ROOT/build/packages"
version="$(package_version)"
major="${version%%.*}"
work="$(mktemp -d /tmp/dezodi-package-test.XXXXXX)"
chmod 755 "$work"
test_user=dezodi-pkgtest
cleanups=()

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
pass() { echo "ok: $*"; }

cleanup() {
  local i
  for ((i = ${#cleanups[@]} - 1; i >= 0; i--)); do
    eval "${cleanups[i]}" || true
  done
  # The clean root's mounts are gone by now; never follow one all the same.
  rm -rf --one-file-system "$work"
}
trap cleanup EXIT

# Param0 of record $2 in the text listing of `dezodi commands` ($1).
record_param0() { awk -v r="$2" '$1 == r && $2 ~ /^[0-9]+$/ { print $3; exit }' <<<"$1"; }

# ---- relocatable install --------------------------------------------------

test_relocatable_install() {
  local tree="$DEZODI_ROOT/build/native"
  [ -f "$tree/CMakeCache.txt" ] || fail "no native build (cmake --preset native, then build it)"
  echo "== relocatable install: cmake --install build/native"
  local prefix="$work/prefix"
  cmake --install "$tree" --prefix "$prefix" >/dev/null || fail "cmake --install"
  local lib=lib/dezodi file
  for file in "$lib/libdezodi.so.$version" "$lib/libdezodi.so.$major" "$lib/libdezodi.so" \
              "$lib/data/data.ini" "$lib/en-US/ZELStrings.ini" "$lib/de-DE/ZELStrings.ini" \
              "$lib/ja-JP/ZELStrings.ini" include/dezodi/dezodi.h lib/cmake/dezodi/dezodiConfig.cmake \
              lib/cmake/dezodi/dezodiConfigVersion.cmake lib/pkgconfig/dezodi.pc bin/dezodi \
              libexec/dezodi/dezodi-ui share/dezodi/registry/os-power.reg; do
    [ -e "$prefix/$file" ] || fail "not installed: $file"
  done
  [ ! -e "$prefix/share/doc" ] && [ ! -e "$prefix/var" ] ||
    fail "a plain install holds files of the Debian packages"
  # Moved after the install: everything is found relative to itself.
  mv "$prefix" "$work/moved"
  prefix="$work/moved"
  local registry="$work/relocatable-registry" out
  mkdir -p "$registry" "$work/empty-registry"
  # With no OS power data yet, the hint names the sample this install has.
  out="$("$prefix/bin/dezodi" --registry "$work/empty-registry" --json schemes 2>&1)" || true
  grep -qF "dezodi reg import $(realpath "$prefix/share/dezodi/registry/os-power.reg")" <<<"$out" ||
    fail "the moved install's hint names no installed sample: $out"
  "$prefix/bin/dezodi" check >/dev/null || fail "the moved install's dezodi check"
  "$prefix/bin/dezodi" --registry "$registry" reg import "$prefix/share/dezodi/registry/os-power.reg" \
    >/dev/null || fail "the moved install's dezodi reg import"
  out="$("$prefix/bin/dezodi" --registry "$registry" --json active-scheme)"
  grep -q '"scheme": 0' <<<"$out" || fail "active-scheme of the moved install: $out"
  out="$(sh -c "$ui_starts_and_stops" "$prefix/bin/dezodi" "$work/relocatable-ui" 2>&1)" ||
    fail "the moved install's dezodi ui: $out"

  # Hosts built as the native tree was, without a search path of their own.
  local cxx flags
  cxx="$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$tree/CMakeCache.txt")"
  cmake -S tests/tools/install_consumer -B "$work/relocatable-consumer" \
        "-DCMAKE_PREFIX_PATH=$prefix" -DCMAKE_SKIP_BUILD_RPATH=ON "-DCMAKE_CXX_COMPILER=$cxx" \
        >/dev/null && cmake --build "$work/relocatable-consumer" >/dev/null ||
    fail "building a host against the moved install with find_package(dezodi)"
  flags="$(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --cflags --libs dezodi)"
  # shellcheck disable=SC2086
  "$cxx" -std=c++17 tests/tools/install_consumer/main.cc -o "$work/relocatable-pc" $flags ||
    fail "building a host against the moved install with pkg-config"
  for host in "$work/relocatable-consumer/consumer" "$work/relocatable-pc"; do
    out="$(env -i PATH=/usr/bin:/bin DEZODI_REGISTRY_DIR="$registry" "$host")"
    [ "$out" = "15 functions" ] || fail "$host printed: $out"
  done
  pass "relocatable install, moved: dezodi runs; hosts built with find_package(dezodi) and" \
       "pkg-config find the library and its data (15 functions)"

  # A tree without the host must still configure its install rules (only
  # configured: building it would build the library once more).
  cmake -S "$DEZODI_ROOT" -B "$work/without-tools" -DDEZODI_BUILD_TOOLS=OFF \
        -DDEZODI_BUILD_TESTS=OFF -DDEZODI_BUILD_BENCH=OFF >"$work/without-tools.log" 2>&1 ||
    { cat "$work/without-tools.log" >&2; fail "configuring without the host"; }
  grep -q 'os-power.reg\|dezodi_cli' "$work/without-tools/samples/cmake_install.cmake" \
    "$work/without-tools/cmake_install.cmake" &&
    fail "a tree without the host installs the host's files"
  pass "a tree without the host configures, and installs none of the host's files"
}

# An installed `dezodi ui` ($0, with a registry of its own in $1): the page's
# address printed, served by the helper in the program's place, and ended
# by SIGTERM with exit status 0.
# shellcheck disable=SC2016
ui_starts_and_stops='
  "$0" --registry "$1" --init ui --no-open >"$1.out" 2>&1 &
  pid=$!
  i=0
  while [ $i -lt 100 ] && ! grep -q "Ctrl-C stops it" "$1.out"; do sleep 0.1; i=$((i + 1)); done
  grep -q "^Settings page: http://127.0.0.1:" "$1.out" || { kill $pid; cat "$1.out"; exit 1; }
  grep -q dezodi-ui "/proc/$pid/cmdline" || { kill $pid; echo "not served by dezodi-ui"; exit 1; }
  kill -TERM $pid
  wait $pid || { cat "$1.out"; exit 1; }
  grep -q "^Settings page stopped." "$1.out" || { cat "$1.out"; exit 1; }'

# ---- Debian packages --------------------------------------------------------

# Runs "$@" in the root the packages are tested in.
root=
in_root() {
  if [ -n "$root" ]; then
    chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"
  else
    env LANG=C.UTF-8 "$@"
  fi
}
installed() { in_root dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
apt_in_root() {
  in_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=120 -y -q \
    --no-install-recommends "$@" >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; return 1; }
}

# The installed dezodi as root, with a per-user hive of the test's own.
as_root() {
  in_root env -u DEZODI_REGISTRY_DIR -u DEZODI_MACHINE_HIVE_READONLY \
    XDG_DATA_HOME="$inner/root-data" dezodi "$@"
}
# As the unprivileged user, with a clean environment of a login.
as_user() {
  in_root runuser -u "$test_user" -- env -i HOME="$inner/user-home" PATH=/usr/bin:/bin \
    LANG=C.UTF-8 "$@"
}

# The packages of the tested version ($1) in $2, listed as paths.
debs_of() {
  local dir="$2" p
  for p in libdezodi"${1%%.*}" libdezodi-dev dezodi-data dezodi; do
    local deb=("$dir/${p}_${1}_"*.deb)
    [ -f "${deb[0]}" ] || fail "no $p $1 package in $dir"
    echo "${deb[0]}"
  done
}

# A clean bookworm root with what the test itself uses (compilers for the
# hosts, dpkg-dev for dpkg-shlibdeps, sudo); the packages' own dependencies
# come with `apt install`.
make_clean_root() {
  [ "${DEZODI_CLEAN_ROOT:-}" = machine ] && return 1
  ensure_packages mmdebstrap
  local dir="$work/root"
  local options=()
  local conf
  for conf in /etc/apt/apt.conf.d/*; do [ -f "$conf" ] && options+=("--aptopt=$conf"); done
  local sources=/etc/apt/sources.list.d/debian.sources
  [ -f "$sources" ] || sources=/etc/apt/sources.list
  mmdebstrap --quiet --variant=apt --format=directory --skip=cleanup/apt/lists \
    --include=g++,make,cmake,pkgconf,dpkg-dev,sudo,binutils,libsqlite3-0,libicu72 \
    "${options[@]}" bookworm "$dir" "$sources" >"$work/mmdebstrap.log" 2>&1 || {
    tail -n 5 "$work/mmdebstrap.log" >&2
    return 1
  }
  echo "$dir"
}

use_machine() {
  local p
  for p in dezodi libdezodi-dev dezodi-data "libdezodi$major"; do
    if installed "$p"; then
      echo "SKIPPED: the Debian package test: no clean root, and $p is installed on this" \
           "machine, which the test would remove" >&2
      return 1
    fi
  done
  # A machine hive that is there already is the machine's: keep it aside.
  if [ -e /var/lib/dezodi ]; then
    mv /var/lib/dezodi "$work/var-lib-dezodi.saved"
    cleanups+=("rm -rf /var/lib/dezodi; mv '$work/var-lib-dezodi.saved' /var/lib/dezodi")
  fi
  cleanups+=("dpkg --purge dezodi libdezodi-dev dezodi-data libdezodi$major libdezodi2 >/dev/null 2>&1")
}

# The same tree as 2.0.0, with the changes a SONAME bump brings to debian/:
# the runtime package renamed after the new SONAME, its symbols file with
# it. Built without tests, optimisation or debug information: the install
# is what is tested.
build_next_soname() {
  local src="$work/next/dezodi-2.0.0"
  copy_tracked_files "$src"
  (
    cd "$src"
    sed -i "s/^project(dezodi VERSION [0-9.]*/project(dezodi VERSION 2.0.0/" CMakeLists.txt
    sed -i "s/\blibdezodi$major\b/libdezodi2/g" debian/control
    for f in debian/libdezodi"$major".*; do mv "$f" "${f/libdezodi$major/libdezodi2}"; done
    sed -i "1s/.*/libdezodi.so.2 libdezodi2 #MINVER#/; s/@Base [0-9.]*$/@Base 2.0.0/" \
      debian/libdezodi2.symbols
    {
      printf 'dezodi (2.0.0) unstable; urgency=medium\n\n  * SONAME 2.\n\n'
      printf ' -- %s  %s\n\n' "$(dpkg-parsechangelog -SMaintainer)" "$(dpkg-parsechangelog -SDate)"
      cat debian/changelog
    } >debian/changelog.new
    mv debian/changelog.new debian/changelog
    DEB_BUILD_OPTIONS="nocheck noopt noautodbgsym parallel=$JOBS" DEB_CFLAGS_APPEND=-g0 \
      DEB_CXXFLAGS_APPEND=-g0 dpkg-buildpackage -b -us -uc \
      >"$work/next/build.log" 2>&1
  ) || { tail -n 40 "$work/next/build.log" >&2; fail "the 2.0.0 build"; }
}

test_debian_packages() {
  local debs=()
  mapfile -t debs < <(debs_of "$version" "$packages_dir")
  ensure_packages cmake make g++ pkg-config "${DEBIAN_BUILD_PACKAGES[@]}"

  echo "== Debian packages: a clean bookworm root (mmdebstrap), and the tree built as 2.0.0"
  # Both take a while and share nothing: side by side.
  make_clean_root >"$work/root-dir" 2>"$work/root-error" &
  local root_job=$!
  build_next_soname
  local next_debs=()
  mapfile -t next_debs < <(debs_of 2.0.0 "$work/next")
  if wait "$root_job"; then
    root="$(cat "$work/root-dir")"
    # sudo looks the machine's name up.
    echo "127.0.1.1 $(hostname)" >>"$root/etc/hosts"
    mount -t proc proc "$root/proc"
    cleanups+=("umount -l '$root/proc'")
    pass "a clean bookworm root in $root"
  else
    cat "$work/root-error" >&2
    echo "== no clean root could be made: the install test runs on this machine, which is" \
         "left as found"
    use_machine || return 0
  fi
  inner=/tmp/dezodi-pkgtest
  local outer="$root$inner"
  rm -rf "$outer"
  mkdir -p "$outer/debs" "$outer/next" "$outer/user-home"
  chmod 755 "$outer"
  cleanups+=("rm -rf '$outer'")
  cp "${debs[@]}" "$outer/debs/"
  cp "${next_debs[@]}" "$outer/next/"
  cp -r tests/tools/install_consumer "$outer/consumer-src"

  echo "== Debian packages: apt install ./*.deb"
  apt_in_root install "${debs[@]/#*\//$inner/debs/}" || fail "apt install"
  local p
  for p in "libdezodi$major" libdezodi-dev dezodi-data dezodi; do
    installed "$p" || fail "$p is not installed"
  done
  [ "$(stat -c '%U:%G %a' "$root/var/lib/dezodi")" = "root:root 755" ] ||
    fail "/var/lib/dezodi: $(stat -c '%U:%G %a' "$root/var/lib/dezodi"), not root:root 755"
  [ -f "$root/var/lib/dezodi/machine.hive" ] || fail "the install made no machine hive"
  pass "installed; /var/lib/dezodi is root's and holds the machine hive"

  local multiarch
  multiarch="$(dpkg-architecture -qDEB_HOST_MULTIARCH)"
  local listed
  listed="$(in_root dpkg -L "libdezodi$major" | grep -v '^/usr/share/doc' | grep -v '^/\.$' |
            grep -vx "/usr\|/usr/lib\|/usr/lib/$multiarch\|/usr/share")"
  [ "$listed" = "/usr/lib/$multiarch/libdezodi.so.$version
/usr/lib/$multiarch/libdezodi.so.$major" ] || fail "libdezodi$major holds more than the library:
$listed"
  in_root readelf -d "/usr/lib/$multiarch/libdezodi.so.$version" |
    grep -qF "Library soname: [libdezodi.so.$major]" || fail "no SONAME libdezodi.so.$major"
  ! in_root readelf -d /usr/bin/dezodi | grep -Eq 'RPATH|RUNPATH' ||
    fail "/usr/bin/dezodi has a run-time path: $(in_root readelf -d /usr/bin/dezodi | grep PATH)"
  pass "libdezodi$major holds /usr/lib/$multiarch/libdezodi.so.$major* only; dezodi has no RUNPATH"

  [ "$(as_root --version)" = "dezodi $version" ] || fail "dezodi --version: $(as_root --version)"
  local out
  out="$(as_root schemes)" || fail "dezodi schemes: $out"
  for name in Balanced "Power saver" "High performance" Quiet; do
    grep -q "$name" <<<"$out" || fail "dezodi schemes lists no \"$name\" (the data in" \
                                      "/usr/share/dezodi not found?):
$out"
  done
  out="$(as_root commands)" || fail "dezodi commands: $out"
  grep -q '18 command records' <<<"$out" || fail "dezodi commands: $out"
  [ "$(record_param0 "$out" 0)" = 600 ] || fail "record 0 before any change: $out"
  pass "dezodi schemes: the four sample schemes; commands: 18 records from the defaults"
  out="$(in_root sh -c "$ui_starts_and_stops" dezodi "$inner/ui-registry" 2>&1)" ||
    fail "the installed dezodi ui: $out"
  pass "dezodi ui: served by /usr/libexec/dezodi/dezodi-ui, ended by SIGTERM"

  # A change made machine-wide by root, seen by a user, who can store its
  # own values but not write machine-wide, except through sudo.
  as_root set 1 --scheme 0 "15 minutes" "2 minutes" >/dev/null || fail "dezodi set as root"
  as_root apply --scheme 0 >/dev/null || fail "dezodi apply as root"
  [ "$(record_param0 "$(as_root commands)" 0)" = 900 ] || fail "record 0 after root's change"
  in_root useradd --no-create-home --home-dir "$inner/user-home" --shell /bin/sh "$test_user" ||
    fail "cannot make the user $test_user"
  [ -n "$root" ] || cleanups+=("userdel '$test_user' >/dev/null 2>&1")
  in_root chown "$test_user:" "$inner/user-home"
  out="$(as_user dezodi commands)" || fail "dezodi commands as a user: $out"
  [ "$(record_param0 "$out" 0)" = 900 ] || fail "record 0 as the user sees it: $out"
  as_user dezodi set 1 --scheme 0 "5 minutes" "1 minute" >/dev/null || fail "dezodi set as a user"
  local err status=0
  err="$(as_user dezodi apply --scheme 0 2>&1 >/dev/null)" || status=$?
  [ $status = 1 ] || fail "a user's machine-wide write: exit $status, not 1 ($err)"
  grep -qi 'machine' <<<"$err" || fail "a user's refused machine-wide write says: $err"
  [ "$(record_param0 "$(as_root commands)" 0)" = 900 ] || fail "the refused write changed the list"
  local rule=/etc/sudoers.d/dezodi-pkgtest
  echo "$test_user ALL=(root) NOPASSWD: /usr/bin/dezodi" >"$root$rule"
  chmod 440 "$root$rule"
  cleanups+=("rm -f '$root$rule'")
  as_user sudo -n dezodi apply --scheme 0 >/dev/null || fail "sudo dezodi apply as the user"
  rm -f "$root$rule"
  [ "$(record_param0 "$(as_root commands)" 0)" = 300 ] || fail "record 0 after the sudo apply"
  pass "root: set + apply (900); a user sees it, its own apply is refused (exit 1), and" \
       "sudo dezodi apply makes its values the machine's (300)"

  # Hosts of their own, built against libdezodi-dev with no search path.
  in_root cmake -S "$inner/consumer-src" -B "$inner/consumer" >/dev/null &&
    in_root cmake --build "$inner/consumer" >/dev/null || fail "a host with find_package(dezodi)"
  in_root sh -c "g++ -std=c++17 $inner/consumer-src/main.cc -o $inner/consumer-pc \
                 \$(pkg-config --cflags --libs dezodi)" || fail "a host with pkg-config"
  in_root g++ -std=c++17 "$inner/consumer-src/main.cc" -o "$inner/consumer-plain" -ldezodi ||
    fail "a host with plain -ldezodi"
  for host in consumer/consumer consumer-pc consumer-plain; do
    ! in_root readelf -d "$inner/$host" | grep -Eq 'RPATH|RUNPATH' ||
      fail "$host was given a run-time path"
    out="$(in_root env XDG_DATA_HOME="$inner/root-data" "$inner/$host")"
    [ "$out" = "15 functions" ] || fail "$host printed: $out"
  done
  pass "hosts built with find_package(dezodi), pkg-config and plain -ldezodi: no RUNPATH," \
       "15 functions"

  # The installed library's language folders, /usr/share/dezodi/<language>,
  # reached through the exports.
  cat >"$outer/name.cc" <<'CC'
#include <cstdio>

#include "dezodi/dezodi.h"

int main() {
  InitDEZODI();
  ZELCHAR name[256] = {};
  if (!ZEL_func_GetFunctionName(1, name, 256)) return 1;
  for (const ZELCHAR* c = name; *c; ++c) std::putchar(*c < 128 ? static_cast<char>(*c) : '?');
  std::putchar('\n');
  return 0;
}
CC
  in_root g++ -std=c++17 "$inner/name.cc" -o "$inner/name" -ldezodi || fail "building the name host"
  local language expected
  for language in C.UTF-8/"Turn off display after" de_DE.UTF-8/"Bildschirm ausschalten nach"; do
    expected="${language#*/}"
    out="$(in_root env LANG="${language%%/*}" XDG_DATA_HOME="$inner/root-data" "$inner/name")"
    [ "$out" = "$expected" ] || fail "function 1's name with LANG=${language%%/*}: $out"
  done
  pass "the installed library's function names from /usr/share/dezodi/en-US and de-DE"

  # A consumer package, its dependency on the library computed by
  # dpkg-shlibdeps from libdezodi's symbols file.
  local pkg="$outer/consumer-pkg"
  mkdir -p "$pkg/debian/dezodi-consumer/DEBIAN" "$pkg/debian/dezodi-consumer/usr/bin"
  cp "$outer/consumer-plain" "$pkg/debian/dezodi-consumer/usr/bin/dezodi-consumer"
  printf '%s\n' 'Source: dezodi-consumer' 'Maintainer: Test <test@dezodi.invalid>' '' \
    'Package: dezodi-consumer' 'Architecture: any' 'Depends: ${shlibs:Depends}' \
    'Description: a host of the DEZODI library' ' Built by the package test.' >"$pkg/debian/control"
  printf '%s\n' 'dezodi-consumer (1.0) unstable; urgency=medium' '' '  * Test.' '' \
    ' -- Test <test@dezodi.invalid>  Mon, 04 Jan 2027 22:00:00 +0000' >"$pkg/debian/changelog"
  in_root sh -c "cd $inner/consumer-pkg && dpkg-shlibdeps -Tdebian/substvars \
                   debian/dezodi-consumer/usr/bin/dezodi-consumer &&
                 dpkg-gencontrol -pdezodi-consumer -Pdebian/dezodi-consumer &&
                 dpkg-deb --root-owner-group --build debian/dezodi-consumer consumer.deb" \
    >"$work/consumer-pkg.log" 2>&1 || { cat "$work/consumer-pkg.log" >&2; fail "a consumer package"; }
  out="$(dpkg-deb -f "$pkg/consumer.deb" Depends)"
  grep -Eq "(^|, )libdezodi$major \(>= 1\.0\.0\)(,|$)" <<<"$out" ||
    fail "the consumer package's Depends has no libdezodi$major (>= 1.0.0): $out"
  pass "a consumer package built against libdezodi-dev: Depends: $out"

  # Removal keeps the machine hive; a new install imports nothing over it.
  printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SYSTEM\\ControlSet001\\Control\\Power\\User\\PowerSchemes]\r\n"ActivePowerScheme"="a1841308-3541-4fab-bc81-f71556f20b4a"\r\n' \
    >"$outer/active.reg"
  as_root reg import "$inner/active.reg" >/dev/null || fail "making scheme 1 active"
  apt_in_root remove dezodi libdezodi-dev "libdezodi$major" dezodi-data || fail "apt remove"
  [ -f "$root/var/lib/dezodi/machine.hive" ] || fail "removal took the machine hive"
  apt_in_root install "${debs[@]/#*\//$inner/debs/}" || fail "apt install again"
  grep -q '^Active scheme: 1 ' <<<"$(as_root active-scheme)" ||
    fail "a new install changed the kept hive: $(as_root active-scheme)"
  pass "removal keeps /var/lib/dezodi/machine.hive; installing again imports nothing over it"

  # A new SONAME: 2.0.0 over 1.0.0 in one apt install.
  echo "== Debian packages: 2.0.0 (libdezodi2) over $version"
  apt_in_root install "${next_debs[@]/#*\//$inner/next/}" || fail "apt install of 2.0.0 over $version"
  installed "libdezodi$major" && installed libdezodi2 ||
    fail "libdezodi$major and libdezodi2 are not both installed"
  [ "$(as_root --version)" = "dezodi 2.0.0" ] || fail "dezodi --version: $(as_root --version)"
  out="$(in_root env XDG_DATA_HOME="$inner/root-data" "$inner/consumer-plain")"
  [ "$out" = "15 functions" ] || fail "the $version host under 2.0.0 printed: $out"
  pass "libdezodi$major and libdezodi2 side by side; the host built against $version still runs"
  apt_in_root purge "libdezodi$major" || fail "apt purge libdezodi$major"
  [ -f "$root/var/lib/dezodi/machine.hive" ] || fail "purging libdezodi$major took the machine hive"
  grep -q '^Active scheme: 1 ' <<<"$(as_root active-scheme)" ||
    fail "purging libdezodi$major changed the hive: $(as_root active-scheme)"
  out="$(as_root schemes)" || fail "dezodi schemes after purging libdezodi$major: $out"
  grep -q Balanced <<<"$out" || fail "dezodi schemes after purging libdezodi$major: $out"
  [ "$(record_param0 "$(as_root commands --scheme 0)" 0)" = 300 ] ||
    fail "the stored list is gone after purging libdezodi$major"
  pass "purging libdezodi$major keeps the machine hive; dezodi schemes and the stored list intact"

  apt_in_root purge dezodi || fail "apt purge dezodi"
  [ ! -e "$root/var/lib/dezodi" ] || fail "/var/lib/dezodi is left after purging dezodi"
  apt_in_root purge libdezodi-dev libdezodi2 dezodi-data || fail "apt purge"
  local left
  left="$(cd "$root/" && ls -d usr/share/dezodi usr/include/dezodi usr/lib/"$multiarch"/libdezodi* \
          usr/lib/"$multiarch"/cmake/dezodi usr/share/doc/*dezodi* usr/bin/dezodi 2>/dev/null || true)"
  [ -z "$left" ] || fail "left after purge: $left"
  pass "purging dezodi removes /var/lib/dezodi; after the purge nothing of the packages is left"
}

# ---- reproducible builds --------------------------------------------------

test_reproducible() {
  local kind="$1"
  local other="$work/again/build-elsewhere"
  mkdir -p "$other/packages"
  case "$kind" in
    deb)
      echo "== reproducible: the Debian packages built again in another folder"
      (DEZODI_PACKAGE_WORK="$other/deb" DEZODI_PACKAGE_OUT="$other/packages" DEZODI_LINTIAN=no \
         bash scripts/package.sh --deb >/dev/null) || fail "the second Debian build"
      compare_builds "$other/packages" '*.deb'
      ;;
    zip)
      echo "== reproducible: a second win32 build of the zip's files in another folder"
      local tree="$other/win32"
      cmake --preset win32 -S "$DEZODI_ROOT" -B "$tree" -DDEZODI_BUILD_TESTS=OFF \
            -DDEZODI_BUILD_BENCH=OFF >/dev/null || fail "configuring the second win32 build"
      DEZODI_WIN32_TREE="$tree" DEZODI_PACKAGE_OUT="$other/packages" \
        bash scripts/package.sh --zip >/dev/null || fail "the second zip"
      compare_builds "$other/packages" '*.zip'
      ;;
  esac
}

# Every file matching $2 of build/packages has a bit-identical twin in $1.
compare_builds() {
  local again="$1" pattern="$2" f n=0
  for f in "$packages_dir"/$pattern; do
    [ -f "$f" ] || fail "no $pattern in build/packages"
    local twin="$again/$(basename "$f")"
    [ -f "$twin" ] || fail "the second build made no $(basename "$f")"
    [ "$(sha256sum <"$f")" = "$(sha256sum <"$twin")" ] ||
      fail "$(basename "$f") differs between the two builds (diffoscope $f $twin)"
    n=$((n + 1))
  done
  pass "$n files ($pattern) bit-identical in two folders: $(cd "$packages_dir" && sha256sum $pattern |
        awk '{ printf "%s %s; ", substr($1, 1, 12), $2 }')"
}

# ---- Windows zip -----------------------------------------------------------

test_windows_zip() {
  local zip="$packages_dir/dezodi-$version-win32.zip"
  [ -f "$zip" ] || fail "no $(basename "$zip") in build/packages (run bash scripts/package.sh)"
  ensure_packages unzip
  ensure_win32_packages
  local prefix="$work/wineprefix"
  wine_run() { sh cmake/wine-run.sh "$prefix" "$@" 2>/dev/null | tr -d '\r'; }
  cleanups+=("WINEPREFIX='$prefix' wineserver -k >/dev/null 2>&1")
  echo "== Windows zip: a fresh Wine prefix"
  wine_run cmd /c exit >/dev/null
  unzip -q "$zip" -d "$prefix/drive_c"
  local dir="C:\\dezodi-$version-win32"
  local exe="$dir\\dezodi.exe"
  local out
  out="$(wine_run "$exe" --version)"
  [ "$out" = "dezodi $version" ] || fail "dezodi.exe --version: $out"
  [ -f "$prefix/drive_c/dezodi-$version-win32/README.txt" ] || fail "no README.txt in the zip"
  out="$(wine_run "$exe" reg import "$dir\\registry\\os-power.reg")" ||
    fail "dezodi.exe reg import: $out"
  out="$(wine_run "$exe" active-scheme)"
  # Wine's PowrProf.dll reads no friendly names: the number and GUID only.
  grep -q '^Active scheme: 0 (381b4222-' <<<"$out" || fail "dezodi.exe active-scheme: $out"
  out="$(wine_run "$exe" commands)" || fail "dezodi.exe commands: $out"
  grep -q '18 command records' <<<"$out" || fail "dezodi.exe commands: $out"
  [ "$(record_param0 "$out" 0)" = 0 ] || fail "records without scheme names under Wine: $out"
  pass "dezodi.exe: the sample data imported, 18 records (all 0 under Wine, as README.txt says)"
  # The README's steps: values set and applied reach the records.
  wine_run "$exe" set 1 --scheme 0 "15 minutes" "2 minutes" >/dev/null &&
    wine_run "$exe" apply --scheme 0 >/dev/null || fail "dezodi.exe: set and apply"
  out="$(wine_run "$exe" commands --scheme 0)"
  [ "$(record_param0 "$out" 0)" = 900 ] || fail "dezodi.exe commands after the change: $out"
  pass "dezodi.exe: set and apply, as README.txt shows: record 0 carries 900"
}

# The second build of the reproducibility test runs beside the install
# tests, which mostly wait for dpkg and the Wine server: its own process
# group, stopped with the test.
start_reproducible() {
  set -m
  test_reproducible "$1" >"$work/reproducible-$1.log" 2>&1 &
  reproducible_job=$!
  set +m
  cleanups+=("kill -- -$reproducible_job 2>/dev/null")
}
finish_reproducible() {
  local status=0
  wait "$reproducible_job" || status=$?
  cat "$work/reproducible-$1.log"
  [ $status = 0 ] || exit 1
}

for kind in "${kinds[@]}"; do
  case "$kind" in
    deb)
      start_reproducible deb
      test_relocatable_install
      if [ "$(id -u)" -ne 0 ]; then
        echo "SKIPPED: the Debian install test installs packages: run it as root" >&2
      else
        test_debian_packages
      fi
      finish_reproducible deb
      ;;
    zip)
      start_reproducible zip
      test_windows_zip
      finish_reproducible zip
      ;;
  esac
done
echo "== package tests passed"
