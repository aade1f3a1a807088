#!/usr/bin/env bash
# The packages of build/packages/ (bash scripts/package.sh) used as people
# use them, as root on a machine that has none of them:
# - Debian: dpkg -i (dependencies by apt-get -f), the installed dezodi as
#   root and as an unprivileged user, hosts built against libdezodi-dev with
#   CMake and with pkg-config, then removal (the machine hive stays; a new
#   install keeps it) and purge (nothing is left);
# - Windows: the zip unpacked into a fresh Wine prefix's drive C:, its
#   dezodi.exe run, the sample data imported, the commands listed.
# The machine is left as found: the packages are purged, the user made for
# the test is deleted, a /var/lib/dezodi that was there is put back.
#   bash scripts/test-packages.sh [--deb | --zip]
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "$DEZODI_ROOT"

parse_package_kinds "$@"

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIPPED: the package tests install packages and add a user: run them as root" >&2
  exit 0
fi

packages_dir="$DEZODI_ROOT/build/packages"
version="$(sed -n 's/^project(dezodi VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
work="$(mktemp -d /tmp/dezodi-package-test.XXXXXX)"
chmod 755 "$work"
test_user=dezodi-pkgtest
packages=(dezodi libdezodi-dev "libdezodi${version%%.*}")
cleanups=()
# Param0 of record 0 of scheme 0 as the machine-wide store has it.
machine_param0=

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
  rm -rf "$work"
}
trap cleanup EXIT

# ---- Debian packages ------------------------------------------------------

# Runs the installed dezodi as root, with a per-user hive of the test's own
# (root's home is not the test's to change).
as_root() {
  env -u DEZODI_REGISTRY_DIR -u DEZODI_MACHINE_HIVE_READONLY XDG_DATA_HOME="$work/root-data" \
    LANG=C.UTF-8 dezodi "$@"
}
# As the unprivileged user, with a clean environment of a login.
as_user() {
  runuser -u "$test_user" -- env -i HOME="$work/user-home" PATH=/usr/bin:/bin LANG=C.UTF-8 "$@"
}
# Param0 of record $2 in the text listing of `dezodi commands` ($1).
record_param0() { awk -v r="$2" '$1 == r && $2 ~ /^[0-9]+$/ { print $3; exit }' <<<"$1"; }

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

dpkg_with_wait() {
  # Another process may be installing packages right now: wait for its lock.
  local tries=0 out
  until out="$(dpkg "$@" 2>&1)"; do
    if grep -q 'lock' <<<"$out" && [ $((tries += 1)) -lt 60 ]; then
      sleep 2
      continue
    fi
    printf '%s\n' "$out" >&2
    return 1
  done
  printf '%s\n' "$out" | grep -v '^(Reading database' || true
}

install_debs() {
  local debs=("$@")
  if ! dpkg_with_wait -i "${debs[@]}"; then
    echo "== dependencies from the archive (apt-get -f install)"
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=120 -f install -y -qq >/dev/null
  fi
}

test_debian_packages() {
  local debs=()
  local p
  for p in "${packages[@]}"; do
    local deb=("$packages_dir/${p}_${version}_"*.deb)
    [ -f "${deb[0]}" ] || fail "no $p package in build/packages (run bash scripts/package.sh)"
    debs+=("${deb[0]}")
    if installed "$p"; then
      echo "SKIPPED: the Debian package test: $p is installed on this machine, and the test" \
           "would remove it" >&2
      return 0
    fi
  done
  ensure_packages cmake make g++ pkg-config

  # A machine hive that is there already is the machine's: keep it aside.
  if [ -e /var/lib/dezodi ]; then
    mv /var/lib/dezodi "$work/var-lib-dezodi.saved"
    cleanups+=("rm -rf /var/lib/dezodi; mv '$work/var-lib-dezodi.saved' /var/lib/dezodi")
  fi
  # Which of the packages' paths the machine had before (shared folders).
  local listed="$work/package-paths"
  for deb in "${debs[@]}"; do
    dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\.||; s|/$||' | grep -v '^$'
  done | sort -u >"$listed"
  local before="$work/paths-before"
  while read -r path; do [ -e "$path" ] || [ -L "$path" ] && echo "$path"; done <"$listed" \
    >"$before" || true

  echo "== Debian packages: install"
  cleanups+=("dpkg --purge ${packages[*]} >/dev/null 2>&1")
  install_debs "${debs[@]}"
  for p in "${packages[@]}"; do installed "$p" || fail "$p is not installed"; done
  [ "$(stat -c '%U:%G %a' /var/lib/dezodi)" = "root:root 755" ] ||
    fail "/var/lib/dezodi: $(stat -c '%U:%G %a' /var/lib/dezodi), not root:root 755"
  [ -f /var/lib/dezodi/machine.hive ] || fail "the install made no machine hive"
  pass "installed; /var/lib/dezodi is root's and holds the machine hive"
  local multiarch library_dir
  multiarch="$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)"
  library_dir="/usr/lib/$multiarch/dezodi"
  readelf -d "$library_dir/libdezodi.so.$version" |
    grep -qF "Library soname: [libdezodi.so.${version%%.*}]" ||
    fail "$library_dir/libdezodi.so.$version has no SONAME libdezodi.so.${version%%.*}"
  readelf -d /usr/bin/dezodi | grep -qF "Library runpath: [\$ORIGIN/../lib/$multiarch/dezodi]" ||
    fail "/usr/bin/dezodi: $(readelf -d /usr/bin/dezodi | grep -E 'RPATH|RUNPATH')"
  pass "libdezodi.so.$version (SONAME libdezodi.so.${version%%.*}) in $library_dir," \
       "the host's RUNPATH there"

  [ "$(as_root --version)" = "dezodi $version" ] || fail "dezodi --version: $(as_root --version)"
  pass "dezodi --version: dezodi $version"

  # The newer host has schemes and apply (one step); the older one the
  # library's own requests.
  local help has_apply=0
  help="$(as_root --help)"
  grep -q '^ *apply ' <<<"$help" && grep -q '^ *schemes ' <<<"$help" && has_apply=1

  local out
  if [ $has_apply = 1 ]; then
    out="$(as_root schemes)" || fail "dezodi schemes: $out"
    for name in Balanced "Power saver" "High performance" Quiet; do
      grep -q "$name" <<<"$out" || fail "dezodi schemes lists no \"$name\":
$out"
    done
    pass "dezodi schemes: the four sample schemes"
  else
    out="$(as_root active-scheme)" || fail "dezodi active-scheme: $out"
    grep -q '^Active scheme: 0 "Balanced"' <<<"$out" || fail "dezodi active-scheme: $out"
    pass "dezodi active-scheme (this host has no schemes): $out"
  fi
  out="$(as_root commands)" || fail "dezodi commands: $out"
  grep -q '18 command records' <<<"$out" || fail "dezodi commands: $out"
  [ "$(record_param0 "$out" 0)" = 600 ] || fail "record 0 before any change: $out"
  pass "dezodi commands: 18 records from the defaults"

  # A change made machine-wide by root.
  apply() {
    local who=$1
    shift
    if [ $has_apply = 1 ]; then
      $who apply --scheme 0 "$@"
    else
      $who create-commands --scheme 0 --user >/dev/null && $who update-machine --scheme 0 "$@"
    fi
  }
  as_root set 1 --scheme 0 "15 minutes" "2 minutes" >/dev/null || fail "dezodi set as root"
  apply as_root >/dev/null || fail "applying as root"
  out="$(as_root commands)"
  [ "$(record_param0 "$out" 0)" = 900 ] || fail "record 0 after root's change: $out"
  machine_param0=900
  if [ $has_apply = 1 ]; then
    pass "root: set + apply: record 0 carries 900"
  else
    pass "root: set + create-commands --user + update-machine: record 0 carries 900"
  fi

  # An unprivileged user sees it, changes its own values, and cannot write
  # machine-wide.
  mkdir -p "$work/user-home"
  useradd --no-create-home --home-dir "$work/user-home" --shell /bin/sh "$test_user" ||
    fail "cannot make the user $test_user"
  cleanups+=("userdel '$test_user' >/dev/null 2>&1")
  chown "$test_user:" "$work/user-home"
  user_dezodi() { as_user dezodi "$@"; }
  out="$(user_dezodi commands)" || fail "dezodi commands as a user: $out"
  [ "$(record_param0 "$out" 0)" = 900 ] || fail "record 0 as the user sees it: $out"
  user_dezodi set 1 --scheme 0 "5 minutes" "1 minute" >/dev/null || fail "dezodi set as a user"
  local err status=0
  err="$(apply user_dezodi 2>&1 >/dev/null)" || status=$?
  [ $status = 1 ] || fail "a user's machine-wide write: exit $status, not 1 ($err)"
  grep -qi 'machine' <<<"$err" || fail "a user's refused machine-wide write says: $err"
  [ "$(record_param0 "$(as_root commands)" 0)" = $machine_param0 ] ||
    fail "the refused write changed the list"
  pass "user: commands sees root's change; its own set is stored; the machine-wide write is" \
       "refused (exit 1): $err"

  if [ $has_apply = 1 ]; then
    test_sudo_apply
  else
    echo "SKIPPED: sudo apply: this dezodi has no apply (sudo dezodi update-machine would copy" \
         "root's values, not the user's)"
  fi

  # Hosts of their own, built against the installed development package.
  cmake -S tests/tools/install_consumer -B "$work/consumer" >/dev/null &&
    cmake --build "$work/consumer" >/dev/null || fail "building a host with find_package(dezodi)"
  [ "$(XDG_DATA_HOME="$work/root-data" "$work/consumer/consumer")" = "15 functions" ] ||
    fail "the CMake-built host"
  # shellcheck disable=SC2046
  g++ -std=c++17 tests/tools/install_consumer/main.cc -o "$work/consumer-pc" \
      $(pkg-config --cflags --libs dezodi) || fail "building a host with pkg-config"
  [ "$(XDG_DATA_HOME="$work/root-data" "$work/consumer-pc")" = "15 functions" ] ||
    fail "the pkg-config-built host"
  pass "hosts built with find_package(dezodi) and with pkg-config run: 15 functions"

  # Removal keeps the machine hive; a new install finds it and imports
  # nothing over it (the active scheme made 1 here stays 1).
  printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SYSTEM\\ControlSet001\\Control\\Power\\User\\PowerSchemes]\r\n"ActivePowerScheme"="a1841308-3541-4fab-bc81-f71556f20b4a"\r\n' \
    >"$work/active.reg"
  as_root reg import "$work/active.reg" >/dev/null || fail "making scheme 1 active"
  echo "== Debian packages: remove"
  dpkg_with_wait --remove "${packages[@]}" >/dev/null || fail "dpkg --remove"
  [ -f /var/lib/dezodi/machine.hive ] || fail "removal took the machine hive"
  install_debs "${debs[@]}" >/dev/null
  grep -q '^Active scheme: 1 ' <<<"$(as_root active-scheme)" ||
    fail "a new install changed the kept hive: $(as_root active-scheme)"
  [ "$(record_param0 "$(as_root commands --scheme 0)" 0)" = $machine_param0 ] ||
    fail "a new install lost the stored list"
  pass "removal keeps /var/lib/dezodi/machine.hive; installing again imports nothing over it"

  echo "== Debian packages: purge"
  dpkg_with_wait --purge "${packages[@]}" >/dev/null || fail "dpkg --purge"
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'not-installed' ||
      [ -z "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" ] || fail "$p is still known to dpkg"
  done
  local left=()
  while read -r path; do
    if { [ -e "$path" ] || [ -L "$path" ]; } && ! grep -qxF "$path" "$before"; then left+=("$path"); fi
  done <"$listed"
  [ ${#left[@]} -eq 0 ] || fail "left after purge: ${left[*]}"
  [ ! -e /var/lib/dezodi ] || fail "/var/lib/dezodi is left after purge"
  pass "purged: no file of the packages and no /var/lib/dezodi is left"
}

# `sudo dezodi apply` as the user documents it: the user's pending values,
# not root's, become the machine's.
test_sudo_apply() {
  ensure_packages sudo
  local rule=/etc/sudoers.d/dezodi-pkgtest
  echo "$test_user ALL=(root) NOPASSWD: /usr/bin/dezodi" >"$rule"
  chmod 440 "$rule"
  cleanups+=("rm -f '$rule'")
  as_user sudo -n dezodi apply --scheme 0 >/dev/null || fail "sudo dezodi apply as the user"
  rm -f "$rule"
  local out
  out="$(as_root commands)"
  [ "$(record_param0 "$out" 0)" = 300 ] || fail "record 0 after the user's sudo apply: $out"
  machine_param0=300
  pass "user: sudo dezodi apply made the user's values the machine's (record 0: 300)"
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
  local exe="C:\\dezodi-$version-win32\\dezodi.exe"
  local out
  out="$(wine_run "$exe" --version)"
  [ "$out" = "dezodi $version" ] || fail "dezodi.exe --version: $out"
  pass "dezodi.exe --version: $out"
  out="$(wine_run "$exe" reg import "C:\\dezodi-$version-win32\\registry\\os-power.reg")" ||
    fail "dezodi.exe reg import: $out"
  out="$(wine_run "$exe" active-scheme)"
  # Wine's PowrProf.dll reads no friendly names: the number and GUID only.
  grep -q '^Active scheme: 0 (381b4222-' <<<"$out" || fail "dezodi.exe active-scheme: $out"
  out="$(wine_run "$exe" commands)" || fail "dezodi.exe commands: $out"
  grep -q '18 command records' <<<"$out" || fail "dezodi.exe commands: $out"
  pass "dezodi.exe: the sample data imported, 18 command records through the unpacked DEZODI.dll"
  # Without friendly names the defaults are empty (the records carry 0);
  # values set and made machine-wide reach the records.
  wine_run "$exe" set 1 --scheme 0 "15 minutes" "2 minutes" >/dev/null &&
    wine_run "$exe" create-commands --scheme 0 --user >/dev/null &&
    wine_run "$exe" update-machine --scheme 0 >/dev/null || fail "dezodi.exe: a change made machine-wide"
  out="$(wine_run "$exe" commands --scheme 0)"
  [ "$(record_param0 "$out" 0)" = 900 ] || fail "dezodi.exe commands after the change: $out"
  pass "dezodi.exe: set, create-commands --user, update-machine: record 0 carries 900"
}

for kind in "${kinds[@]}"; do
  case "$kind" in
    deb) test_debian_packages ;;
    zip) test_windows_zip ;;
  esac
done
echo "== package tests passed"
