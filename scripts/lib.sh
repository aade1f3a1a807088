# Shared by the scripts: package installation and paths.
set -euo pipefail

DEZODI_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# Build jobs: $JOBS when set (a shared machine), otherwise one per core.
JOBS="${JOBS:-$(nproc 2>/dev/null || echo 2)}"

# Installs the Debian packages of "$@" that are missing, and says which.
ensure_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$pkg")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  echo "== installing Debian packages: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    echo "error: installing packages needs root (run as root, or install them yourself)" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# libcpp-httplib-dev serves the settings page; chromium, its driver and
# python3-selenium test it in a real browser.
NATIVE_PACKAGES=(cmake ninja-build make g++ pkg-config libsqlite3-dev sqlite3 libicu-dev libgtest-dev
                 libgmock-dev googletest libbenchmark-dev libcli11-dev nlohmann-json3-dev
                 libnss-wrapper libcpp-httplib-dev python3 python3-selenium chromium
                 chromium-driver)

# The 32-bit Windows build: the cross compiler and 32-bit Wine.
ensure_win32_packages() {
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    echo "== enabling the i386 architecture (for 32-bit Wine)"
    dpkg --add-architecture i386
    apt-get update -qq
  fi
  ensure_packages g++-mingw-w64-i686 binutils-mingw-w64-i686 mingw-w64-i686-dev googletest \
                  wine wine32:i386 dpkg-dev
}

# Configures preset $1. A tree left by another generator (the presets once
# used Unix Makefiles) cannot be configured again: it is made anew.
# A tree an older checkout configured with another generator cannot be
# configured again in place: it is made anew.
drop_tree_of_other_generator() {
  local tree="$1"
  if [ -f "$tree/CMakeCache.txt" ] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$tree/CMakeCache.txt"; then
    echo "== $tree was made by another generator: configuring it anew"
    rm -rf "$tree"
  fi
}

configure_preset() {
  drop_tree_of_other_generator "$DEZODI_ROOT/build/$1"
  cmake --preset "$1" -S "$DEZODI_ROOT" >/dev/null
}

configure_and_build() {
  configure_preset "$1"
  cmake --build --preset "$1" -j "$JOBS"
}

# What dpkg-buildpackage needs beyond the build's own dependencies.
DEBIAN_BUILD_PACKAGES=(build-essential debhelper dpkg-dev fakeroot lintian cmake pkgconf
                       libsqlite3-dev libicu-dev libcli11-dev libcpp-httplib-dev nlohmann-json3-dev)

# The version of debian/changelog's newest entry, and its date in seconds.
package_version() { dpkg-parsechangelog -l "$DEZODI_ROOT/debian/changelog" -SVersion; }
package_epoch() { dpkg-parsechangelog -l "$DEZODI_ROOT/debian/changelog" -STimestamp; }

# Copies the files git tracks (as the working tree has them, a clean clone
# with the uncommitted edits) to $1.
copy_tracked_files() {
  local dest="$1"
  mkdir -p "$dest"
  (cd "$DEZODI_ROOT" && git ls-files -z --cached | while IFS= read -r -d '' f; do
     [ -e "$f" ] || [ -L "$f" ] && printf '%s\0' "$f"
   done | xargs -0 cp -a --parents -t "$dest")
}

# The zip of a built win32 tree ($1) into the folder $2: its install, every
# file dated SOURCE_DATE_EPOCH (debian/changelog's date), in a fixed order.
# Needs python3.
make_windows_zip() {
  local tree="$1" dest
  dest="$(cd "$2" && pwd)"
  local version name stage epoch
  version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$tree/CMakeCache.txt")"
  name="dezodi-$version-win32"
  stage="$(mktemp -d)"
  epoch="${SOURCE_DATE_EPOCH:-$(package_epoch)}"
  cmake --install "$tree" --prefix "$stage/$name" >/dev/null
  chmod -R u+rwX,go+rX,go-w "$stage/$name"
  rm -f "$dest/$name.zip"
  # Python's zipfile stores the dates given and no access time (which the
  # reading itself would change), with each file's permissions.
  (cd "$stage" && python3 - "$dest/$name.zip" "$name" "$epoch" <<'PY'
import os, sys, time, zipfile
out, top, epoch = sys.argv[1], sys.argv[2], int(sys.argv[3])
stamp = time.gmtime(epoch)[:6]
paths = sorted(os.path.join(d, f) for d, _, fs in os.walk(top) for f in fs)
with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
    for path in paths:
        info = zipfile.ZipInfo(path, stamp)
        info.external_attr = (os.stat(path).st_mode & 0o777 | 0o100000) << 16
        info.compress_type = zipfile.ZIP_DEFLATED
        with open(path, "rb") as f:
            z.writestr(info, f.read(), compresslevel=9)
PY
  )
  rm -rf "$stage"
}

# Sets `kinds` from a packaging script's one option: both kinds, or --deb or
# --zip alone.
parse_package_kinds() {
  kinds=(deb zip)
  case "${1:-}" in
    "") ;;
    --deb) kinds=(deb) ;;
    --zip) kinds=(zip) ;;
    *) echo "usage: $0 [--deb | --zip]" >&2; exit 2 ;;
  esac
}
